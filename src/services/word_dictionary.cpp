#include "services/word_dictionary.h"

#include <fstream>

#include <hunspell.hxx>

#include "common/utf8.h"

namespace helvo::services {

namespace {

// libhunspell reads no word longer than this many bytes.
constexpr std::size_t kLongestWord = 100;

// A word the library can be given: not empty, not too long, valid UTF-8 without control characters.
bool askable(const std::string& word) {
    if (word.empty() || word.size() > kLongestWord || !utf8::is_valid(word)) return false;
    for (const char c : word) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}  // namespace

WordDictionary::Files WordDictionary::debian_turkish() {
    return {"/usr/share/hunspell/tr_TR.aff", "/usr/share/hunspell/tr_TR.dic"};
}

WordDictionary::WordDictionary(Files files) : files_(std::move(files)) {}

WordDictionary::~WordDictionary() = default;

std::expected<void, std::string> WordDictionary::load_locked() {
    if (hunspell_) return {};
    // libhunspell takes missing files for an empty dictionary, which would call every word unknown: look first
    if (!readable(files_.aff) || !readable(files_.dic))
        return std::unexpected("Türkçe sözlük bulunamadı: " + files_.dic);
    hunspell_ = std::make_unique<Hunspell>(files_.aff.c_str(), files_.dic.c_str());
    return {};
}

std::expected<std::vector<WordReading>, std::string> WordDictionary::read(std::span<const std::string> words) {
    std::lock_guard lock(mutex_);
    if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
    std::vector<WordReading> out;
    out.reserve(words.size());
    for (const std::string& word : words) {
        WordReading reading;
        if (askable(word) && hunspell_->spell(word)) {
            reading.known = true;
            reading.stems = hunspell_->stem(word);
        }
        out.push_back(std::move(reading));
    }
    return out;
}

}  // namespace helvo::services
