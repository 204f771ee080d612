#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>

#include "asset_server.h"
#include "asset_table.h"

namespace helvo {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> brotli(const std::vector<std::uint8_t>& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

const std::string index_html = "<!doctype html><html lang=\"tr\"><script type=\"module\" src=\"/assets/app.js\">";
const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
const std::vector<std::uint8_t> mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};

// A table over compressed copies of small files; `damaged` entries get a cut-off stream.
struct FixtureTable {
    std::deque<std::string> paths;
    std::deque<std::vector<std::uint8_t>> streams;
    std::unique_ptr<AssetTable> table;

    FixtureTable(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files,
                 std::vector<std::string> damaged = {}) {
        std::vector<AssetEntry> entries;
        for (auto& [path, data] : files) {
            paths.push_back(path);
            streams.push_back(brotli(data));
            if (std::ranges::find(damaged, path) != damaged.end()) streams.back().resize(streams.back().size() / 2);
            entries.push_back({paths.back(), streams.back()});
        }
        table = std::make_unique<AssetTable>(
            std::move(entries), std::vector<PolicyHash>{{PolicyHash::Kind::script, "'sha256-GLOBAL='"}},
            std::map<std::string, std::vector<PolicyHash>, std::less<>>{{"/index.html", {}}});
    }
};

FixtureTable standard_table(std::vector<std::string> damaged = {}) {
    return FixtureTable({{"/index.html", bytes(index_html)},
                         {"/assets/app.js", bytes("console.log('x')")},
                         {"/assets/app.css", bytes("body{}")},
                         {"/favicon.svg", bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
                         {"/favicon.ico", {0, 0, 1, 0, 1, 0}},
                         {"/og-image.png", png},
                         {"/assets/tek-bip-x.mp3", mp3},
                         {"/help.html", bytes("<p>help</p>")},
                         {"/docs/index.html", bytes("<p>docs</p>")}},
                        std::move(damaged));
}

TEST(AssetTable, LookupIsExactAndDecompressesTheWholeFile) {
    FixtureTable fixture = standard_table();
    auto page = fixture.table->get_asset("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(page->begin(), page->end()), index_html);
    using namespace std::string_view_literals;
    for (std::string_view miss :
         {"/INDEX.HTML"sv, "index.html"sv, "/index.html/"sv, "/index.htm"sv, "/index.html\0x"sv, ""sv}) {
        EXPECT_FALSE(fixture.table->get_asset(miss)) << miss;
    }
    EXPECT_EQ(fixture.table->asset_entries().size(), 9u);
    EXPECT_EQ(fixture.table->asset_entries()[0].path, "/index.html");
}

TEST(AssetTable, LargeFilesCrossManyDecoderSteps) {
    std::vector<std::uint8_t> big(300'000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    FixtureTable fixture({{"/big.bin", big}});
    auto got = fixture.table->get_asset("/big.bin");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, big);
}

TEST(AssetTable, DamagedOrTrailingStreamsCountAsMissing) {
    FixtureTable fixture = standard_table({"/assets/app.js"});
    EXPECT_FALSE(fixture.table->get_asset("/assets/app.js"));

    std::vector<std::uint8_t> stream = brotli(bytes("hello"));
    stream.push_back(0x00);  // bytes after the end of the stream
    EXPECT_FALSE(brotli_decode(stream));
    std::vector<std::uint8_t> garbage = bytes("not brotli at all, not at all");
    EXPECT_FALSE(brotli_decode(garbage));
    EXPECT_FALSE(brotli_decode({}));
}

TEST(AssetTable, PolicyHashesArePageHashesThenTheGlobalOnes) {
    FixtureTable fixture = standard_table();
    for (const char* path : {"/index.html", "/assets/app.js", "/nothing"}) {
        auto hashes = fixture.table->policy_hashes(path);
        ASSERT_EQ(hashes.size(), 1u) << path;
        EXPECT_EQ(hashes[0].source, "'sha256-GLOBAL='");
    }
}

TEST(AssetServer, LookupChainEndsAtTheIndexPage) {
    FixtureTable fixture = standard_table();
    struct Case {
        const char* request;
        const char* served;
    };
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/INDEX.HTML", "/index.html"},  // exact lookups miss, the fallback still gives the page
        {"/settings", "/index.html"},
        {"/help", "/help.html"},
        {"/docs", "/docs/index.html"},
        {"/og-image.png", "/og-image.png"},
        {"assets/app.js", "/assets/app.js"},
    };
    for (const Case& c : cases) {
        auto response = serve_asset(*fixture.table, production_content_policy(), c.request);
        ASSERT_TRUE(response) << c.request;
        EXPECT_EQ(response->path, c.served) << c.request;
    }
}

TEST(AssetServer, DamagedEntryFallsBackToTheIndexPage) {
    FixtureTable fixture = standard_table({"/assets/app.css"});
    auto response = serve_asset(*fixture.table, production_content_policy(), "/assets/app.css");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->path, "/index.html");
    EXPECT_EQ(response->content_type, "text/html");
}

TEST(AssetServer, NothingWhenEvenTheIndexPageIsMissingOrDamaged) {
    FixtureTable fixture = standard_table({"/index.html"});
    EXPECT_FALSE(serve_asset(*fixture.table, production_content_policy(), "/settings"));
    EXPECT_TRUE(serve_asset(*fixture.table, production_content_policy(), "/assets/app.js"));
}

TEST(AssetServer, ContentTypeFromMagicBytesThenExtension) {
    FixtureTable fixture = standard_table();
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/app.js", "text/javascript"},
        {"/assets/app.css", "text/css"},
        {"/favicon.svg", "image/svg+xml"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/og-image.png", "image/png"},
        {"/assets/tek-bip-x.mp3", "audio/mpeg"},
    };
    for (const auto& [path, type] : cases) {
        auto response = serve_asset(*fixture.table, production_content_policy(), path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->content_type, type) << path;
    }
    // The leading bytes win over a misleading name, except for SVG, which always keeps its extension's type.
    EXPECT_EQ(content_type_for("/sound.js", mp3), "audio/mpeg");
    EXPECT_EQ(content_type_for("/logo.svg", png), "image/svg+xml");
    EXPECT_EQ(content_type_for("/x.unknown", bytes("text")), "application/octet-stream");
    EXPECT_EQ(content_type_for("/dir.v2/file", bytes("text")), "application/octet-stream");
}

TEST(AssetServer, PolicyHeaderOnHtmlOnlyWithTheScriptHashes) {
    FixtureTable fixture = standard_table();
    auto page = serve_asset(*fixture.table, production_content_policy(), "/");
    ASSERT_TRUE(page && page->content_policy);
    EXPECT_NE(page->content_policy->find("script-src 'self' 'sha256-GLOBAL=';"), std::string::npos)
        << *page->content_policy;
    auto help = serve_asset(*fixture.table, production_content_policy(), "/help");
    ASSERT_TRUE(help && help->content_policy);
    for (const char* path : {"/assets/app.js", "/assets/app.css", "/og-image.png", "/favicon.svg"}) {
        auto response = serve_asset(*fixture.table, production_content_policy(), path);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->content_policy) << path;
    }
}

}  // namespace
}  // namespace helvo
