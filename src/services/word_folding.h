#pragma once
// How the export reads a word's letters whatever alphabet or disguise they are written in, on ICU's Unicode data (the
// folds by look of common/unicode_fold_icu, with ICU's romanisations, bidirectional layout and CLDR month names), so
// that a name written in another script, in look-alike letters or with invisible characters inside is still found:
// - a default-ignorable code point (joiners, soft hyphens, Hangul fillers, bidirectional controls …) reads as nothing;
// - text under a bidirectional override, embedding or isolate reads in the order it shows;
// - a Latin letter reads as its plain ASCII letters (NFKC, then ICU's Latin-ASCII: "ß" ss, "ø" o, small capitals,
//   full-width and mathematical letters as the letters they are); a letter ICU has no ASCII for but looks like one
//   reads as that (its confusable skeleton: the IPA "ɑ" a);
// - a word that is a Latin word in disguise (Latin letters mixed with another script's, or made only of letters that
//   look like Latin ones: a Cyrillic "о" in "Kоrkmaz", Cherokee or Lisu capitals) reads each letter as the Latin
//   letter it looks like (Unicode's confusables, ICU's spoof checker); one wholly in another script also has its
//   transliteration as another reading ("ТОКАРЕВА");
// - any other word of another script reads transliterated as a whole (ICU's Any-Latin; Latin-ASCII), and also as the
//   romanisations of the languages written in that script spell it (ICU's BGN/PCGN rules: Ukrainian "Григорій" as
//   "hryhoriy", Russian "Алексей" as "aleksey"), since a record in Turkish writes a name as those do.
// Two rules ICU lacks stay here, each where it is applied: the letters of the Uyghur alphabet that Any-Latin leaves as
// they are, and the Azerbaijani schwa, which Turkish writes as e. The Arabic letters of long vowels (و, ي) and the
// closing ة, which ICU reads as consonants, also read as the vowels a Turkish record writes (another reading).
//
// A reading is in lower-case ASCII letters (an apostrophe or hyphen stays where a letter is one: "ʼ").
//
// Threading: any thread; one lock around ICU's transliterators (they keep state while they work). The month words
// are read once, on first use (every locale ICU has: about a fifth of a second).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services {

struct FoldedPiece {
    // how many code points of the word the piece stands for
    std::size_t length = 0;
    std::string reading;
};

struct FoldedWord {
    // the word as read, piece by piece: one per code point where each letter is read on its own, one for the
    // whole word where it is transliterated as a whole
    std::vector<FoldedPiece> pieces;
    // read from a script other than Latin, or turned by a bidirectional override: no word of the Turkish language
    bool other_script = false;
    // its other readings as a whole (the romanisations of the languages of its script), without the pieces' own
    std::vector<std::string> readings;
};

// The words of dates of every language ICU has (CLDR), folded as `fold` reads a word.
struct CalendarWords {
    // a month's name or abbreviation (a phrase of words apart by one space where a language names it so) → the
    // months it names (one word may name two: "listopad" is October in Croatian and November in Polish)
    std::map<std::string, std::vector<int>> months;
    // the words written with a year ("yil" of "1958-yil 12-mart", "g" of "1958 g.")
    std::vector<std::string> year_words;
};

class WordFolding {
public:
    WordFolding();
    ~WordFolding();
    WordFolding(const WordFolding&) = delete;
    WordFolding& operator=(const WordFolding&) = delete;

    // One word (UTF-8; ill-formed bytes read as U+FFFD). A text under a bidirectional control may hold white space:
    // it is read in the order it shows, its words apart by one space.
    FoldedWord fold(std::string_view word);

    const CalendarWords& calendar();

private:
    struct Icu;
    std::mutex mutex_;
    std::unique_ptr<Icu> icu_;
    std::unique_ptr<CalendarWords> calendar_;
};

}  // namespace helvo::services
