#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode.h"

namespace {

namespace uc = helvo::unicode;
using uc::GeneralCategory;

TEST(Unicode, GeneralCategoriesFromTheDatabase) {
    struct Case {
        char32_t cp;
        GeneralCategory category;
    };
    const std::vector<Case> cases = {
        {U'A', GeneralCategory::Lu},     {U'ş', GeneralCategory::Ll},   {0x01C5, GeneralCategory::Lt},
        {0x02B0, GeneralCategory::Lm},   {0x05D0, GeneralCategory::Lo}, {0x4E00, GeneralCategory::Lo},  // range start
        {0x9FA5, GeneralCategory::Lo},   {0xAC01, GeneralCategory::Lo},  // inside the Hangul range
        {0x0307, GeneralCategory::Mn},   {0x0903, GeneralCategory::Mc}, {0x20DD, GeneralCategory::Me},
        {U'7', GeneralCategory::Nd},     {0x2162, GeneralCategory::Nl}, {0x00B2, GeneralCategory::No},
        {U'_', GeneralCategory::Pc},     {U'-', GeneralCategory::Pd},   {U'(', GeneralCategory::Ps},
        {U')', GeneralCategory::Pe},     {0x00AB, GeneralCategory::Pi}, {0x00BB, GeneralCategory::Pf},
        {U'!', GeneralCategory::Po},     {U'+', GeneralCategory::Sm},   {0x20BA, GeneralCategory::Sc},  // lira sign
        {U'^', GeneralCategory::Sk},     {0x00A9, GeneralCategory::So}, {U' ', GeneralCategory::Zs},
        {0x2028, GeneralCategory::Zl},   {0x2029, GeneralCategory::Zp}, {U'\n', GeneralCategory::Cc},
        {0x200B, GeneralCategory::Cf},   {0xD800, GeneralCategory::Cs}, {0xE000, GeneralCategory::Co},
        {0x10FFFD, GeneralCategory::Co}, {0x0378, GeneralCategory::Cn}, {0x10FFFF, GeneralCategory::Cn},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uc::category_name(uc::general_category(c.cp)), uc::category_name(c.category))
            << std::hex << static_cast<unsigned>(c.cp);
    }
    EXPECT_TRUE(uc::is_letter(U'ğ'));
    EXPECT_TRUE(uc::is_mark(0x0307));
    EXPECT_TRUE(uc::is_numeric(0x2162));
    EXPECT_TRUE(uc::is_punctuation(U'_'));
    EXPECT_FALSE(uc::is_letter(U'1'));
}

TEST(Unicode, DecimalDigitValuesOfEveryScript) {
    struct Case {
        char32_t cp;
        int value;
    };
    const std::vector<Case> cases = {
        {U'0', 0},    {U'9', 9},    {0x0663, 3},  // Arabic-Indic
        {0x06F8, 8},  {0x096D, 7},                // Devanagari
        {0x0E52, 2},  {0xFF19, 9},                // Thai, fullwidth
        {0x1D7CE, 0}, {0x1D7FF, 9},               // mathematical digits: several runs back to back
        {0x104A0, 0}, {0x1FBF5, 5},               // Osmanya, segmented digits
        {0x00B2, -1}, {0x2162, -1},  // superscript two and a Roman numeral are numbers but no decimal digits
        {0x0F33, -1}, {U'a', -1},    // Tibetan half digit (No)
    };
    for (const auto& c : cases)
        EXPECT_EQ(uc::decimal_digit_value(c.cp), c.value) << std::hex << static_cast<unsigned>(c.cp);
}

TEST(Unicode, BinaryProperties) {
    for (char32_t cp : {U' ', U'\t', U'\n', U'\r', char32_t{0x0B}, char32_t{0x0C}, char32_t{0x85}, char32_t{0xA0},
                        char32_t{0x1680}, char32_t{0x2007}, char32_t{0x2028}, char32_t{0x202F}, char32_t{0x3000}}) {
        EXPECT_TRUE(uc::is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    }
    for (char32_t cp : {char32_t{0x200B}, char32_t{0xFEFF}, char32_t{0x180E}, U'x'}) {
        EXPECT_FALSE(uc::is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_TRUE(uc::is_alphabetic(U'ı'));
    EXPECT_TRUE(uc::is_alphabetic(0x2162));  // letter-like numbers are Alphabetic
    EXPECT_FALSE(uc::is_alphabetic(U'5'));
    EXPECT_TRUE(uc::is_alphanumeric(0x0663));
    EXPECT_TRUE(uc::is_cased(U'A'));
    EXPECT_FALSE(uc::is_cased(0x05D0));
    EXPECT_TRUE(uc::is_case_ignorable(U'\''));
    EXPECT_TRUE(uc::is_case_ignorable(0x0307));
    EXPECT_TRUE(uc::is_lowercase(0x00AA));
    EXPECT_TRUE(uc::is_uppercase(0x2162));
}

TEST(Unicode, DefaultCaseMappingWithFinalSigma) {
    struct Case {
        std::string text;
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"ÇAĞRI ÖZÜ", "çağri özü"},  // default mapping: I gives i, not ı
        {"İ", "i\xCC\x87"},          // the default mapping keeps the dot as U+0307
        {"I", "i"},
        {"ΟΔΟΣ", "οδος"},  // upper sigma at the end of a word: final
        {"ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
        {"ΣΑ", "σα"},      // at the start: not final
        {"Σ", "σ"},        // alone: not final
        {"ΑΣ'Α", "ασ'α"},  // a cased letter follows after a case-ignorable one
        {"ΑΣ'", "ας'"},
        {"ΑΣ\xCC\x81", "ας\xCC\x81"},  // a combining accent after it is case-ignorable
        {"ǅ", "ǆ"},
        {"ẞ", "ß"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
        {"a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(uc::to_lower(c.text), c.lower) << c.text;

    EXPECT_EQ(uc::to_upper("straße ﬁ ı i"), "STRASSE FI I I");
    EXPECT_EQ(uc::to_upper("ŉ"), "ʼN");
}

TEST(Unicode, TrimsUnicodeWhiteSpace) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xC2\xA0x y\xE3\x80\x80\r\n", "x y"},  // no-break space and ideographic space
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},      // zero-width space is not white space
        {"ğ", "ğ"},
    };
    for (const auto& c : cases) EXPECT_EQ(uc::trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
