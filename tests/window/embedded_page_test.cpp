// The program's own page as the build packed it, read back against the folder it was packed from: a window loads
// the code of its view in several files, some only when it needs them, and each must be there with the type the
// web view runs it by, under a policy that lets scripts come from the program's own origin. Files the page ships
// beside its script (the preview image) come out under their own type too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app_context.h"
#include "asset_server.h"
#include "asset_table.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedPage, EveryBuiltFileIsServedAsItselfWithItsType) {
    const std::map<std::string, std::string> types = {
        {".html", "text/html"},    {".js", "text/javascript"},           {".css", "text/css"},  {".mp3", "audio/mpeg"},
        {".svg", "image/svg+xml"}, {".ico", "image/vnd.microsoft.icon"}, {".png", "image/png"},
    };
    const AssetTable& table = embedded_assets();
    const fs::path page = HELVO_PAGE_DIR;
    std::size_t files = 0;
    std::size_t scripts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(page)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string path = "/" + fs::relative(entry.path(), page).generic_string();
        const auto served = serve_asset(table, production_content_policy(), path);
        ASSERT_TRUE(served) << path;
        EXPECT_EQ(served->path, path) << "fell back to another file";
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(std::string(served->body.begin(), served->body.end()), bytes) << path;
        const auto type = types.find(entry.path().extension().string());
        ASSERT_NE(type, types.end()) << path << ": a file of a kind the page did not have before";
        EXPECT_EQ(served->content_type, type->second) << path;
        if (type->first == ".js") ++scripts;
    }
    EXPECT_EQ(table.asset_entries().size(), files);
    EXPECT_GT(scripts, 0u);
}

TEST(EmbeddedPage, ThePagesPolicyLetsItsOwnScriptsRun) {
    const auto page = serve_asset(embedded_assets(), production_content_policy(), "/");
    ASSERT_TRUE(page && page->content_policy);
    EXPECT_NE(page->content_policy->find("script-src 'self' 'sha256-"), std::string::npos) << *page->content_policy;
}

std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

TEST(EmbeddedPage, ThePreviewImageIsServedAsAPngOfItsOwn) {
    const AssetTable& table = embedded_assets();
    if (table.get_asset("/fallback.js")) GTEST_SKIP() << "packed from the stand-in page (no page build)";

    auto image = serve_asset(table, production_content_policy(), "/og-image.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path, "/og-image.png") << "not the page's own fallback";
    EXPECT_EQ(image->content_type, "image/png");
    EXPECT_FALSE(image->content_policy);
    ASSERT_GT(image->body.size(), 24u);
    EXPECT_EQ(std::string(image->body.begin() + 12, image->body.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian(image->body, 16), 1200u);
    EXPECT_EQ(big_endian(image->body, 20), 630u);

    // Nothing of the page asks for it: the document names only its icons, script and style sheet.
    auto page = serve_asset(table, production_content_policy(), "/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(page->body.begin(), page->body.end()).find("og-image"), std::string::npos);
}

}  // namespace
}  // namespace helvo
