#include "common/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace helvo {
namespace {

TEST(Uuid, AcceptsTheFourTextFormsInEitherCase) {
    const std::string canonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";
    for (const std::string_view text : {
             "67e55044-10b1-426f-9247-bb680e5fe0c8",
             "67E5504410B1426F9247BB680E5FE0C8",
             "{67e55044-10B1-426f-9247-bb680e5fe0c8}",
             "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
         }) {
        SCOPED_TRACE(text);
        const auto id = parse_uuid(text);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(format_uuid(*id), canonical);
    }
}

TEST(Uuid, RefusesNearMisses) {
    for (const std::string_view text : {
             "",
             "67e55044-10b1-426f-9247-bb680e5fe0c",        // 35 characters
             "67e55044-10b1-426f-9247-bb680e5fe0c8a",      // 37
             "67e5504410b1-426f-9247-bb680e5fe0c8-",       // hyphen misplaced
             "67e55044-10b1-426f-9247-bb680e5fe0cg",       // not hexadecimal
             "(67e55044-10b1-426f-9247-bb680e5fe0c8)",     // wrong brackets
             "urn:uuid:67e5504410b1426f9247bb680e5fe0c8",  // urn form needs hyphens
             "URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
             "+7e55044-10b1-426f-9247-bb680e5fe0c8",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_uuid(text).has_value());
    }
}

TEST(Uuid, VersionAndVariantBitsAreTheOnlyChange) {
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    EXPECT_EQ(format_uuid(uuid_v4_from_bytes(ones)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    std::array<std::uint8_t, 16> zeros{};
    EXPECT_EQ(format_uuid(uuid_v4_from_bytes(zeros)), "00000000-0000-4000-8000-000000000000");
}

TEST(Uuid, FreshIdsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto id = new_uuid_v4();
        ASSERT_TRUE(id.has_value()) << id.error().message;
        const std::string text = format_uuid(*id);
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace helvo
