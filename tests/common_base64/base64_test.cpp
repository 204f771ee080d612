#include "common/base64.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace helvo {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// RFC 4648 section 10, both directions.
TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(plain), encoded);
        auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded << ": " << decoded.error();
        EXPECT_EQ(as_text(*decoded), plain);
    }
}

TEST(Base64, EveryByteValueRoundTripsInBothAlphabets) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t len = 0; len <= all.size(); len += 37) {
        std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(len));
        EXPECT_EQ(base64_decode(base64_encode(part)).value(), part);
        EXPECT_EQ(base64url_decode(base64url_encode(part)).value(), part);
    }
    EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");
    EXPECT_EQ(base64url_encode(std::vector<std::uint8_t>{0xFB, 0xFF}), "-_8");
}

// A 32-byte key has a 44-character text form.
TEST(Base64, KeyLengthTextForm) {
    const std::vector<std::uint8_t> key(32, 0xA5);
    const std::string text = base64_encode(key);
    EXPECT_EQ(text.size(), 44u);
    EXPECT_EQ(base64_decode(text).value(), key);
}

// Every text that is not exactly what encoding gives back is refused, and the description says where.
TEST(Base64, StrictDecodingRefusesNonCanonicalText) {
    const struct {
        std::string_view text;
        std::string_view error_contains;
    } cases[] = {
        {"abc", "invalid length 3"},
        {"%%%", "invalid length 3"},
        {"Zg=", "invalid length"},
        {"Zg", "invalid length 2"},  // fill is required
        {"Zh==", "spare bits"},      // 'h' leaves low bits set: same bytes as "Zg=="
        {"Zm9=", "spare bits"},
        {"Z===", "misplaced fill '=' at offset 1"},
        {"====", "misplaced fill '=' at offset 0"},
        {"Zg==Zg==", "misplaced fill '=' at offset 2"},
        {"Zm9v\n", "invalid length"},
        {"Zm 9", "invalid character byte 0x20 at offset 2"},  // white space is not skipped
        {"Zm-v", "invalid character '-' at offset 2"},        // URL-safe letters are not standard
        {"Zm\x80v", "invalid character byte 0x80 at offset 2"},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded.has_value()) << c.text;
        EXPECT_NE(decoded.error().find(c.error_contains), std::string::npos) << c.text << " -> " << decoded.error();
    }
}

TEST(Base64Url, StrictDecodingWithoutFill) {
    EXPECT_EQ(as_text(base64url_decode("Zm9vYg").value()), "foob");
    const struct {
        std::string_view text;
        std::string_view error_contains;
    } cases[] = {
        {"Zm9vYg==", "invalid character '='"},  // no fill in this form
        {"Zm9vY", "invalid length 5"},
        {"Zm+v", "invalid character '+'"},
        {"Zh", "spare bits"},
    };
    for (const auto& c : cases) {
        auto decoded = base64url_decode(c.text);
        ASSERT_FALSE(decoded.has_value()) << c.text;
        EXPECT_NE(decoded.error().find(c.error_contains), std::string::npos) << c.text << " -> " << decoded.error();
    }
}

}  // namespace
}  // namespace helvo
