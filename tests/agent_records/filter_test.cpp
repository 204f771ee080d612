#include <string>

#include <gtest/gtest.h>

#include "common/regex.h"
#include "core/filter.h"

namespace helvo::agent {
namespace {

struct MaskCase {
    std::string text;
    bool mask_dates;
    std::string expected;
};

void expect_masks(std::initializer_list<MaskCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(mask_text(c.text, c.mask_dates), c.expected) << "input: " << c.text << " dates " << c.mask_dates;
}

TEST(MaskText, Dates) {
    expect_masks({
        {"Tarih 15.03.2024", true, "Tarih [tarih]"},
        {"Tarih 15.03.2024", false, "Tarih [sayı:8]"},  // one number run of eight digits
        {"Kayıt 2024-03-15 açıldı", true, "Kayıt [tarih] açıldı"},
        {"2024-03-155", true, "[sayı:9]"},  // a digit follows: not a date
        {"15/3/24 günü", true, "[tarih] günü"},
        {"3 Mart 2024", true, "[tarih]"},
        {"3 mart 2024", true, "[tarih]"},
        {"3 MART 2024", true, "[tarih]"},
        {"12 NİSAN 2023", true, "[tarih]"},  // dotted capital İ
        {"12 NISAN 2023", true, "[tarih]"},  // plain capital I
        {"1 Şubat", true, "[tarih]"},
        {"Ağustos 2021 raporu", true, "[tarih] raporu"},
        {"5.Oca.24 kontrol", true, "[tarih] kontrol"},
        {"Martin 2024", true, "Martin 2024"},  // a name that starts like a month is not a date
        {"12mart", true, "12mart"},            // no boundary between a digit and the month
        {"Marta", true, "Marta"},
    });
}

TEST(MaskText, IdentityNumbersAndDigitRuns) {
    expect_masks({
        {"TC 10000000146", true, "TC [TC]"},
        {"TC 10000000147", true, "TC [sayı:11]"},  // checksum fails
        {"01234567890", true, "[sayı:11]"},        // never [TC] with a leading zero
        {"Oda 12345", true, "Oda 12345"},
        {"Dosya 123456", true, "Dosya [sayı:6]"},
        {"Tel 1.234.567", true, "Tel [sayı:7]"},
        {"100 000 001 46", true, "[TC]"},  // separators are not digits
        {"Kat 3, oda 12", true, "Kat 3, oda 12"},
        // Digits of other scripts count and carry their values: an identity number written in Arabic-Indic
        // digits is as private as one in ASCII digits.
        {"\u0661\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0661\u0664\u0666", true, "[TC]"},
        {"\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", true, "[sayı:7]"},
        {"\uFF11\uFF12\uFF13", true, "\uFF11\uFF12\uFF13"},
    });
}

TEST(MaskText, WhitespaceAndLength) {
    const std::string eighty(80, 'a');
    expect_masks({
        {"", true, ""},
        {"Ad\tSoyad\r\nHasta", true, "Ad Soyad Hasta"},
        {"Ad\u00A0Soyad", true, "Ad Soyad"},
        {"Ad\u200BSoyad\uFEFF", true, "Ad Soyad "},
        {"Ad\u2003 Soyad", true, "Ad  Soyad"},  // runs of ordinary spaces stay as they are
        {eighty, true, eighty},
        {eighty + "b", true, eighty + "…"},
        {std::string(79, 'x') + "çğ", true, std::string(79, 'x') + "ç…"},  // characters, not bytes
    });
}

TEST(MaskText, IllFormedBytesAreReadAsReplacementCharacters) {
    EXPECT_EQ(mask_text("Ad\xff 1234567", true), "Ad\uFFFD [sayı:7]");
}

TEST(MaskText, ChangesText) {
    EXPECT_FALSE(mask_changes_text("Hasta Kabul"));
    EXPECT_FALSE(mask_changes_text("Ad\tSoyad"));  // collapsing alone is no change
    EXPECT_TRUE(mask_changes_text("Rapor 2024-01-05"));
    EXPECT_TRUE(mask_changes_text("Protokol 1234567"));
}

TEST(TruncateChars, Limits) {
    EXPECT_EQ(truncate_chars("abc", 3), "abc");
    EXPECT_EQ(truncate_chars("abcd", 3), "abc…");
    EXPECT_EQ(truncate_chars("şşşş", 2), "şş…");
    EXPECT_EQ(truncate_chars("", 0), "");
    EXPECT_EQ(truncate_chars("a", 0), "…");
}

ElementProps element(std::string control_type, std::string class_name, std::string name, std::string value = "") {
    ElementProps e;
    e.control_type = std::move(control_type);
    e.class_name = std::move(class_name);
    e.name = std::move(name);
    e.value = std::move(value);
    return e;
}

TEST(ShapeValue, ValueControls) {
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {" 72 kg ", "[sayı+birim:kg]"},
        {"%40", "[sayı+birim:%]"},
        {"40 %", "[sayı+birim:%]"},
        {"120 mmHg", "[sayı+birim:mmHg]"},
        {"-12,5", "[sayı]"},
        {"+3.000,25", "[sayı]"},
        {"5 tablet", "[metin, 8 kr]"},  // the word is no unit: the length of the whole text
        {"12 KG", "[metin, 5 kr]"},     // units compare exactly
        {"15.03.2024 14:30", "[tarih]"},
        {"15.03.2024 14:30:05 09:00", "[tarih]"},
        {"15.03.2024", "[tarih]"},
        {"15.03.2024 kontrol", "[metin, 18 kr]"},
        {"  \t ", "[boş]"},
        {"Ayşe Yılmaz", "[metin, 11 kr]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape_value(element("Edit", "TEdit", "ad", c.value), false), c.expected) << c.value;
}

TEST(ShapeValue, WhichElementsAreValueControls) {
    // A plain button shows its name's plain shape.
    EXPECT_EQ(shape_value(element("Button", "TButton", "Kaydet 2"), false), "[metin, 8 kr, 1 sayı]");
    // In a grid every cell but a header is data.
    EXPECT_EQ(shape_value(element("Text", "Static", "72 kg"), true), "[sayı+birim:kg]");
    EXPECT_EQ(shape_value(element("HeaderItem", "Static", "72 kg"), true), "[metin, 5 kr, 1 sayı]");
    // Class fragments are matched after Turkish folding.
    EXPECT_EQ(shape_value(element("Pane", "TcxGRIDSite", "72 kg"), false), "[sayı+birim:kg]");
    EXPECT_EQ(shape_value(element("Pane", "TLABEL", "72 kg"), false), "[sayı+birim:kg]");
    EXPECT_EQ(shape_value(element("Spinner", "", "3"), false), "[sayı]");
    // An Edit without a value falls back to its name.
    EXPECT_EQ(shape_value(element("Edit", "", "12 mg"), false), "[sayı+birim:mg]");
    EXPECT_EQ(shape_value(element("Edit", "", "12 mg", "7 ml"), false), "[sayı+birim:ml]");
}

TEST(PlainTextShape, CountsCharactersAndDigitRuns) {
    EXPECT_EQ(plain_text_shape("Oda 12, yatak 3"), "[metin, 15 kr, 2 sayı]");
    EXPECT_EQ(plain_text_shape(""), "[metin, 0 kr, 0 sayı]");
    EXPECT_EQ(plain_text_shape("Çağrı"), "[metin, 5 kr, 0 sayı]");
    EXPECT_EQ(plain_text_shape("\u0661\u0662a3"), "[metin, 4 kr, 2 sayı]");
}

TEST(FilterTables, MonthsUnitsAndTokens) {
    EXPECT_EQ(month_names().size(), 32u);
    EXPECT_EQ(unit_words().size(), 16u);
    for (const char* token : {"[tarih]", "[TC]", "[TC?]", "[sayı:12]", "[BÜYÜK HARF: 3 kelime]"})
        EXPECT_TRUE(*mask_token_regex().is_match(token)) << token;
    EXPECT_FALSE(*mask_token_regex().is_match("[sayı]"));
}

}  // namespace
}  // namespace helvo::agent
