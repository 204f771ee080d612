// The table the packer generated at build time from fixtures/page, read back through the program's interface.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_paths.h"
#include "asset_table.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackAssets, EveryFileOfThePageComesBackByteForByte) {
    const AssetTable& table = embedded_assets();
    std::size_t files = 0;
    const std::string fixture_page = helvo::testing::source_path("/tests/window/fixtures/page");
    for (const auto& entry : fs::recursive_directory_iterator(fixture_page)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::string path = "/" + fs::relative(entry.path(), fixture_page).generic_string();
        auto got = table.get_asset(path);
        ASSERT_TRUE(got) << path;
        EXPECT_EQ(std::string(got->begin(), got->end()), read(entry.path())) << path;
    }
    EXPECT_EQ(table.asset_entries().size(), files);
    // Stored compressed: the entries are brotli streams, not the files themselves.
    for (const AssetEntry& entry : table.asset_entries()) EXPECT_TRUE(brotli_decode(entry.stream)) << entry.path;
}

TEST(PackAssets, TheModuleScriptOfTheIndexPageIsHashedForThePolicy) {
    std::string script = read(fs::path(helvo::testing::source_path("/tests/window/fixtures/page")) / "probe.js");
    unsigned char digest[32];
    unsigned int length = 0;
    ASSERT_TRUE(EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr));
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, digest, 32);
    std::string expected = std::string("'sha256-") + reinterpret_cast<char*>(b64) + "'";

    auto hashes = embedded_assets().policy_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].kind, PolicyHash::Kind::script);
    EXPECT_EQ(hashes[0].source, expected);
    EXPECT_EQ(hashes[0].source.size(), 53u);
}

}  // namespace
}  // namespace helvo
