#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace {

namespace utf8 = helvo::utf8;
const std::string fffd = "\xEF\xBF\xBD";

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
    struct Case {
        std::string bytes;
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"abc", "abc"},
        {"Ğ\xE2\x82\xAC\xF0\x9F\x98\x80", "Ğ\xE2\x82\xAC\xF0\x9F\x98\x80"},  // valid text is unchanged
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\x80\x80", fffd + fffd},  // lone continuation bytes, one each
        {"\xC3", fffd},             // truncated at the end
        {"\xE2\x82"
         "a",
         fffd + "a"},  // a truncated sequence is one U+FFFD
        {"\xF0\x9F\x98"
         "x",
         fffd + "x"},
        {"\xC0\xAF", fffd + fffd},                        // overlong lead: never valid, one per byte
        {"\xE0\x80\xAF", fffd + fffd + fffd},             // overlong 3-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},             // an encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5\x80", fffd + fffd},
        {fffd, fffd},  // a literal U+FFFD is valid
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode_lossy(c.bytes), c.decoded) << testing::PrintToString(c.bytes);
        EXPECT_EQ(utf8::is_valid(c.bytes), c.bytes == c.decoded) << testing::PrintToString(c.bytes);
        // The step decoder and the counters agree with decode_lossy.
        EXPECT_EQ(utf8::from_code_points(utf8::to_code_points(c.bytes)), c.decoded);
        EXPECT_EQ(utf8::count_code_points(c.bytes), utf8::to_code_points(c.decoded).size());
    }
    EXPECT_EQ(utf8::valid_prefix_length("ab\xC3\xA7\xFF"), 4u);
}

TEST(Utf8, ValidPrefixFindsTheFirstBadByteAtEveryOffset) {
    // ASCII runs are skipped several bytes at a time: a bad byte must be found wherever it stands in such a run,
    // and a good multi-byte character must not end the skip early.
    for (std::size_t at = 0; at < 40; ++at) {
        std::string text(40, 'a');
        text[at] = '\xFF';
        EXPECT_EQ(utf8::valid_prefix_length(text), at) << at;
        std::string mixed = std::string(at, 'b') + "\xC5\x9F" + std::string(17, 'c');
        EXPECT_TRUE(utf8::is_valid(mixed)) << at;
        EXPECT_EQ(utf8::valid_prefix_length(mixed + "\xE2\x82"), mixed.size()) << at;
        EXPECT_EQ(utf8::valid_prefix_length(mixed + "\xC5x"), mixed.size()) << at;  // a lead without its second byte
    }
}

TEST(Utf8, Utf16RoundTripAndUnpairedSurrogates) {
    const std::string text = "aç€\xF0\x9F\x98\x80";
    const std::u16string units = utf8::to_utf16(text);
    EXPECT_EQ(units, (std::u16string{u'a', 0x00E7, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(utf8::from_utf16(units), text);

    EXPECT_EQ(utf8::from_utf16(std::u16string{0xD83D, u'x'}), fffd + "x");
    EXPECT_EQ(utf8::from_utf16(std::u16string{0xDE00}), fffd);
    EXPECT_EQ(utf8::from_utf16(std::u16string{u'a', 0xD83D}), "a" + fffd);
    EXPECT_EQ(utf8::to_utf16("\xFF"), std::u16string(1, 0xFFFD));
}

TEST(Utf8, AppendRefusesNonScalarValues) {
    std::string out;
    utf8::append(out, 0x10FFFF);
    utf8::append(out, 0xD800);
    utf8::append(out, 0x110000);
    EXPECT_EQ(out, "\xF4\x8F\xBF\xBF" + fffd + fffd);
}

}  // namespace
