#pragma once
// The dictionary of the Turkish language the export asks which words are words: Debian's hunspell-tr (tr_TR.aff and
// tr_TR.dic under /usr/share/hunspell, installed by scripts/setup) read through libhunspell. A patient's name word
// that the dictionary does not know is a name wherever it stands; one it knows ("Sevgi", "Tekin") is a name only
// where the text marks it as one, so the page asks once per export about the name words and the forms it reads
// them in.
//
// Each answer says whether the dictionary accepts the word as written (case as given: "berfin" is no word, "Berfin"
// is a proper name it knows) and the stems it reads the word as ("sevgisiyle" → "sevgi"; "yılmaz" → "yılma", the
// negative aorist of "yılmak"). A root the library gives no analysis of has no stems.
//
// Loaded on first use (about a quarter of a second) and kept for the life of the program. A word longer than the
// dictionary reads (100 bytes) or not valid UTF-8 is answered unknown without asking.
// Threading: one lock around the dictionary (libhunspell is not safe across threads); any thread may ask. The
// first ask waits for the load.
// Failure: dictionary files missing or unreadable → "Türkçe sözlük bulunamadı: <dic path>"; every later ask tries
// the files again.

#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class Hunspell;

namespace helvo::services {

struct WordReading {
    bool known = false;
    std::vector<std::string> stems;
};

class WordDictionary {
public:
    struct Files {
        std::string aff;
        std::string dic;
    };

    // The Turkish dictionary where Debian's hunspell-tr installs it.
    static Files debian_turkish();

    explicit WordDictionary(Files files);
    ~WordDictionary();
    WordDictionary(const WordDictionary&) = delete;
    WordDictionary& operator=(const WordDictionary&) = delete;

    // One reading per word, in the order asked.
    std::expected<std::vector<WordReading>, std::string> read(std::span<const std::string> words);

private:
    std::expected<void, std::string> load_locked();

    Files files_;
    std::mutex mutex_;
    std::unique_ptr<Hunspell> hunspell_;
};

}  // namespace helvo::services
