// The program's own page as the build packed it, read back against the folder it was packed from: a window loads
// the code of its view in several files, some only when it needs them, and each must be there with the type the
// web view runs it by, under a policy that lets scripts come from the program's own origin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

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

}  // namespace
}  // namespace helvo
