#include "services/word_folding.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/translit.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "common/unicode_fold_icu.h"
#include "common/utf8.h"

namespace helvo::services {

namespace {

using icu::UnicodeString;

void throw_if_failed(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + what + ": " + u_errorName(status));
}

std::string utf8_of(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

UnicodeString unicode_of(std::u32string_view cps) {
    UnicodeString out;
    for (const char32_t cp : cps) out.append(static_cast<UChar32>(cp));
    return out;
}

bool is_mark(char32_t cp) {
    const int8_t type = u_charType(static_cast<UChar32>(cp));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool is_letter(char32_t cp) { return u_isalpha(static_cast<UChar32>(cp)) != 0; }

bool is_ignorable(char32_t cp) { return unicode::is_default_ignorable(cp); }

// Controls that change the order text shows in: embeddings, overrides and isolates with their ends.
bool is_bidi_control(char32_t cp) { return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069); }

UScriptCode script_of(char32_t cp) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(cp), &status);
    return U_FAILURE(status) ? USCRIPT_UNKNOWN : script;
}

bool is_neutral(UScriptCode script) {
    return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}

// Lower-case ASCII letters and digits, with an apostrophe or hyphen where a letter is one.
bool is_plain_reading(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' || c == '-';
    });
}

bool is_ascii_letters(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string lower(UnicodeString s) {
    s.toLower(icu::Locale::getRoot());
    return utf8_of(s);
}

std::string lower(std::string_view s) {
    return lower(UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))));
}

std::string utf8_of(char32_t cp) {
    std::string out;
    utf8::append(out, cp);
    return out;
}

// The letters of a transliteration, in lower case: the marks a romanisation writes beside them (the prime of a soft
// sign, an apostrophe of separation) are no letters of the name.
std::string letters_of(UnicodeString s) {
    s.toLower(icu::Locale::getRoot());
    std::u32string kept;
    for (const char32_t cp : utf8::to_code_points(utf8_of(s))) {
        if (is_letter(cp)) kept.push_back(cp);
    }
    return utf8::from_code_points(kept);
}

// Letters of the Uyghur alphabet (in Arabic letters) that ICU's Any-Latin leaves as they are, as Uyghur's Latin
// alphabet writes them (ë, ü, ö in Turkish's plain letters).
char const* uyghur_letter(char32_t cp) {
    switch (cp) {
        case 0x06D5: return "e";   // ە
        case 0x06D0: return "e";   // ې
        case 0x06C7: return "u";   // ۇ
        case 0x06C8: return "u";   // ۈ
        case 0x06C6: return "o";   // ۆ
        case 0x06BE: return "h";   // ھ
        case 0x06AD: return "ng";  // ڭ
        case 0x06CB: return "v";   // ۋ
        default: return nullptr;
    }
}

// In a Uyghur word, ئ only carries the vowel after it and ى is the vowel i.
constexpr char32_t kHamzaSeat = 0x0626;
constexpr char32_t kAlefMaksura = 0x0649;

bool is_arabic_vowel_letter(char32_t cp) {
    return cp == 0x0627 || cp == 0x0648 || cp == 0x0649 || cp == 0x0622 || cp == 0x0623 || cp == 0x0625;
}

}  // namespace

struct WordFolding::Icu {
    // a script → the romanisations of the languages written in it
    std::map<UScriptCode, std::vector<std::unique_ptr<icu::Transliterator>>> romanisations;

    Icu() {
        const std::pair<UScriptCode, std::vector<const char*>> rules[] = {
            {USCRIPT_CYRILLIC,
             {"Russian-Latin/BGN", "Ukrainian-Latin/BGN", "Bulgarian-Latin/BGN", "Serbian-Latin/BGN",
              "Belarusian-Latin/BGN", "Macedonian-Latin/BGN", "Kazakh-Latin/BGN", "Kirghiz-Latin/BGN",
              "Mongolian-Latin/BGN"}},
            {USCRIPT_GREEK, {"Greek-Latin/BGN", "Greek-Latin/UNGEGN"}},
            {USCRIPT_ARMENIAN, {"Armenian-Latin/BGN"}},
            {USCRIPT_GEORGIAN, {"Georgian-Latin/BGN"}},
            {USCRIPT_ARABIC, {"Persian-Latin/BGN", "Pashto-Latin/BGN"}},
            {USCRIPT_HEBREW, {"Hebrew-Latin/BGN"}},
        };
        for (const auto& [script, ids] : rules) {
            for (const char* id : ids) {
                UErrorCode made = U_ZERO_ERROR;
                std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
                    UnicodeString::fromUTF8(std::string(id) + "; Latin-ASCII"), UTRANS_FORWARD, made));
                // a romanisation this build of ICU lacks is left out
                if (U_SUCCESS(made) && t) romanisations[script].push_back(std::move(t));
            }
        }
    }

    FoldedWord fold(std::u32string_view cps) const;

    // The Latin letter a character looks like (its confusable skeleton in lower case), when it is one.
    static std::optional<std::string> look_alike(char32_t cp) {
        const std::string skeleton = unicode::confusable_skeleton(utf8_of(cp));
        std::string read = lower(skeleton);
        if (!is_ascii_letters(read)) return std::nullopt;
        // the skeleton writes a capital I and a small l alike (as "l"); a capital that looks like one is the I
        if (skeleton == "l" && u_isupper(static_cast<UChar32>(cp))) return "i";
        return read;
    }

    // A Latin (or script-neutral) character as read: its plain ASCII letters.
    std::string latin_letter(char32_t cp) const {
        if (cp < 0x80) return std::string(1, static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
        if (is_mark(cp)) return "";
        if (u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER)
            return std::string(1, static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cp))));
        std::string read = lower(unicode::latin_ascii(unicode::nfkc_casefold(utf8_of(cp), unicode::IFolding::turkish)));
        if (is_plain_reading(read)) return read;
        if (auto looks = look_alike(cp)) return *looks;
        // the Azerbaijani schwa: neither ICU's ASCII nor its confusables read it as the e Turkish writes for it
        if (cp == 0x0259 || cp == 0x018F) return "e";
        return lower(UnicodeString(static_cast<UChar32>(cp)));
    }

    static std::string transliterated(const icu::Transliterator& t, const UnicodeString& text) {
        UnicodeString s = text;
        t.transliterate(s);
        return letters_of(s);
    }

    static std::string any_latin(const UnicodeString& text) {
        return letters_of(UnicodeString::fromUTF8(unicode::latin_ascii(utf8_of(text))));
    }

    // A word wholly in another script: its readings as a whole, the first Any-Latin's (which may keep letters it
    // has no rule for), the others only where a romanisation reads every letter.
    std::vector<std::string> readings_of(std::u32string_view cps, UScriptCode script) const {
        std::vector<std::string> out;
        const auto add = [&](std::string read) {
            if (read.empty() || (!out.empty() && !is_ascii_letters(read))) return;
            if (std::find(out.begin(), out.end(), read) == out.end()) out.push_back(std::move(read));
        };
        if (script == USCRIPT_ARABIC) {
            add(any_latin(arabic_with_rules(cps, false)));
            add(any_latin(arabic_with_rules(cps, true)));
        } else {
            add(any_latin(unicode_of(cps)));
        }
        if (auto it = romanisations.find(script); it != romanisations.end()) {
            for (const auto& t : it->second) add(transliterated(*t, unicode_of(cps)));
        }
        return out;
    }

    // An Arabic-script word with the letters ICU leaves as they are written in Latin letters (the Uyghur alphabet's);
    // `vowels`: also the letters of long vowels and the closing ة as the vowels a Turkish record writes (ICU reads
    // them as the consonants w, y and t: "ywsf" for يوسف, where the record writes Yusuf).
    static UnicodeString arabic_with_rules(std::u32string_view cps, bool vowels) {
        const bool uyghur =
            std::any_of(cps.begin(), cps.end(), [](char32_t cp) { return uyghur_letter(cp) != nullptr; });
        UnicodeString out;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            const char32_t cp = cps[i];
            if (const char* latin = uyghur_letter(cp)) {
                out.append(UnicodeString::fromUTF8(latin));
            } else if (uyghur && cp == kHamzaSeat) {
                continue;
            } else if (uyghur && cp == kAlefMaksura) {
                out.append(UnicodeString("i"));
            } else if (vowels && i > 0 && cp == 0x0648) {
                out.append(UnicodeString("u"));
            } else if (vowels && (cp == 0x064A || cp == 0x06CC) && i > 0 && !is_arabic_vowel_letter(cps[i - 1])) {
                out.append(UnicodeString("i"));
            } else if (vowels && cp == 0x0629 && i + 1 == cps.size()) {
                out.append(UnicodeString("a"));
            } else {
                out.append(static_cast<UChar32>(cp));
            }
        }
        return out;
    }
};

WordFolding::WordFolding() = default;
WordFolding::~WordFolding() = default;

namespace {

// The text as it shows: a bidirectional control's scope laid out, the controls gone; a word of a right-to-left
// script inside it put back in the order its reader reads it.
std::u32string shown_order(std::u32string_view cps) {
    const UnicodeString text = unicode_of(cps);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(text.length(), 0, &status);
    throw_if_failed(status, "bidi");
    ubidi_setPara(bidi, text.getBuffer(), text.length(), UBIDI_LTR, nullptr, &status);
    std::u16string shown(static_cast<std::size_t>(text.length()) * 2 + 16, u'\0');
    const int32_t length = ubidi_writeReordered(bidi, shown.data(), static_cast<int32_t>(shown.size()),
                                                UBIDI_REMOVE_BIDI_CONTROLS | UBIDI_KEEP_BASE_COMBINING, &status);
    ubidi_close(bidi);
    throw_if_failed(status, "bidi");
    shown.resize(static_cast<std::size_t>(length));
    std::u32string visual = utf8::to_code_points(utf8::from_utf16(shown));
    // each run of a right-to-left script's letters (with their marks) reversed back, mark after its letter
    for (std::size_t i = 0; i < visual.size();) {
        const auto rtl = [&](char32_t cp) {
            const auto dir = u_charDirection(static_cast<UChar32>(cp));
            return dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC || is_mark(cp);
        };
        if (!rtl(visual[i]) || is_mark(visual[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < visual.size() && rtl(visual[end])) ++end;
        std::vector<std::u32string> clusters;
        for (std::size_t k = i; k < end; ++k) {
            if (is_mark(visual[k]) && !clusters.empty())
                clusters.back().push_back(visual[k]);
            else
                clusters.emplace_back(1, visual[k]);
        }
        std::reverse(clusters.begin(), clusters.end());
        std::u32string back;
        for (const auto& c : clusters) back += c;
        visual.replace(i, end - i, back);
        i = end;
    }
    return visual;
}

}  // namespace

FoldedWord WordFolding::Icu::fold(std::u32string_view cps) const {
    const Icu& icu = *this;
    FoldedWord out;

    // A text laid out by bidirectional controls: its words as they show, one piece for all of it.
    if (std::any_of(cps.begin(), cps.end(), is_bidi_control)) {
        const std::u32string shown = shown_order(cps);
        std::string reading;
        std::u32string part;
        const auto flush = [&] {
            if (part.empty()) return;
            std::u32string inner;
            for (const char32_t cp : part) {
                if (!is_bidi_control(cp)) inner.push_back(cp);
            }
            part.clear();
            if (inner.empty()) return;
            const FoldedWord folded = fold(inner);
            std::string read;
            for (const auto& piece : folded.pieces) read += piece.reading;
            if (read.empty()) return;
            if (!reading.empty()) reading += ' ';
            reading += read;
            out.other_script = out.other_script || folded.other_script;
        };
        for (const char32_t cp : shown) {
            if (u_isUWhiteSpace(static_cast<UChar32>(cp)))
                flush();
            else
                part.push_back(cp);
        }
        flush();
        // letters turned by an override are written to be read otherwise than they stand: no word of the language
        if (std::any_of(cps.begin(), cps.end(), [](char32_t cp) { return cp == 0x202D || cp == 0x202E; }))
            out.other_script = true;
        out.pieces.push_back({cps.size(), reading});
        return out;
    }

    // The word's letters by script: Latin, neutral (digits, apostrophes, marks) or another.
    bool latin = false;
    UScriptCode other = USCRIPT_INVALID_CODE;
    bool all_look_alike = true;
    for (const char32_t cp : cps) {
        if (is_ignorable(cp) || !is_letter(cp)) continue;
        const UScriptCode script = script_of(cp);
        if (script == USCRIPT_LATIN) {
            latin = true;
        } else if (!is_neutral(script)) {
            if (other == USCRIPT_INVALID_CODE) other = script;
            if (!icu.look_alike(cp)) all_look_alike = false;
        }
    }

    if (other == USCRIPT_INVALID_CODE || latin || all_look_alike) {
        // each letter on its own: a Latin word, or one in disguise
        for (const char32_t cp : cps) {
            std::string read;
            if (is_ignorable(cp)) {
                read = "";
            } else if (!is_letter(cp) || script_of(cp) == USCRIPT_LATIN || is_neutral(script_of(cp))) {
                read = icu.latin_letter(cp);
            } else if (auto looks = icu.look_alike(cp)) {
                read = *looks;
            } else {
                read = Icu::any_latin(UnicodeString(static_cast<UChar32>(cp)));
            }
            out.pieces.push_back({1, std::move(read)});
        }
        // a word wholly in another script made of look-alike letters is also that script's word ("ТОКАРЕВА")
        if (other != USCRIPT_INVALID_CODE && !latin) {
            std::u32string letters;
            for (const char32_t cp : cps) {
                if (!is_ignorable(cp)) letters.push_back(cp);
            }
            std::string looks;
            for (const auto& piece : out.pieces) looks += piece.reading;
            for (auto& read : icu.readings_of(letters, other)) {
                if (read != looks && is_ascii_letters(read)) out.readings.push_back(std::move(read));
            }
        }
        return out;
    }

    // wholly in another script: transliterated as a whole
    std::u32string letters;
    for (const char32_t cp : cps) {
        if (!is_ignorable(cp)) letters.push_back(cp);
    }
    std::vector<std::string> readings = icu.readings_of(letters, other);
    // letters no transliteration reads stay as they are, or as the Latin letters some of them look like
    if (!readings.empty() && !is_ascii_letters(readings.front())) {
        std::string looks;
        for (const char32_t cp : letters)
            looks += icu.look_alike(cp).value_or(lower(UnicodeString(static_cast<UChar32>(cp))));
        readings.front() = looks;
    }
    out.other_script = true;
    out.pieces.push_back({cps.size(), readings.empty() ? std::string() : readings.front()});
    if (!readings.empty()) out.readings.assign(readings.begin() + 1, readings.end());
    return out;
}

FoldedWord WordFolding::fold(std::string_view word) {
    std::lock_guard lock(mutex_);
    if (!icu_) icu_ = std::make_unique<Icu>();
    return icu_->fold(utf8::to_code_points(word));
}

const CalendarWords& WordFolding::calendar() {
    std::lock_guard lock(mutex_);
    if (calendar_) return *calendar_;
    if (!icu_) icu_ = std::make_unique<Icu>();
    const Icu& icu = *icu_;
    auto words = std::make_unique<CalendarWords>();
    std::map<std::string, std::set<int>> months;
    std::set<std::string> years;
    // a name as the text reads it: each word folded, a closing dot left out (most locales share their names with
    // others: each is read once)
    std::map<UnicodeString, std::string> read_before;
    const auto phrase_of = [&](const UnicodeString& name) -> std::string {
        if (auto it = read_before.find(name); it != read_before.end()) return it->second;
        std::string out;
        std::u32string part;
        const auto flush = [&]() -> bool {
            if (part.empty()) return true;
            const FoldedWord folded = icu.fold(part);
            part.clear();
            std::string read;
            for (const auto& piece : folded.pieces) read += piece.reading;
            while (!read.empty() && (read.back() == '.' || read.back() == '\'')) read.pop_back();
            if (!is_ascii_letters(read)) return false;
            if (!out.empty()) out += ' ';
            out += read;
            return true;
        };
        bool letters = true;
        for (const char32_t cp : utf8::to_code_points(utf8_of(name))) {
            if (u_isUWhiteSpace(static_cast<UChar32>(cp))) {
                letters = flush() && letters;
            } else if (cp != '.') {
                part.push_back(cp);
            }
        }
        letters = flush() && letters;
        return read_before[name] = letters ? out : std::string();
    };
    // every form a text may write it in: as given, in lower case and in capitals (a capital that looks like a Latin
    // letter reads as that letter: "МАРТ" reads "mapt")
    const auto forms = [](const UnicodeString& name) {
        UnicodeString low = name;
        low.toLower(icu::Locale::getRoot());
        UnicodeString up = name;
        up.toUpper(icu::Locale::getRoot());
        UnicodeString title = low;
        title.toTitle(nullptr, icu::Locale::getRoot());
        return std::vector<UnicodeString>{name, low, up, title};
    };
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(locales[i], status);
        if (U_FAILURE(status)) continue;
        for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
            for (const auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
                int32_t n = 0;
                const UnicodeString* names = symbols.getMonths(n, context, width);
                for (int32_t m = 0; m < n && m < 12; ++m) {
                    for (const auto& form : forms(names[m])) {
                        const std::string phrase = phrase_of(form);
                        // three letters at least: two are too often something else
                        if (std::count_if(phrase.begin(), phrase.end(), [](char c) { return c != ' '; }) >= 3)
                            months[phrase].insert(m + 1);
                    }
                }
            }
        }
        // the words written with a year: the field's name ("yil", "god") and the text a long date writes after it
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locales[i], status));
        if (U_SUCCESS(status)) {
            for (const auto width : {UDATPG_WIDE, UDATPG_ABBREVIATED, UDATPG_NARROW}) {
                const std::string read = phrase_of(generator->getFieldDisplayName(UDATPG_YEAR_FIELD, width));
                if (!read.empty() && read.find(' ') == std::string::npos) years.insert(read);
            }
        }
        for (const auto style : {icu::DateFormat::kLong, icu::DateFormat::kFull}) {
            std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, locales[i]));
            auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
            if (!simple) continue;
            UnicodeString pattern;
            simple->toPattern(pattern);
            // the literal right after the year's field: quoted ('г', 'yil') or letters outside ASCII (年)
            const int32_t y = pattern.lastIndexOf(u'y');
            if (y < 0) continue;
            int32_t at = y + 1;
            while (at < pattern.length() && (pattern[at] == u' ' || pattern[at] == u'-' || pattern[at] == u'.')) ++at;
            UnicodeString literal;
            if (at < pattern.length() && pattern[at] == u'\'') {
                const int32_t close = pattern.indexOf(u'\'', at + 1);
                if (close > at + 1) pattern.extract(at + 1, close - at - 1, literal);
            } else {
                while (at < pattern.length() && pattern[at] >= 0x80 && u_isalpha(pattern[at]))
                    literal.append(pattern[at++]);
            }
            const std::string read = phrase_of(literal);
            if (!read.empty() && read.find(' ') == std::string::npos) years.insert(read);
        }
    }
    for (auto& [phrase, set] : months) words->months.emplace(phrase, std::vector<int>(set.begin(), set.end()));
    words->year_words.assign(years.begin(), years.end());
    calendar_ = std::move(words);
    return *calendar_;
}

}  // namespace helvo::services
