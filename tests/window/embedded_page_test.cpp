// The page as it is built and packed into helvo (the table the program itself serves), read through the window
// host's asset server: files the page ships beside its script must come out under their own type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_context.h"
#include "asset_server.h"
#include "asset_table.h"

namespace helvo {
namespace {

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
