// The Turkish dictionary the export asks once per export (services/word_dictionary.h): its first question, which
// loads hunspell-tr, and a loaded dictionary reading as many words as a ward's export asks (about 250 a patient:
// the name words, their slips of dictation, halves, joins and forms; mostly no words, some words of the language).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "services/word_dictionary.h"

namespace {

using helvo::services::WordDictionary;

// Words like an export's questions: entries of the dictionary with a letter dropped, doubled or swapped (seldom
// words), every fourth one as it stands.
std::vector<std::string> questions(std::size_t count) {
    std::ifstream in(WordDictionary::debian_turkish().dic);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> out;
    for (std::size_t n = 0; out.size() < count && std::getline(in, line); ++n) {
        if (n % 7 != 0) continue;
        std::string word = line.substr(0, line.find('/'));
        if (word.size() < 5) continue;
        switch (out.size() % 4) {
            case 0: break;
            case 1: word.erase(2, 1); break;
            case 2: word.insert(3, 1, word[3]); break;
            case 3: std::swap(word[1], word[2]); break;
        }
        out.push_back(word);
    }
    return out;
}

void BM_Dictionary_FirstQuestion(benchmark::State& state) {
    const std::vector<std::string> word = {"sevgisiyle"};
    for (auto _ : state) {
        WordDictionary dictionary(WordDictionary::debian_turkish());
        benchmark::DoNotOptimize(dictionary.read(word));
    }
}
BENCHMARK(BM_Dictionary_FirstQuestion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Dictionary_WardQuestions(benchmark::State& state) {
    WordDictionary dictionary(WordDictionary::debian_turkish());
    const auto words = questions(static_cast<std::size_t>(state.range(0)));
    (void)dictionary.read(words);
    std::size_t known = 0;
    for (auto _ : state) {
        auto readings = dictionary.read(words);
        known = 0;
        for (const auto& r : *readings) known += r.known ? 1 : 0;
        benchmark::DoNotOptimize(known);
    }
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["known"] = static_cast<double>(known);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
// a patient's questions, a ward of 44 and of 150
BENCHMARK(BM_Dictionary_WardQuestions)->Arg(250)->Arg(11'000)->Arg(37'500)->Unit(benchmark::kMillisecond);

}  // namespace
