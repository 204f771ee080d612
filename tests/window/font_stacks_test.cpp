// The page's font lists as the window host hands them to the page: read from the design tokens, resolved against the
// families the system draws (a stand-in set here, fontconfig in the last tests).
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/font_stacks.h"
#include "test_paths.h"

namespace helvo::platform {
namespace {

using Tokens = std::vector<std::pair<std::string, std::string>>;

FamilyTest only(std::set<std::string> installed) {
    return
        [installed = std::move(installed)](std::string_view family) { return installed.contains(std::string(family)); };
}

TEST(FontStacks, TokensAreTheFontDeclarationsOfTheSheet) {
    struct Case {
        std::string css;
        Tokens tokens;
    };
    const std::vector<Case> cases = {
        {":root {\n  --font-body: system-ui, 'Noto Sans', sans-serif;\n  --text-sm: 14px;\n}",
         {{"--font-body", "system-ui, 'Noto Sans', sans-serif"}}},
        {":root{--font-body:serif;--font-mono: ui-monospace , monospace}",
         {{"--font-body", "serif"}, {"--font-mono", "ui-monospace , monospace"}}},
        // uses of a token are not declarations
        {"body { font-family: var(--font-body); }\n.x { --gap: 2px; font: 12px var(--font-mono, monospace); }", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(font_tokens(c.css), c.tokens) << c.css;
}

TEST(FontStacks, ResolvedListsKeepTheDrawnFamiliesAndTheGenericsInOrder) {
    const std::string page = "system-ui, -apple-system, 'Segoe UI', 'Noto Sans', 'DejaVu Sans', sans-serif";
    struct Case {
        std::string list;
        std::set<std::string> installed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {page, {"DejaVu Sans"}, "'DejaVu Sans', sans-serif"},
        {page, {"Noto Sans", "DejaVu Sans", "Cantarell"}, "'Noto Sans', 'DejaVu Sans', sans-serif"},
        {page, {"system-ui", "Segoe UI"}, "system-ui, 'Segoe UI', sans-serif"},
        {page, {}, "sans-serif"},
        // a generic stays wherever it stands, and families after it too when drawn (they may hold other glyphs)
        {"serif, \"Noto Serif\", Missing", {"Noto Serif"}, "serif, \"Noto Serif\""},
        {"ui-monospace, 'DejaVu Sans Mono', MONOSPACE", {"DejaVu Sans Mono"}, "'DejaVu Sans Mono', MONOSPACE"},
        // a quoted generic name is a family like any other
        {"'sans-serif', 'A, B', Cursive", {"A, B"}, "'A, B', Cursive"},
        // nothing drawn and no generic: the list stays as it was
        {"  'Segoe UI', Missing  ", {}, "'Segoe UI', Missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_font_stack(c.list, only(c.installed)), c.expected) << c.list;
}

TEST(FontStacks, TheStyleSetsEveryTokenAboveThePagesOwnValue) {
    EXPECT_EQ(font_stack_style({{"--font-body", "'Noto Sans', 'DejaVu Sans', sans-serif"}, {"--font-mono", "x, y"}},
                               only({"DejaVu Sans"})),
              ":root { --font-body: 'DejaVu Sans', sans-serif !important; --font-mono: x, y !important; }");
    EXPECT_EQ(font_stack_style({}, only({})), ":root { }");
}

TEST(FontStacks, ThePagesTokensNameTheirBodyFontAndEndInAGenericFamily) {
    std::ifstream in(helvo::testing::source_path("/ui/src/styles/tokens.css"));
    const std::string css{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Tokens tokens = font_tokens(css);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].first, "--font-body");
    for (const auto& [name, list] : tokens) {
        // Resolved against no family at all, only the generic fallback is left: every list has one.
        const std::string rest = resolve_font_stack(list, only({}));
        EXPECT_TRUE(rest == "serif" || rest == "sans-serif" || rest == "monospace") << name << ": " << list;
    }
}

TEST(FontStacks, FontconfigDrawsAnInstalledFamilyAndNoUnknownOne) {
    ASSERT_TRUE(FcInit());
    FcPattern* any = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* list = FcFontList(nullptr, any, families);
    FcChar8* installed = nullptr;
    if (list && list->nfont > 0) FcPatternGetString(list->fonts[0], FC_FAMILY, 0, &installed);
    const std::string family = installed ? reinterpret_cast<const char*>(installed) : "";
    if (list) FcFontSetDestroy(list);
    FcObjectSetDestroy(families);
    FcPatternDestroy(any);
    if (family.empty()) GTEST_SKIP() << "no font installed";

    EXPECT_TRUE(system_draws_family(family)) << family;
    EXPECT_FALSE(system_draws_family("Helvo Olmayan Yazı Tipi"));
    EXPECT_FALSE(system_draws_family(""));
}

}  // namespace
}  // namespace helvo::platform
