#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_fold.h"

namespace {

TEST(TextFold, AllFourTurkishILettersFoldAlike) {
    struct Case {
        std::string text;
        std::string folded;
    };
    const std::vector<Case> cases = {
        {"İSTANBUL", "istanbul"},
        {"ISTANBUL", "istanbul"},
        {"ıstanbul", "istanbul"},
        {"istanbul", "istanbul"},
        {"IĞDIR", "iğdir"},
        {"ÇÖZÜM", "çözüm"},
        {"I\xCC\x87", "i"},    // decomposed İ
        {"i\xCC\x87x", "ix"},  // the dot goes wherever it stands
        {"ΚΑΛΟΣ", "καλος"},    // final sigma of the default mapping
        {"DataGrid", "datagrid"},
        {"AZaz09 _-[]@`{~", "azaz09 _-[]@`{~"},  // only A to Z change in ASCII
        {"TEditI\xC4\xB0", "teditii"},           // ASCII then a Turkish capital
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(helvo::fold_turkish(c.text), c.folded) << c.text;
}

TEST(TextFold, ContainsAnyFoldedMatchesFoldedTextAgainstUnfoldedFragments) {
    EXPECT_TRUE(helvo::contains_any_folded("WindowsForms10.DataGRID.app", {"list", "grid"}));
    EXPECT_FALSE(helvo::contains_any_folded("DataGrid", {"Grid"}));  // fragments are not folded
    EXPECT_TRUE(helvo::contains_any_folded("HASTA İŞLEMLERİ", {"işlem"}));
    EXPECT_FALSE(helvo::contains_any_folded("Hasta", {}));
    EXPECT_TRUE(helvo::contains_any_folded("x", {""}));
    EXPECT_FALSE(helvo::contains_any_folded("", {""}));

    const std::vector<std::string> owned = {"kaydet", "onay"};
    EXPECT_TRUE(helvo::contains_any_folded("ONAYLA", owned));
    EXPECT_FALSE(helvo::contains_any_folded("İptal", owned));
}

}  // namespace
