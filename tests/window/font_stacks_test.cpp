// The page's font lists as the window host hands them to the page: read from the design tokens, resolved against the
// families the system draws (a stand-in set here, fontconfig in the last tests); and the fontconfig configuration
// that lets the web processes look the first of those families up without the system's alias families.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include "../helvo_core/test_support.h"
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

TEST(FontStacks, TheFirstDrawnFamilyIsTheFirstNonGenericFamilyTheSystemDraws) {
    const std::string page = "system-ui, -apple-system, 'Segoe UI', 'Noto Sans', 'DejaVu Sans', sans-serif";
    struct Case {
        std::string list;
        std::set<std::string> installed;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {page, {"DejaVu Sans"}, "DejaVu Sans"},
        {page, {"DejaVu Sans", "Noto Sans"}, "Noto Sans"},
        {page, {}, std::nullopt},
        // a generic family before it is not a family to look up; a quoted generic name is
        {"monospace, \"DejaVu Sans Mono\"", {"DejaVu Sans Mono"}, "DejaVu Sans Mono"},
        {"'serif', serif", {"serif"}, "serif"},
        {"serif", {"serif"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(first_drawn_family(c.list, only(c.installed)), c.expected) << c.list;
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

// FONTCONFIG_FILE as it stands, to be put back at the end of a test that changes it.
std::optional<std::string> fontconfig_file() {
    const char* value = std::getenv("FONTCONFIG_FILE");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A family fontconfig draws as itself here, or none.
std::optional<std::string> installed_family() {
    if (!FcInit()) return std::nullopt;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* list = FcFontList(nullptr, any, families);
    std::optional<std::string> found;
    for (int i = 0; list && i < list->nfont && !found; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch &&
            system_has_family(reinterpret_cast<const char*>(name))) {
            found = reinterpret_cast<const char*>(name);
        }
    }
    if (list) FcFontSetDestroy(list);
    FcObjectSetDestroy(families);
    FcPatternDestroy(any);
    return found;
}

TEST(FontStacks, FontconfigDrawsAnInstalledFamilyAndNoUnknownOne) {
    const auto family = installed_family();
    if (!family) GTEST_SKIP() << "no font installed";
    EXPECT_TRUE(system_draws_family(*family)) << *family;
    EXPECT_FALSE(system_draws_family("Helvo Olmayan Yazı Tipi"));
    EXPECT_FALSE(system_draws_family(""));
}

// A request as the web view's font manager makes it (families, weight, slant, width) after a configuration's rules:
// the families it then names, and the file and face of its best match.
struct Lookup {
    int families = 0;
    std::string font;
};

Lookup look_up(FcConfig* config, const std::vector<std::string>& families, int weight, int slant, int width) {
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : families) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcPatternAddInteger(pattern, FC_WIDTH, width);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    Lookup out;
    FcChar8* name = nullptr;
    while (FcPatternGetString(pattern, FC_FAMILY, out.families, &name) == FcResultMatch) ++out.families;
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(match, FC_FILE, 0, &file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out.font = std::string(file ? reinterpret_cast<const char*>(file) : "") + "#" + std::to_string(index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

TEST(FontStacks, SystemHasFamilyOnlyForAFontOfThatVeryName) {
    const auto family = installed_family();
    if (!family) GTEST_SKIP() << "no font installed";
    EXPECT_TRUE(system_has_family(*family));
    // drawn, but by a font of another name
    EXPECT_FALSE(system_has_family("sans-serif"));
    EXPECT_FALSE(system_has_family("Helvo Olmayan Yazı Tipi"));
    EXPECT_FALSE(system_has_family(""));
}

// The shortcuts loaded by fontconfig itself: a request for the family alone names it alone and finds the font the
// system's configuration finds, for every weight, slant and width; any other request is untouched.
TEST(FontStacks, ShortcutsFindTheSystemsFontWithOneFamilyAndLeaveOtherRequestsAlone) {
    const auto family = installed_family();
    if (!family) GTEST_SKIP() << "no font installed";
    const helvo::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "fontconfig.conf";
    {
        const helvo::testing::ScopedEnv restored("FONTCONFIG_FILE", fontconfig_file());
        // a name to escape, that no request names, and the real family
        ASSERT_TRUE(use_font_lookup_shortcuts({"A & <B>", *family}, file).has_value());
        EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), file.string());
    }

    FcConfig* shortened = FcConfigCreate();
    ASSERT_TRUE(FcConfigParseAndLoad(shortened, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue));
    ASSERT_TRUE(FcConfigBuildFonts(shortened));
    FcConfig* system = FcConfigGetCurrent();

    for (const int weight : {FC_WEIGHT_THIN, FC_WEIGHT_LIGHT, FC_WEIGHT_REGULAR, FC_WEIGHT_MEDIUM, FC_WEIGHT_DEMIBOLD,
                             FC_WEIGHT_BOLD, FC_WEIGHT_BLACK}) {
        for (const int slant : {FC_SLANT_ROMAN, FC_SLANT_ITALIC, FC_SLANT_OBLIQUE}) {
            for (const int width : {FC_WIDTH_CONDENSED, FC_WIDTH_NORMAL, FC_WIDTH_EXPANDED}) {
                const Lookup before_ = look_up(system, {*family}, weight, slant, width);
                const Lookup after = look_up(shortened, {*family}, weight, slant, width);
                EXPECT_EQ(after.families, 1) << weight << " " << slant << " " << width;
                EXPECT_EQ(after.font, before_.font) << weight << " " << slant << " " << width;
            }
        }
    }
    // several families, a generic one, none (a font for a missing character): as the system has them
    for (const std::vector<std::string>& families :
         {std::vector<std::string>{*family, "sans-serif"}, std::vector<std::string>{"sans-serif"},
          std::vector<std::string>{"A & <B>", *family}, std::vector<std::string>{}}) {
        const Lookup before_ = look_up(system, families, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, FC_WIDTH_NORMAL);
        const Lookup after = look_up(shortened, families, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, FC_WIDTH_NORMAL);
        EXPECT_EQ(after.families, before_.families) << families.size();
        EXPECT_EQ(after.font, before_.font) << families.size();
    }
    FcConfigDestroy(shortened);
}

// A restart in place inherits FONTCONFIG_FILE naming the shortcuts: dropping them first names the configuration they
// stood in for again (the system's default, or a file the user had named), and the shortcuts written anew load.
TEST(FontStacks, ARestartInPlaceWritesTheShortcutsOverTheConfigurationTheyStoodInFor) {
    const auto family = installed_family();
    if (!family) GTEST_SKIP() << "no font installed";
    const helvo::testing::ScopedEnv restored("FONTCONFIG_FILE", fontconfig_file());
    FcChar8* system_file = FcConfigFilename(nullptr);
    ASSERT_NE(system_file, nullptr);
    const std::string system(reinterpret_cast<const char*>(system_file));
    FcStrFree(system_file);
    const helvo::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "fontconfig.conf";

    for (const std::optional<std::string>& named : {std::optional<std::string>(), std::optional<std::string>(system)}) {
        const helvo::testing::ScopedEnv user_named("FONTCONFIG_FILE", named);
        ASSERT_TRUE(use_font_lookup_shortcuts({*family}, file).has_value());
        drop_font_lookup_shortcuts(file);
        const char* again = std::getenv("FONTCONFIG_FILE");
        EXPECT_EQ(again ? std::optional<std::string>(again) : std::nullopt, named);

        ASSERT_TRUE(use_font_lookup_shortcuts({*family}, file).has_value());
        FcConfig* shortened = FcConfigCreate();
        EXPECT_TRUE(FcConfigParseAndLoad(shortened, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue));
        EXPECT_TRUE(FcConfigBuildFonts(shortened));
        EXPECT_EQ(look_up(shortened, {*family}, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, FC_WIDTH_NORMAL).families, 1);
        FcConfigDestroy(shortened);
        drop_font_lookup_shortcuts(file);
    }
    // a FONTCONFIG_FILE of another file is left alone
    const helvo::testing::ScopedEnv other("FONTCONFIG_FILE", system);
    drop_font_lookup_shortcuts(file);
    EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), system);
}

// The shortcuts' folder is the user's alone and the file is written through a temporary made anew: links planted by
// someone with write access to the folder (at the name of a temporary an earlier version used, or at the file's own
// name) are never written through, and the one at the old temporary's name is left as it was.
TEST(FontStacks, TheShortcutsFileIsWrittenPrivatelyNeverThroughAPlantedLink) {
    namespace fs = std::filesystem;
    const helvo::testing::ScopedEnv restored("FONTCONFIG_FILE", fontconfig_file());
    const helvo::testing::TempDir dir;
    const fs::path folder = dir.path() / "helvo";
    const fs::path file = folder / "fontconfig.conf";
    const fs::path victim = dir.path() / "victim.conf";
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(victim) << "kurbanın dosyası";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path planted = folder / ("fontconfig.conf." + std::to_string(::getpid()));
    fs::create_symlink(victim, planted);
    fs::create_symlink(victim, file);

    ASSERT_TRUE(use_font_lookup_shortcuts({"Noto Sans"}, file).has_value());
    EXPECT_EQ(read(victim), "kurbanın dosyası");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(fs::read_symlink(planted), victim);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)))
        << "the link at the file's name is replaced, not followed";
    EXPECT_NE(read(file).find("Noto Sans"), std::string::npos);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u) << "the file and the planted link, no temporary left";

    // A folder that is a link (to a folder someone else chose) is refused: nothing is written there and
    // FONTCONFIG_FILE stays as it was.
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path linked = dir.path() / "linked";
    fs::create_symlink(elsewhere, linked);
    const std::optional<std::string> before = fontconfig_file();
    EXPECT_FALSE(use_font_lookup_shortcuts({"Noto Sans"}, linked / "fontconfig.conf").has_value());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(fontconfig_file(), before);
}

TEST(FontStacks, NoShortcutsWithoutAFamily) {
    const std::optional<std::string> before = fontconfig_file();
    const helvo::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "fontconfig.conf";
    EXPECT_FALSE(use_font_lookup_shortcuts({}, file).has_value());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(fontconfig_file(), before);
}

}  // namespace
}  // namespace helvo::platform
