#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state.h"
#include "call_helper.h"
#include "commands/dictionary.h"
#include "services/word_dictionary.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using helvo::services::WordDictionary;
using helvo::services::WordReading;
using helvo::testing::call_command;
using helvo::testing::TempDir;

namespace {

// Words whose readings the export leans on: name words that are words ("sevgi", "tekin", "kaya"), names that are
// none ("berfin", "kılıçarslan"), names the dictionary reads only as another word inflected ("yılmaz", "selin"),
// roots it gives no analysis of ("nur", "hayat"), a proper name in capitals, forms of a slip ("oran" for Orhan),
// joins ("kanser", "çanak"), months and weekdays, and words of clinical text.
const std::vector<std::string> kTable = {
    "sevgi", "sevgisiyle", "tekin",    "kaya",      "berfin",   "Berfin", "kılıçarslan", "Kılıçarslan", "yılmaz",
    "selin", "güler",      "nur",      "hayat",     "can",      "oran",   "orhan",       "kanser",      "çanak",
    "canak", "kasım",      "nisan",    "pazartesi", "cuma",     "aram",   "dilan",       "xelil",       "welat",
    "tablo", "değil",      "beslendi", "annesinin", "hepgüler", "hep",    "güleri",      "kısık",       "yakın",
    "temel", "dursun",     "müller",   "NUR",       "ışık",     "ISIK",   "şeker",       "seker"};

// Every 1,800th entry of the dictionary as it stores it, with a suffix too: words nobody here chose.
std::vector<std::string> sampled_words() {
    std::ifstream in(WordDictionary::debian_turkish().dic);
    std::vector<std::string> out;
    std::string line;
    std::getline(in, line);  // the entry count
    for (int n = 0; std::getline(in, line); ++n) {
        const std::string word = line.substr(0, line.find('/'));
        // letters only: the command reads a hyphen, an apostrophe or a digit as the end of a word
        const bool letters = std::all_of(word.begin(), word.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        if (!letters || n % 1800 != 0) continue;
        out.push_back(word);
        out.push_back(word + "ler");
        out.push_back(word + "ın");
    }
    return out;
}

// Runs Debian's hunspell command over the words (one a line) with `option`, answering its output.
std::string hunspell_command(const std::vector<std::string>& words, const std::string& option, const TempDir& dir) {
    const fs::path input = dir / "words.txt";
    {
        std::ofstream out(input);
        for (const auto& w : words) out << w << '\n';
    }
    const fs::path output = dir / "out.txt";
    const std::string command =
        "hunspell -d tr_TR " + option + " < '" + input.string() + "' > '" + output.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(output);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output's blocks, one per word (the lines up to a blank line).
std::vector<std::vector<std::string>> blocks(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> block;
    while (std::getline(in, line)) {
        if (line.empty()) {
            out.push_back(block);
            block.clear();
        } else {
            block.push_back(line);
        }
    }
    return out;
}

// The readings the command gives: the words it knows from "-G" (it prints each word it accepts), the stems from
// stem mode ("word stem", a block per word).
std::vector<WordReading> command_readings(const std::vector<std::string>& words, const TempDir& dir) {
    std::set<std::string> accepted;
    std::istringstream good(hunspell_command(words, "-G", dir));
    for (std::string line; std::getline(good, line);) accepted.insert(line);
    const auto stemmed = blocks(hunspell_command(words, "-s", dir));
    std::vector<WordReading> out;
    if (stemmed.size() != words.size()) return out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        WordReading r;
        r.known = accepted.contains(words[i]);
        if (r.known) {
            for (const auto& line : stemmed[i]) {
                const auto space = line.find(' ');
                if (space != std::string::npos) r.stems.push_back(line.substr(space + 1));
            }
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace

// The program's readings are the dictionary's: Debian's own hunspell command, over the same files, reads every word
// of the table and of a sample of the dictionary the same (the page's tests ask that command).
TEST(WordDictionary, ReadsEveryWordAsDebiansHunspellCommandDoes) {
    // (scripts/setup installs the command with the dictionary and libhunspell-dev, without which the program does not
    // build: absent, it is a broken setup, not a machine this test may pass over)
    ASSERT_EQ(std::system("command -v hunspell >/dev/null 2>&1"), 0)
        << "Debian's hunspell command is absent: run scripts/setup";
    std::vector<std::string> words = kTable;
    for (auto& w : sampled_words()) words.push_back(w);
    TempDir dir;
    const auto expected = command_readings(words, dir);
    ASSERT_EQ(expected.size(), words.size());
    WordDictionary dictionary(WordDictionary::debian_turkish());
    const auto got = dictionary.read(words);
    ASSERT_TRUE(got.has_value()) << got.error();
    ASSERT_EQ(got->size(), words.size());
    std::size_t known = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ((*got)[i].known, expected[i].known) << words[i];
        EXPECT_EQ(std::set<std::string>((*got)[i].stems.begin(), (*got)[i].stems.end()),
                  std::set<std::string>(expected[i].stems.begin(), expected[i].stems.end()))
            << words[i];
        known += (*got)[i].known ? 1 : 0;
    }
    // both kinds are there (a suffix of the wrong harmony makes no word)
    EXPECT_GT(known, words.size() / 3);
    EXPECT_LT(known, words.size());
}

// What the export decides on, as the dictionary has it.
TEST(WordDictionary, KnowsWordsNotNamesAndReadsInflections) {
    WordDictionary dictionary(WordDictionary::debian_turkish());
    const std::vector<std::string> words = {"sevgisiyle", "tekin", "berfin", "Berfin", "yılmaz", "nur", "kanser"};
    const auto got = dictionary.read(words);
    ASSERT_TRUE(got.has_value()) << got.error();
    const std::vector<std::vector<std::string>> stems = {{"sevgi"}, {"tekin"}, {}, {"Berfin"}, {"yılma"}, {}, {}};
    const std::vector<bool> known = {true, true, false, true, true, true, true};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ((*got)[i].known, known[i]) << words[i];
        if (words[i] != "kanser") {
            EXPECT_EQ((*got)[i].stems, stems[i]) << words[i];
        }
    }
}

TEST(WordDictionary, WordsItCannotBeGivenAreUnknown) {
    WordDictionary dictionary(WordDictionary::debian_turkish());
    const std::vector<std::string> words = {
        "", std::string(101, 'a'), "sev\xffgi", std::string("sev\0gi", 6), "sev\ngi", "sevgi"};
    const auto got = dictionary.read(words);
    ASSERT_TRUE(got.has_value()) << got.error();
    for (std::size_t i = 0; i + 1 < words.size(); ++i) EXPECT_FALSE((*got)[i].known) << i;
    EXPECT_TRUE(got->back().known);
}

TEST(WordDictionary, MissingFilesAreSaidEachTimeUntilTheyAreThere) {
    TempDir dir;
    const WordDictionary::Files files{(dir / "tr_TR.aff").string(), (dir / "tr_TR.dic").string()};
    WordDictionary dictionary(files);
    const std::vector<std::string> words = {"sevgi"};
    auto got = dictionary.read(words);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "Türkçe sözlük bulunamadı: " + files.dic);
    // the files put in place later are read then
    fs::copy_file(WordDictionary::debian_turkish().aff, files.aff);
    EXPECT_FALSE(dictionary.read(words).has_value());
    fs::copy_file(WordDictionary::debian_turkish().dic, files.dic);
    got = dictionary.read(words);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_TRUE((*got)[0].known);
}

// Several windows may ask at once: one lock, the same answers.
TEST(WordDictionary, AnswersAlikeFromSeveralThreadsAtOnce) {
    WordDictionary dictionary(WordDictionary::debian_turkish());
    const std::vector<std::string> words = {"sevgisiyle", "berfin", "kaya", "annesinin", "oran"};
    std::vector<std::future<std::vector<WordReading>>> asks;
    for (int t = 0; t < 4; ++t) {
        asks.push_back(std::async(std::launch::async, [&] {
            std::vector<WordReading> last;
            for (int n = 0; n < 50; ++n) last = dictionary.read(words).value();
            return last;
        }));
    }
    const auto first = asks[0].get();
    for (std::size_t t = 1; t < asks.size(); ++t) {
        const auto other = asks[t].get();
        ASSERT_EQ(other.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(other[i].known, first[i].known);
            EXPECT_EQ(other[i].stems, first[i].stems);
        }
    }
}

TEST(DictionaryWordsCommand, AnswersTheKnownWordsWithTheirStems) {
    auto state = std::make_shared<helvo::AppState>();
    state->dictionary = std::make_shared<WordDictionary>(WordDictionary::debian_turkish());
    auto a = call_command("dictionary_words", {{"words", {"sevgisiyle", "berfin", "nur", "sevgisiyle"}}}, state);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(nlohmann::json::parse(a.json), nlohmann::json::parse(R"({"nur":[],"sevgisiyle":["sevgi"]})"));
    a = call_command("dictionary_words", {{"words", nlohmann::json::array()}}, state);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "{}");
}

TEST(DictionaryWordsCommand, Refusals) {
    auto state = std::make_shared<helvo::AppState>();
    // a program built without the dictionary
    auto a = call_command("dictionary_words", {{"words", {"sevgi"}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Türkçe sözlük bu programda yok.");
    // its files missing
    TempDir dir;
    state->dictionary =
        std::make_shared<WordDictionary>(WordDictionary::Files{(dir / "x.aff").string(), (dir / "x.dic").string()});
    a = call_command("dictionary_words", {{"words", {"sevgi"}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Türkçe sözlük bulunamadı: " + (dir / "x.dic").string());
    // more words than one question may hold; not a list of texts
    state->dictionary = std::make_shared<WordDictionary>(WordDictionary::debian_turkish());
    a = call_command("dictionary_words",
                     {{"words", std::vector<std::string>(helvo::commands::kDictionaryWordLimit + 1, "a")}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Sözlüğe bir seferde en çok 250000 sözcük sorulabilir.");
    // a word longer than the dictionary reads, or more words in all than a question may hold
    a = call_command("dictionary_words", {{"words", {"sevgi", std::string(101, 'a')}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Sözlüğe en çok 100 baytlık sözcükler sorulabilir.");
    a = call_command("dictionary_words", {{"words", std::vector<std::string>(90'000, std::string(100, 'a'))}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Sözlüğe bir seferde en çok 8 MB sorulabilir.");
    a = call_command("dictionary_words", {{"words", {"a", 1}}}, state);
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.message().find("invalid args `words` for command `dictionary_words`"), std::string::npos) << a.json;
}
