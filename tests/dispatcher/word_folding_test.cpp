#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state.h"
#include "call_helper.h"
#include "commands/dictionary.h"
#include "services/word_folding.h"

using helvo::services::FoldedWord;
using helvo::services::WordFolding;
using helvo::testing::call_command;

namespace {

std::string joined(const FoldedWord& w) {
    std::string out;
    for (const auto& piece : w.pieces) out += piece.reading;
    return out;
}

bool holds(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

struct Case {
    const char* word;
    const char* reads;  // the pieces' reading
    bool other_script;
    const char* also = "";  // one of its other readings, when it has to have it
};

}  // namespace

// How a word reads, whatever it is written in: plain Latin letters of other languages, letters nobody sees, look-alike
// letters of other scripts (mixed into a Latin word, or a whole word of them), whole words of other scripts with the
// romanisations a Turkish record spells them in, text turned by a right-to-left override, and the two rules ICU lacks.
TEST(WordFolding, ReadsEveryScriptAndDisguise) {
    const Case cases[] = {
        {"Müller", "muller", false},
        {"Strauß", "strauss", false},
        {"Øzil", "ozil", false},
        {"Zeh\u00adra", "zehra", false},                                         // soft hyphen
        {"Zeh\u3164ra", "zehra", false},                                         // Hangul filler
        {"Ze\u200dh\u200bra", "zehra", false},                                   // joiner, zero-width space
        {"K\u043erkmaz", "korkmaz", false},                                      // a Cyrillic o inside
        {"\u0399\u015f\u0131k\u00e7\u0131", "isikci", false},                    // a Greek capital iota for the I
        {"\u0251li", "ali", false},                                              // IPA alpha
        {"\u1d22\u1d07\u028f\u0274\u1d07\u1d18", "zeynep", false},               // small capitals
        {"\u13bb\u13aa\u13de\u13a5\u13b7", "halim", false},                      // Cherokee capitals that look Latin
        {"\ua4d0\ua4f0\ua4e0", "ben", false},                                    // Lisu
        {"\U0001d419\U0001d41e\U0001d421\U0001d42b\U0001d41a", "zehra", false},  // mathematical bold
        {"\uff3a\uff45\uff48\uff52\uff41", "zehra", false},                      // full-width
        {"M\u0259mm\u0259dova", "memmedova", false},                             // the Azerbaijani schwa
        {"Korkmaz\u02bcin", "korkmaz'in", false},                                // a modifier letter apostrophe
        {"\u0661\u0669\u0665\u0667", "1957", false},                             // Eastern Arabic digits
        {"\u202ezamkrok\u202c", "korkmaz", true},                                // turned by a right-to-left override
        {"Смирнова", "smirnova", true},
        {"Григорій", "grigorij", true, "hryhoriy"},  // Ukrainian: г as h
        {"Алексей", "aleksej", true, "aleksey"},
        {"ТОКАРЕВА", "tokapeba", false, "tokareva"},  // capitals that all look Latin: both
        {"Ελένη", "elene", true, "eleni"},
        {"Մկրտչյան", "mkrtcyan", true, "mkrtchyan"},
        {"მარიამ", "mariam", true},
        {"يوسف", "ywsf", true, "yusf"},     // a long vowel's letter
        {"فاطمة", "fatmt", true, "fatma"},  // the closing ة
        {"ئەخمەت", "ekhmet", true},         // Uyghur letters ICU leaves as they are
        {"گۈلنار", "gulnar", true},
    };
    WordFolding folding;
    for (const Case& c : cases) {
        const FoldedWord w = folding.fold(c.word);
        EXPECT_EQ(joined(w), c.reads) << c.word;
        EXPECT_EQ(w.other_script, c.other_script) << c.word;
        if (*c.also) EXPECT_TRUE(holds(w.readings, c.also)) << c.word << " lacks " << c.also;
        for (const auto& r : w.readings)
            EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](char x) { return x >= 'a' && x <= 'z'; }))
                << c.word << ": " << r;
    }
}

// A letter read on its own is a piece of its own, so that a place found in the reading is a place in the word; a
// word read as a whole is one piece.
TEST(WordFolding, PiecesStandForTheWordsCodePoints) {
    WordFolding folding;
    const FoldedWord mixed = folding.fold("Ze\u200bhra");
    ASSERT_EQ(mixed.pieces.size(), 6u);
    EXPECT_EQ(mixed.pieces[2].reading, "");
    const FoldedWord strasse = folding.fold("Straße");
    ASSERT_EQ(strasse.pieces.size(), 6u);
    EXPECT_EQ(strasse.pieces[4].reading, "ss");
    const FoldedWord whole = folding.fold("Смир\u200bнова");
    ASSERT_EQ(whole.pieces.size(), 1u);
    EXPECT_EQ(whole.pieces[0].length, 9u);
    EXPECT_EQ(whole.pieces[0].reading, "smirnova");
    // several words laid out by a control: as they show, one space apart
    const FoldedWord turned = folding.fold("\u202epenyeZ zamkroK\u202c");
    ASSERT_EQ(turned.pieces.size(), 1u);
    EXPECT_EQ(turned.pieces[0].reading, "korkmaz zeynep");
}

// The month words of the languages a Turkish hospital's patients write dates in, in every case a text writes them,
// and the word written with a year of the Central Asian order.
TEST(WordFolding, ReadsTheMonthsOfEveryLanguage) {
    WordFolding folding;
    const auto& calendar = folding.calendar();
    const auto months = [&](const std::string& word) {
        auto it = calendar.months.find(joined(folding.fold(word)));
        return it == calendar.months.end() ? std::vector<int>{} : it->second;
    };
    for (const char* march : {"березня", "Березень", "март", "МАРТ", "mart", "Maarso", "մարտի", "Mart", "adar", "März",
                              "mars", "marta", "marzo"})
        EXPECT_EQ(months(march), std::vector<int>{3}) << march;
    EXPECT_EQ(months("ocak"), std::vector<int>{1});
    EXPECT_EQ(months("September"), std::vector<int>{9});
    EXPECT_EQ(calendar.months.at("bisha saddexaad"), std::vector<int>{3});
    EXPECT_EQ(months("listopad"), (std::vector<int>{10, 11}));
    // no number or dotted form is a month word
    for (const auto& [word, _] : calendar.months)
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ' '; }))
            << word;
    EXPECT_TRUE(holds(calendar.year_words, "yil"));
    EXPECT_TRUE(holds(calendar.year_words, "g"));
}

TEST(FoldWordsCommand, AnswersEachWordOnceAndRefusesPastTheLimits) {
    auto state = std::make_shared<helvo::AppState>();
    auto a = call_command("fold_words", {{"words", {"Zehra"}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Yazı çevirisi bu programda yok.");
    state->folding = std::make_shared<WordFolding>();
    a = call_command("fold_words", {{"words", {"Смирнова", "Zeh\u200bra", "Смирнова"}}}, state);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(nlohmann::json::parse(a.json), nlohmann::json::parse(R"({
        "Zeh\u200bra": {"otherScript": false, "readings": [],
                        "pieces": [[1, "z"], [1, "e"], [1, "h"], [1, ""], [1, "r"], [1, "a"]]},
        "Смирнова": {"otherScript": true, "readings": ["smyrnova"], "pieces": [[8, "smirnova"]]}})"));
    a = call_command("fold_words", {{"words", {std::string(helvo::commands::kFoldWordBytes + 1, 'a')}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Yazı çevirisine en çok 1024 baytlık sözcükler sorulabilir.");
    a = call_command("calendar_words", nlohmann::json::object(), state);
    ASSERT_TRUE(a.ok);
    const auto calendar = nlohmann::json::parse(a.json);
    EXPECT_EQ(calendar["months"]["mart"], nlohmann::json::array({3}));
    EXPECT_TRUE(calendar["yearWords"].is_array());
}
