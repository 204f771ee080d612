#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode_fold_icu.h"

namespace {

using helvo::unicode::IFolding;

struct Folded {
    std::string text;
    std::string folded;
};

TEST(UnicodeFold, DropsWhatShowsNothingAndKeepsTheRest) {
    const std::vector<Folded> cases = {
        {"u-ka\u200Ban", "u-kaan"},            // zero-width space
        {"u\u200C-\u200Dkaan", "u-kaan"},      // zero-width non-joiner and joiner
        {"u-ka\u00ADan", "u-kaan"},            // soft hyphen
        {"\uFEFFu-kaan\u2060", "u-kaan"},      // byte-order mark, word joiner
        {"a\u200Eb\u202Ec\u2066", "abc"},      // bidirectional marks, overrides and isolates
        {"\u2764\uFE0F", "\u2764"},            // a variation selector
        {"u\u3164kaan", "ukaan"},              // the Hangul filler, blank in most fonts
        {"u-kaan \u00A0x", "u-kaan \u00A0x"},  // white space shows, and stays
        {"\u0600\u0661", "\u0600\u0661"},      // a format character that shows (the Arabic number sign)
        {"şeker İlaç", "şeker İlaç"},
        {"a\xFF-", "a\uFFFD-"},  // an ill-formed byte is read as U+FFFD
        {"", ""},
    };
    for (const Folded& c : cases) EXPECT_EQ(helvo::unicode::drop_default_ignorables(c.text), c.folded) << c.text;
    EXPECT_TRUE(helvo::unicode::is_default_ignorable(U'\u200B'));
    EXPECT_FALSE(helvo::unicode::is_default_ignorable(U'-'));
}

TEST(UnicodeFold, NfkcCasefoldReadsCompatibilityFormsAndCaseAlike) {
    struct Case {
        std::string text;
        std::string standard;
        std::string turkish;
    };
    const std::vector<Case> cases = {
        {"U-KAAN", "u-kaan", "u-kaan"},
        {"\uFF35\uFF0D\uFF2B\uFF41\uFF41\uFF4E", "u-kaan", "u-kaan"},  // full-width letters and hyphen-minus
        {"u\u2011kaan", "u\u2010kaan", "u\u2010kaan"},                 // the non-breaking hyphen is a hyphen
        {"\uFB01le\u00B2", "file2", "file2"},                          // a ligature and a superscript digit
        {"\U0001D41A\u24B7", "ab", "ab"},                              // a styled letter and a circled one
        {"STRASSE Straße", "strasse strasse", "strasse strasse"},
        {"u-ka\u200Ban", "u-kaan", "u-kaan"},  // invisible characters go too
        // The four i-letters: Unicode's default pairs I with i and keeps İ's dot; Turkish pairs I with ı and İ
        // with i, the decomposed İ and the full-width capital I too.
        {"ILGAZ", "ilgaz", "\u0131lgaz"},
        {"\u0130LGAZ", "i\u0307lgaz", "ilgaz"},
        {"I\u0307lgaz", "i\u0307lgaz", "ilgaz"},
        {"\u0131lgaz", "\u0131lgaz", "\u0131lgaz"},
        {"\uFF29", "i", "\u0131"},
        {"ÇĞÖŞÜ", "çğöşü", "çğöşü"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helvo::unicode::nfkc_casefold(c.text), c.standard) << c.text;
        EXPECT_EQ(helvo::unicode::nfkc_casefold(c.text, IFolding::turkish), c.turkish) << c.text;
    }
}

TEST(UnicodeFold, SkeletonReadsLookAlikesAsOneAndKeepsCase) {
    const std::vector<Folded> cases = {
        {"u-k\u0430an", "u-kaan"},  // Cyrillic а
        {"\u043E\u03BF", "oo"},     // Cyrillic о, Greek ο
        {"u\u2010kaan", "u-kaan"},  // hyphen
        {"u\u2212kaan", "u-kaan"},  // minus sign
        {"\u0131lgaz", "ilgaz"},    // the dotless ı
        {"0", "O"},                 // the digit zero has the capital O for prototype
        {"U-KAAN", "U-KAAN"},       // case stays
        {"şeker", "s\u0326eker"},   // decomposed, with the mark's own prototype
        {"özge", "o\u0308zge"},
    };
    for (const Folded& c : cases) EXPECT_EQ(helvo::unicode::confusable_skeleton(c.text), c.folded) << c.text;
}

TEST(UnicodeFold, LookAlikeFoldMeetsWhereAReaderCouldNotTellTextsApart) {
    const std::string kaan = helvo::unicode::look_alike_fold("u-kaan");
    for (const std::string text : {"U-KAAN", "u-k\u0430an", "u\u2010kaan", "u\u2011kaan",
                                   "\uFF55\uFF0D\uFF4B\uFF41\uFF41\uFF4E", "u-ka\u200Ban", "u-k\u00ADaan"}) {
        EXPECT_EQ(helvo::unicode::look_alike_fold(text), kaan) << text;
    }
    // All four Turkish i-letters are one letter, in either case.
    const std::string ilgaz = helvo::unicode::look_alike_fold("ilgaz");
    for (const std::string text : {"ILGAZ", "\u0131lgaz", "\u0130lgaz", "\u0130LGAZ", "I\u0307LGAZ"}) {
        EXPECT_EQ(helvo::unicode::look_alike_fold(text), ilgaz) << text;
    }
    // Letters that carry a mark are letters of their own.
    for (const auto& [one, other] : std::vector<std::pair<std::string, std::string>>{
             {"şeker", "seker"}, {"özge", "ozge"}, {"çağrı", "cagri"}, {"u-kaan", "u-kaan2"}, {"ilgaz", "ılgın"}}) {
        EXPECT_NE(helvo::unicode::look_alike_fold(one), helvo::unicode::look_alike_fold(other)) << one;
    }
}

}  // namespace

// Other scripts in Latin letters and Latin letters in ASCII, where ICU has a rule; case kept; what it has no rule
// for left as it is (letters of the Uyghur alphabet).
TEST(UnicodeFold, LatinAsciiTransliteratesWhatItHasRulesFor) {
    const std::pair<const char*, const char*> cases[] = {
        {"Смирнова", "Smirnova"},
        {"Straße", "Strasse"},
        {"Øzil Şahin", "Ozil Sahin"},
        {"\u1d22\u1d07\u028f\u0274\u1d07\u1d18", "ZEYNEP"},
        {"محمد", "mhmd"},
        {"Ελένη", "Elene"},
        {"Kaya 12", "Kaya 12"},
        {"\u06d5", "\u06d5"},
    };
    for (const auto& [text, latin] : cases) EXPECT_EQ(helvo::unicode::latin_ascii(text), latin) << text;
}
