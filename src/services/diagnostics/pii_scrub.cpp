#include "services/diagnostics/pii_scrub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "common/regex.h"
#include "common/utf8.h"

// The rules, in the order they apply, each seeing the output of the ones before (the text between % signs
// stands for the word boundaries: %< no word character before, %> none after, %b a change between word and
// non-word; "word" and the classes \d, \s, \p{Ll} and \p{Lu} (lower- and upper-case letters) are Unicode's; B is
// [A-Za-z0-9_-]):
//   0. (?<!B)eyJB+\.B+\.B*(?:\.B+)*   (a signed token by its shape)   -> [REDACTED-SECRET]
//   1. %<\d{11}%>                                         -> [REDACTED-TC]
//   2. %<\d{3}S\d{3}S\d{3}S\d{2}%>  (S: \s . -)            -> [REDACTED-TC]
//   3. %<\d{4}S\d{4}S\d{3}%>                               -> [REDACTED-TC]
//   4. (?i)%b(?:\+90|0)?\s?5\d{2}S?\d{3}S?\d{2}S?\d{2}%>   -> [REDACTED-PHONE]
//   5. %b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}%>  -> [REDACTED-EMAIL]
//   6. (?i)(key word)(Q?\s*[:=]\s*Q?)V                     -> key word, separator, [REDACTED-SECRET]
//      Q a quote, escaped or not (\\*["']: JSON inside a JSON string); V the value, a run of characters but white
//      space, " , ; } and ', where a run of backslashes belongs to the value unless a quote follows it
//      ((?:[^\s",;}'\\]|\\+(?![\\"']))+)
//   7. (?i)%<(bearer|basic)\s+[A-Za-z0-9._\-+/=]{8,}      -> scheme word, " [REDACTED-SECRET]"
//   7b. (key word)(\s+Q?)V, the key word after no word character but "_", V a value of rule 6 that is
//       neither a word in one letter case (\p{Ll}+ or \p{Lu}+, one of . : ) after it), nor a number or time
//       (\d[\d.:/+TZ-]*), nor without any word character ("—", "->"), and does not start with : or =
//                                                          -> key word, separator, [REDACTED-SECRET]
//   8. %<\d{5,}%>                                          -> [REDACTED-ID]
// The key words of rules 6 and 7b, in their order: JSESSIONID, hazelcast.?sessionId, sessionId, sifre, şifre,
// password, passwd, pwd, secret, token, apikey, api[_-]?key, parola, jeton, belirte[cç], key. (?i) compares letters
// as the regular-expression engine does: "k" also matches the Kelvin sign and "s" the long s, while the Turkish İ
// and ı are no case forms of "i". Matches are found left to right without overlap; of several alternatives at one
// place the first wins. Rule 7b leaves the program's own lines readable ("parola indeksi yazılamadı", "token deposu
// erişilemez", "KEY ÜRETİLMEDİ", times and counts) while a password, key or token written after its name and a
// space goes.
//
// The text is read once. The scan cuts it into segments at places no match of any rule can cross: the bytes ",",
// ";" and "}" (no rule takes them), and runs of white space, except a run that a rule could take (one followed by
// a digit, ":" or "=", or preceded by ":", "=", a scheme word of rule 7 or a key word). Only a segment holding
// something a rule needs (five digits or more, "@", ":" or "=", a "b" before "e" or "a", "eyJ", white space after
// a key word) is handed to the rules, which run one after the other on that short segment alone; everything else
// is copied through as it is. The rules never make a digit, "@", ":", "=", white space or a cut byte, so a later
// rule's match stays inside the segment that held its starting point, and the characters around a segment, which
// rules look at for boundaries, are never changed by any rule.

namespace helvo::services::diagnostics {

namespace {

constexpr char32_t no_char = 0xFFFFFFFF;  // beyond either end of the text

// ---- Character classes

enum : std::uint8_t { digit_class = 1, space_class = 2, word_class = 4, lower_class = 8, upper_class = 16 };

constexpr std::array<std::uint8_t, 128> ascii_classes = [] {
    std::array<std::uint8_t, 128> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = digit_class | word_class;
    for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = word_class | lower_class;
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = word_class | upper_class;
    table['_'] = word_class;
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = space_class;
    return table;
}();

// Classes of the characters beyond ASCII, 256 code points a page, each page asked of the regular-expression engine
// the first time one of its characters is met: so \d, \s and the word characters are exactly those of the engine's
// Unicode version, the one every other pattern of the program is matched with.
class UnicodePages {
public:
    constexpr UnicodePages() = default;

    [[gnu::always_inline]] std::uint8_t classes(char32_t cp) {
        const std::size_t page = cp >> 8;
        const std::uint8_t* table = pages_[page].load(std::memory_order_acquire);
        if (table == nullptr) table = build(page);
        return table[cp & 0xFF];
    }

private:
    [[gnu::cold, gnu::noinline]] const std::uint8_t* build(std::size_t page) {
        auto table = std::make_unique<std::uint8_t[]>(256);
        std::string text;
        std::array<std::size_t, 257> offsets{};  // byte offset of each code point of the page in `text`
        for (std::size_t i = 0; i < 256; ++i) {
            offsets[i] = text.size();
            const char32_t cp = static_cast<char32_t>(page << 8 | i);
            if (cp < 0xD800 || cp > 0xDFFF) utf8::append(text, cp);
        }
        offsets[256] = text.size();
        const auto mark = [&](const Regex& pattern, std::uint8_t cls) {
            auto found = pattern.find_all(text);
            if (!found) return;
            std::size_t i = 0;
            for (const auto& match : *found) {
                while (i < 256 && offsets[i] < match.start) ++i;
                if (i < 256 && offsets[i] == match.start && offsets[i + 1] > offsets[i]) table[i] |= cls;
            }
        };
        mark(patterns().digit, digit_class);
        mark(patterns().space, space_class);
        mark(patterns().word, word_class);
        mark(patterns().lower, lower_class);
        mark(patterns().upper, upper_class);
        const std::uint8_t* expected = nullptr;
        if (pages_[page].compare_exchange_strong(expected, table.get(), std::memory_order_acq_rel)) {
            return table.release();  // kept for the life of the process
        }
        return expected;
    }

    struct Patterns {
        Regex digit, space, word, lower, upper;
    };
    static const Patterns& patterns() {
        static const Patterns compiled = [] {
            auto compile = [](std::string_view pattern) {
                auto regex = Regex::compile(pattern);
                if (!regex) {
                    fmt::print(stderr, "scrub class does not compile: {}\n", regex.error().message);
                    std::abort();
                }
                return std::move(*regex);
            };
            return Patterns{compile(R"(\d)"), compile(R"(\s)"), compile(fmt::format("[{}]", regex_word_class)),
                            compile(R"(\p{Ll})"), compile(R"(\p{Lu})")};
        }();
        return compiled;
    }

    std::array<std::atomic<const std::uint8_t*>, 0x1100> pages_{};
};

// Zero pointers at start (nothing runs to make it), pages added as met and kept until the process ends.
constinit UnicodePages unicode_pages_table;
inline UnicodePages& unicode_pages() { return unicode_pages_table; }

[[gnu::always_inline]] inline std::uint8_t classes_of(char32_t cp) {
    if (cp < 0x80) return ascii_classes[cp];
    if (cp == no_char) return 0;
    return unicode_pages().classes(cp);
}
[[gnu::always_inline]] inline bool is_digit(char32_t cp) { return (classes_of(cp) & digit_class) != 0; }
[[gnu::always_inline]] inline bool is_space(char32_t cp) { return (classes_of(cp) & space_class) != 0; }
[[gnu::always_inline]] inline bool is_word(char32_t cp) { return (classes_of(cp) & word_class) != 0; }
inline bool is_lower(char32_t cp) { return (classes_of(cp) & lower_class) != 0; }
inline bool is_upper(char32_t cp) { return (classes_of(cp) & upper_class) != 0; }

// ---- Reading valid UTF-8

struct Decoded {
    char32_t cp;
    std::size_t length;
};

// The character at `pos` of valid UTF-8 text.
[[gnu::always_inline]] inline Decoded decode_at(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1};
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k]) & 0x3F); };
    if (b0 < 0xE0) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | b(1), 2};
    if (b0 < 0xF0) return {(static_cast<char32_t>(b0 & 0x0F) << 12) | (b(1) << 6) | b(2), 3};
    return {(static_cast<char32_t>(b0 & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3), 4};
}

// The character at `pos` when the bytes there are well-formed UTF-8, else a length of 0.
inline Decoded checked_decode_at(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(s[pos + k]); };
    const auto cont = [&](std::size_t k) { return pos + k < s.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned b0 = byte(0);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (cont(1)) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | (byte(1) & 0x3F), 2};
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (cont(1) && cont(2)) {
            const char32_t cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (cont(1) && cont(2) && cont(3)) {
            const char32_t cp = (static_cast<char32_t>(b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
        }
    }
    return {0, 0};
}

// ---- Key words, compared as the engine compares caselessly

// One letter of a key word: the code points that match it without regard to case.
struct Letter {
    std::array<char32_t, 4> forms{};
    bool optional = false;  // "?" in the pattern: taken when present
    bool matches(char32_t cp) const {
        for (char32_t form : forms) {
            if (form != 0 && form == cp) return true;
        }
        return false;
    }
};

constexpr char32_t kelvin_sign = 0x212A;  // a caseless "k"
constexpr char32_t long_s = 0x017F;       // a caseless "s"

constexpr Letter letter(char32_t c) {
    Letter l;
    if (c >= 'a' && c <= 'z') {
        l.forms = {c, c - 'a' + 'A', c == 'k' ? kelvin_sign : c == 's' ? long_s : 0, 0};
    } else if (c == U'ş') {
        l.forms = {U'ş', U'Ş', 0, 0};
    } else if (c == U'ç') {
        l.forms = {U'ç', U'Ç', 0, 0};
    } else {
        l.forms = {c, 0, 0, 0};
    }
    return l;
}

struct KeyWord {
    std::array<Letter, 20> letters{};
    std::size_t size = 0;
};

// A pattern of plain letters, "[xy]" (either) and "?" after a letter or class (optional).
constexpr KeyWord key_word(std::u32string_view pattern) {
    KeyWord word;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == U'?') {
            word.letters[word.size - 1].optional = true;
        } else if (pattern[i] == U'[') {
            Letter l;
            std::size_t n = 0;
            for (++i; pattern[i] != U']'; ++i) {
                const Letter one = letter(pattern[i]);
                for (char32_t form : one.forms) {
                    if (form != 0) l.forms[n++] = form;
                }
            }
            word.letters[word.size++] = l;
        } else {
            word.letters[word.size++] = letter(pattern[i]);
        }
    }
    return word;
}

constexpr std::array secret_key_words = {
    key_word(U"jsessionid"),  key_word(U"hazelcast.?sessionid"),
    key_word(U"sessionid"),   key_word(U"sifre"),
    key_word(U"şifre"),       key_word(U"password"),
    key_word(U"passwd"),      key_word(U"pwd"),
    key_word(U"secret"),      key_word(U"token"),
    key_word(U"apikey"),      key_word(U"api[_-]?key"),
    key_word(U"parola"),      key_word(U"jeton"),
    key_word(U"belirte[cç]"), key_word(U"key"),
};
constexpr std::array scheme_words = {key_word(U"bearer"), key_word(U"basic")};

// The end of `word` matched at `pos` of `s`, or npos. An optional letter is taken when present (what follows it
// never matches it, so the engine's backtracking cannot find another way).
std::size_t match_key_word(const KeyWord& word, std::string_view s, std::size_t pos) {
    for (std::size_t k = 0; k < word.size; ++k) {
        const Letter& l = word.letters[k];
        if (pos >= s.size()) {
            if (l.optional) continue;
            return std::string_view::npos;
        }
        const Decoded d = decode_at(s, pos);
        if (l.matches(d.cp)) {
            pos += d.length;
        } else if (!l.optional) {
            return std::string_view::npos;
        }
    }
    return pos;
}

// Where `word` starts when it ends at `end` of `s` (valid UTF-8 before `end`), or npos. An optional letter is taken
// when present, as match_key_word does.
std::size_t key_word_start(const KeyWord& word, std::string_view s, std::size_t end) {
    std::size_t pos = end;
    for (std::size_t k = word.size; k-- > 0;) {
        const Letter& l = word.letters[k];
        if (pos == 0) {
            if (l.optional) continue;
            return std::string_view::npos;
        }
        std::size_t start = pos - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        if (l.matches(decode_at(s, start).cp)) {
            pos = start;
        } else if (!l.optional) {
            return std::string_view::npos;
        }
    }
    return pos;
}

// Sets of key words: bit i stands for secret_key_words[i].
using KeyWordSet = std::uint32_t;
static_assert(secret_key_words.size() <= 32);

constexpr const Letter& first_letter(const KeyWord& word) { return word.letters[0]; }
constexpr const Letter& last_letter(const KeyWord& word) { return word.letters[word.size - 1]; }
constexpr const Letter& next_to_last_letter(const KeyWord& word) { return word.letters[word.size - 2]; }

// For each ASCII character, the key words whose letter chosen by `letter_of` it can be.
constexpr std::array<KeyWordSet, 128> key_words_by_ascii_letter(const Letter& (*letter_of)(const KeyWord&)) {
    std::array<KeyWordSet, 128> table{};
    for (std::size_t i = 0; i < secret_key_words.size(); ++i) {
        for (char32_t form : letter_of(secret_key_words[i]).forms) {
            if (form != 0 && form < 0x80) table[form] |= KeyWordSet{1} << i;
        }
    }
    return table;
}

// The same for a character beyond ASCII, asked of every key word.
KeyWordSet key_words_by_letter(const Letter& (*letter_of)(const KeyWord&), char32_t cp) {
    KeyWordSet set = 0;
    for (std::size_t i = 0; i < secret_key_words.size(); ++i) {
        if (letter_of(secret_key_words[i]).matches(cp)) set |= KeyWordSet{1} << i;
    }
    return set;
}

// The one letter beyond ASCII that ends a key word ("ç" of "belirteç") is looked up apart.
constexpr std::array<KeyWordSet, 128> key_words_ending_in = key_words_by_ascii_letter(last_letter);

// The letters beyond ASCII that end a key word.
constexpr std::array<char32_t, 4> key_word_last_letters_beyond_ascii = [] {
    std::array<char32_t, 4> found{};
    std::size_t n = 0;
    for (const KeyWord& word : secret_key_words) {
        for (char32_t form : word.letters[word.size - 1].forms) {
            if (form >= 0x80 && n < found.size()) found[n++] = form;
        }
    }
    return found;
}();

// For each ASCII character, the key words whose last letter but one it can be. No key word has a letter beyond
// ASCII there, nor an optional one in its last two.
constexpr std::array<KeyWordSet, 128> key_words_with_next_to_last = key_words_by_ascii_letter(next_to_last_letter);
static_assert([] {
    for (const KeyWord& word : secret_key_words) {
        if (word.size < 2 || word.letters[word.size - 1].optional || word.letters[word.size - 2].optional) return false;
        for (char32_t form : word.letters[word.size - 2].forms) {
            if (form >= 0x80) return false;
        }
    }
    return true;
}());

KeyWordSet key_words_ending_with_beyond_ascii(char32_t last) {
    if (std::find(key_word_last_letters_beyond_ascii.begin(), key_word_last_letters_beyond_ascii.end(), last) ==
        key_word_last_letters_beyond_ascii.end()) {
        return 0;
    }
    return key_words_by_letter(last_letter, last);
}

// The key words whose last letter `last` can be.
[[gnu::always_inline]] inline KeyWordSet key_words_ending_with(char32_t last) {
    return last < 0x80 ? key_words_ending_in[last] : key_words_ending_with_beyond_ascii(last);
}

// ---- One segment and the text around it

constexpr std::string_view tc_marker = "[REDACTED-TC]";
constexpr std::string_view phone_marker = "[REDACTED-PHONE]";
constexpr std::string_view email_marker = "[REDACTED-EMAIL]";
constexpr std::string_view secret_marker = "[REDACTED-SECRET]";
constexpr std::string_view id_marker = "[REDACTED-ID]";

// A rule's view of one segment: its current text and the unchanging characters on either side.
struct Segment {
    std::string_view s;
    char32_t before_segment;
    char32_t after_segment;

    char32_t at(std::size_t pos) const { return pos < s.size() ? decode_at(s, pos).cp : after_segment; }
    std::size_t length_at(std::size_t pos) const { return pos < s.size() ? decode_at(s, pos).length : 0; }
    char32_t before(std::size_t pos) const {
        if (pos == 0) return before_segment;
        std::size_t start = pos - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        return decode_at(s, start).cp;
    }
    bool no_word_before(std::size_t pos) const { return !is_word(before(pos)); }
    bool no_word_at(std::size_t pos) const { return !is_word(at(pos)); }
    bool boundary(std::size_t pos) const { return is_word(before(pos)) != is_word(at(pos)); }

    // The end of `count` digits from `pos`, or npos.
    std::size_t digits(std::size_t pos, int count) const {
        for (int i = 0; i < count; ++i) {
            if (pos >= s.size()) return std::string_view::npos;
            const Decoded d = decode_at(s, pos);
            if (!is_digit(d.cp)) return std::string_view::npos;
            pos += d.length;
        }
        return pos;
    }
    bool is_separator(std::size_t pos) const {
        if (pos >= s.size()) return false;
        const char32_t cp = at(pos);
        return cp == '.' || cp == '-' || is_space(cp);
    }
};

// Writes `seg.s` with the matches that `find` reports replaced; false (and nothing written) when there is none.
// `find(seg, from)` answers the leftmost match at or after `from` as {start, end, replacement text}.
struct Match {
    std::size_t start = std::string_view::npos;
    std::size_t end = 0;
    std::string_view keep;  // written before the marker (the rule's kept part of the match)
    std::string_view marker;
};

template <class Find>
bool replace_matches(const Segment& seg, std::string& out, Find find) {
    std::size_t from = 0;
    bool any = false;
    while (from <= seg.s.size()) {
        const Match m = find(seg, from);
        if (m.start == std::string_view::npos) break;
        if (!any) {
            out.clear();
            any = true;
        }
        out.append(seg.s.substr(from, m.start - from));
        out.append(m.keep);
        out.append(m.marker);
        from = m.end;
    }
    if (!any) return false;
    out.append(seg.s.substr(from));
    return true;
}

// Rules 1 and 8: a whole run of digits with no word character on either side.
template <bool exact_eleven>
Match digit_run(const Segment& seg, std::size_t from) {
    std::size_t pos = from;
    while (pos < seg.s.size()) {
        const Decoded d = decode_at(seg.s, pos);
        if (!is_digit(d.cp)) {
            pos += d.length;
            continue;
        }
        const std::size_t start = pos;
        std::size_t count = 0;
        while (pos < seg.s.size()) {
            const Decoded e = decode_at(seg.s, pos);
            if (!is_digit(e.cp)) break;
            pos += e.length;
            ++count;
        }
        const bool size_fits = exact_eleven ? count == 11 : count >= 5;
        if (size_fits && seg.no_word_before(start) && seg.no_word_at(pos)) {
            return {start, pos, {}, exact_eleven ? tc_marker : id_marker};
        }
    }
    return {};
}

// Rules 2 and 3: groups of digits joined by one separator each, the first group starting a run of digits.
template <int... sizes>
Match grouped_identity(const Segment& seg, std::size_t from) {
    constexpr int group_sizes[] = {sizes...};
    std::size_t pos = from;
    while (pos < seg.s.size()) {
        const Decoded d = decode_at(seg.s, pos);
        if (!is_digit(d.cp) || !seg.no_word_before(pos)) {
            pos += d.length;
            continue;
        }
        std::size_t end = pos;
        bool ok = true;
        for (std::size_t g = 0; g < std::size(group_sizes) && ok; ++g) {
            end = seg.digits(end, group_sizes[g]);
            if (end == std::string_view::npos) {
                ok = false;
            } else if (g + 1 < std::size(group_sizes)) {
                if (seg.is_separator(end)) {
                    end += seg.length_at(end);
                } else {
                    ok = false;
                }
            }
        }
        if (ok && seg.no_word_at(end)) return {pos, end, {}, tc_marker};
        pos += d.length;
    }
    return {};
}

// Rule 4. Every choice of the pattern is decided by the next character, so one try per starting place suffices.
std::size_t mobile_number_end(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    if (s.substr(pos, 3) == "+90") {
        pos += 3;
    } else if (pos < s.size() && s[pos] == '0') {
        pos += 1;
    }
    if (pos < s.size() && is_space(seg.at(pos))) pos += seg.length_at(pos);
    if (pos >= s.size() || s[pos] != '5') return std::string_view::npos;
    ++pos;
    constexpr int groups[] = {2, 3, 2, 2};
    for (int g = 0; g < 4; ++g) {
        if (g > 0 && seg.is_separator(pos)) pos += seg.length_at(pos);
        pos = seg.digits(pos, groups[g]);
        if (pos == std::string_view::npos) return pos;
    }
    return seg.no_word_at(pos) ? pos : std::string_view::npos;
}

Match mobile_number(const Segment& seg, std::size_t from) {
    for (std::size_t pos = from; pos < seg.s.size();) {
        const Decoded d = decode_at(seg.s, pos);
        const bool can_start = d.cp == '+' || d.cp == '0' || d.cp == '5' || is_space(d.cp);
        if (can_start && seg.boundary(pos)) {
            const std::size_t end = mobile_number_end(seg, pos);
            if (end != std::string_view::npos) return {pos, end, {}, phone_marker};
        }
        pos += d.length;
    }
    return {};
}

// Rule 5.
bool is_local_part_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '%' || c == '+' || c == '-';
}
bool is_domain_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the address whose domain starts at `pos`, or npos: the longest domain part that is followed by a dot
// and two or more letters with no word character after them.
std::size_t email_domain_end(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    std::size_t run_end = pos;
    while (run_end < s.size() && is_domain_byte(s[run_end])) ++run_end;
    for (std::size_t dot = run_end; dot-- > pos + 1;) {
        if (s[dot] != '.') continue;
        std::size_t end = dot + 1;
        while (end < s.size() && is_ascii_letter(s[end])) ++end;
        if (end - dot - 1 >= 2 && seg.no_word_at(end)) return end;
    }
    return std::string_view::npos;
}

Match email_address(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t at = s.find('@', from); at != std::string_view::npos; at = s.find('@', at + 1)) {
        std::size_t first = at;
        while (first > from && is_local_part_byte(s[first - 1])) --first;
        if (first == at) continue;
        const std::size_t end = email_domain_end(seg, at + 1);
        if (end == std::string_view::npos) continue;
        for (std::size_t start = first; start < at; ++start) {
            if (seg.boundary(start)) return {start, end, {}, email_marker};
        }
    }
    return {};
}

// Rule 6.
bool is_quote(char32_t cp) { return cp == '"' || cp == '\''; }
bool is_value_char(char32_t cp) {
    return cp != '"' && cp != ',' && cp != ';' && cp != '}' && cp != '\'' && cp != '\\' && !is_space(cp);
}

// The end of the run of backslashes at `pos` (`pos` itself when there is none).
std::size_t backslashes_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && s[pos] == '\\') ++pos;
    return pos;
}

// Past the quote at `pos`, escaped by backslashes or not (JSON inside a JSON string: \"); `pos` when none is there.
std::size_t past_quote(const Segment& seg, std::size_t pos) {
    const std::size_t quote = backslashes_end(seg.s, pos);
    return quote < seg.s.size() && is_quote(seg.at(quote)) ? quote + 1 : pos;
}

// The end of the value that starts at `pos`: its characters, and runs of backslashes that no quote follows (a
// backslash that escapes the closing quote is not the value's).
std::size_t value_end(const Segment& seg, std::size_t pos) {
    const std::size_t n = seg.s.size();
    while (pos < n) {
        if (seg.s[pos] == '\\') {
            const std::size_t run_end = backslashes_end(seg.s, pos);
            if (is_quote(seg.at(run_end))) break;
            pos = run_end;
        } else if (is_value_char(seg.at(pos))) {
            pos += seg.length_at(pos);
        } else {
            break;
        }
    }
    return pos;
}

// The end of the separator and value that follow a key word ending at `pos` (the value's start in `value_start`),
// or npos.
std::size_t secret_value_end(const Segment& seg, std::size_t pos, std::size_t& value_start) {
    const std::size_t n = seg.s.size();
    pos = past_quote(seg, pos);
    while (pos < n && is_space(seg.at(pos))) pos += seg.length_at(pos);
    if (pos >= n || (seg.s[pos] != ':' && seg.s[pos] != '=')) return std::string_view::npos;
    ++pos;
    while (pos < n && is_space(seg.at(pos))) pos += seg.length_at(pos);
    value_start = past_quote(seg, pos);
    pos = value_end(seg, value_start);
    return pos > value_start ? pos : std::string_view::npos;
}

// The bytes a key word can start with: j h s p t a b k in either case, and the lead byte of "ş", "Ş" and "ſ"
// and of the Kelvin sign.
constexpr std::array<bool, 256> key_word_first_bytes = [] {
    std::array<bool, 256> table{};
    for (char c : {'j', 'h', 's', 'p', 't', 'a', 'b', 'k'}) {
        table[static_cast<unsigned char>(c)] = true;
        table[static_cast<unsigned char>(c - 'a' + 'A')] = true;
    }
    table[0xC5] = true;
    table[0xE2] = true;  // the Kelvin sign
    return table;
}();

constexpr std::size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// The most bytes a key word can take: each letter written in its longest form.
constexpr std::size_t key_word_max_bytes = [] {
    std::size_t most = 0;
    for (const KeyWord& word : secret_key_words) {
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < word.size; ++k) {
            std::size_t longest = 0;
            for (char32_t form : word.letters[k].forms) {
                if (form != 0) longest = std::max(longest, utf8_length(form));
            }
            bytes += longest;
        }
        most = std::max(most, bytes);
    }
    return most;
}();

// For each ASCII character, the key words whose first letter it can be.
constexpr std::array<KeyWordSet, 128> key_words_starting_with = key_words_by_ascii_letter(first_letter);

// Key words hold no ":" or "=" and take no white space, so a match is found from the separator it ends in: the key
// word ends right before the separator's optional quote and white space, and starts at most key_word_max_bytes
// earlier. Separators are taken in order, and within one the starting places from left to right, which finds the
// leftmost match as a scan of every place would.
Match key_and_value(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    std::size_t tried_up_to = from;  // places before this cannot start a match any more
    for (std::size_t separator = s.find_first_of(":=", from); separator != std::string_view::npos;
         separator = s.find_first_of(":=", separator + 1)) {
        std::size_t word_end = separator;
        while (word_end > tried_up_to) {
            std::size_t start = word_end - 1;
            while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
            if (!is_space(decode_at(s, start).cp)) break;
            word_end = start;
        }
        if (word_end > tried_up_to && is_quote(static_cast<unsigned char>(s[word_end - 1]))) {
            --word_end;
            while (word_end > tried_up_to && s[word_end - 1] == '\\') --word_end;
        }
        const std::size_t first =
            word_end > tried_up_to + key_word_max_bytes ? word_end - key_word_max_bytes : tried_up_to;
        for (std::size_t pos = first; pos < word_end; ++pos) {
            if (!key_word_first_bytes[static_cast<unsigned char>(s[pos])]) continue;
            const Decoded d = decode_at(s, pos);
            KeyWordSet candidates =
                d.cp < 0x80 ? key_words_starting_with[d.cp] : key_words_by_letter(first_letter, d.cp);
            for (std::size_t i = 0; candidates != 0; ++i, candidates >>= 1) {
                if ((candidates & 1) == 0) continue;
                const std::size_t matched_end = match_key_word(secret_key_words[i], s, pos);
                if (matched_end == std::string_view::npos) continue;
                std::size_t value_start = 0;
                const std::size_t end = secret_value_end(seg, matched_end, value_start);
                if (end != std::string_view::npos) {
                    return {pos, end, s.substr(pos, value_start - pos), secret_marker};
                }
            }
        }
        tried_up_to = separator + 1;
    }
    return {};
}

// Rule 7.
bool is_token_char(char32_t cp) {
    return (cp < 0x80 && (is_ascii_letter(static_cast<char>(cp)) || (cp >= '0' && cp <= '9') || cp == '.' ||
                          cp == '_' || cp == '-' || cp == '+' || cp == '/' || cp == '=')) ||
           cp == kelvin_sign || cp == long_s;
}

constexpr std::string_view spaced_secret_marker = " [REDACTED-SECRET]";

Match authorisation_token(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t pos = s.find_first_of("bB", from); pos != std::string_view::npos;
         pos = s.find_first_of("bB", pos + 1)) {
        if (!seg.no_word_before(pos)) continue;
        for (const KeyWord& word : scheme_words) {
            const std::size_t word_end = match_key_word(word, s, pos);
            if (word_end == std::string_view::npos) continue;
            std::size_t end = word_end;
            while (end < s.size() && is_space(seg.at(end))) end += seg.length_at(end);
            if (end == word_end) continue;
            std::size_t count = 0;
            while (end < s.size() && is_token_char(seg.at(end))) {
                end += seg.length_at(end);
                ++count;
            }
            if (count >= 8) {
                // The scheme word as written, then one space: the white space goes with the token.
                return {pos, end, s.substr(pos, word_end - pos), spaced_secret_marker};
            }
        }
    }
    return {};
}

// Rule 7b.
bool is_closing_mark(char32_t cp) { return cp == '.' || cp == ':' || cp == ')'; }
bool is_time_mark(char32_t cp) {
    return cp == '.' || cp == ':' || cp == '/' || cp == '+' || cp == '-' || cp == 'T' || cp == 'Z';
}

// Whether the value [start, end) is one the rule leaves: a word all in lower or all in upper case, perhaps closed by
// ".", ":" or ")" (the program's own lines: "token deposu erişilemez", "KEY ÜRETİLMEDİ"), a number, date or time,
// or marks without a word character ("parola — tahmin").
bool plain_value(const Segment& seg, std::size_t start, std::size_t end) {
    const char32_t first = seg.at(start);
    bool marks_only = true;
    for (std::size_t pos = start; pos < end && marks_only; pos += seg.length_at(pos))
        marks_only = !is_word(seg.at(pos));
    if (marks_only) return true;
    if (is_digit(first)) {
        for (std::size_t pos = start; pos < end; pos += seg.length_at(pos)) {
            const char32_t cp = seg.at(pos);
            if (!is_digit(cp) && !is_time_mark(cp)) return false;
        }
        return true;
    }
    bool (*const same_case)(char32_t) = is_lower(first) ? is_lower : is_upper;
    std::size_t pos = start;
    while (pos < end && same_case(seg.at(pos))) pos += seg.length_at(pos);
    if (pos == start) return false;
    if (pos < end && is_closing_mark(seg.at(pos))) pos += seg.length_at(pos);
    return pos == end;
}

// A match of rule 7b ends its key word where white space starts; for each such place from left to right, the
// value after it is judged once, then the leftmost key word that ends there and stands after no word character
// (but "_") is taken, which finds the leftmost match as a scan of every place would.
Match key_space_value(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    const std::size_t n = s.size();
    std::size_t ws = from < n ? from + seg.length_at(from) : n;  // a key word stands between `from` and its end
    while (ws < n) {
        const Decoded d = decode_at(s, ws);
        if (!is_space(d.cp) || is_space(seg.before(ws))) {
            ws += d.length;
            continue;
        }
        const KeyWordSet candidates = key_words_ending_with(seg.before(ws));
        std::size_t value_start = ws;
        while (value_start < n && is_space(seg.at(value_start))) value_start += seg.length_at(value_start);
        const std::size_t next_place = value_start;
        if (candidates == 0) {
            ws = next_place;
            continue;
        }
        value_start = past_quote(seg, value_start);
        const std::size_t end = value_end(seg, value_start);
        if (end == value_start || s[value_start] == ':' || s[value_start] == '=' ||
            plain_value(seg, value_start, end)) {
            ws = next_place;
            continue;
        }
        std::size_t best = std::string_view::npos;
        for (std::size_t i = 0; i < secret_key_words.size(); ++i) {
            if ((candidates & (KeyWordSet{1} << i)) == 0) continue;
            const std::size_t start = key_word_start(secret_key_words[i], s.substr(0, ws), ws);
            if (start == std::string_view::npos || start < from || start >= best) continue;
            const char32_t before = seg.before(start);
            if (is_word(before) && before != '_') continue;
            best = start;
        }
        if (best != std::string_view::npos) return {best, end, s.substr(best, value_start - best), secret_marker};
        ws = next_place;
    }
    return {};
}

// The key words that may end right before `pos`, judged by the last two letters there (`last` is the last); the
// scan asks this for every run of white space, so it is two table lookups for most text.
[[gnu::always_inline]] inline KeyWordSet key_words_possibly_ending_at(std::string_view s, std::size_t pos,
                                                                      char32_t last) {
    KeyWordSet candidates = key_words_ending_with(last);
    if (candidates == 0) return 0;
    const std::size_t last_length = utf8_length(last);
    if (pos < last_length + 1) return 0;
    const auto next_to_last = static_cast<unsigned char>(s[pos - last_length - 1]);
    return next_to_last < 0x80 ? candidates & key_words_with_next_to_last[next_to_last] : 0;
}

// The text before `pos` ends with a key word (whatever stands before it): the white space at `pos` may belong to a
// match of rule 7b.
bool ends_with_key_word(std::string_view s, std::size_t pos, KeyWordSet candidates) {
    for (std::size_t i = 0; candidates != 0; ++i, candidates >>= 1) {
        if ((candidates & 1) != 0 && key_word_start(secret_key_words[i], s, pos) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Rule 0: a token of three or more base64url parts, the first a JSON object's ("eyJ" is how '{"' begins).
bool is_base64url_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
std::size_t base64url_run_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_base64url_byte(s[pos])) ++pos;
    return pos;
}

Match signed_token(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t at = s.find("eyJ", from); at != std::string_view::npos; at = s.find("eyJ", at + 1)) {
        const char32_t before = seg.before(at);
        if (before < 0x80 && is_base64url_byte(static_cast<char>(before))) continue;
        const std::size_t header_end = base64url_run_end(s, at + 3);
        if (header_end == at + 3 || header_end >= s.size() || s[header_end] != '.') continue;
        const std::size_t payload_end = base64url_run_end(s, header_end + 1);
        if (payload_end == header_end + 1 || payload_end >= s.size() || s[payload_end] != '.') continue;
        std::size_t end = base64url_run_end(s, payload_end + 1);
        while (end < s.size() && s[end] == '.') {
            const std::size_t part_end = base64url_run_end(s, end + 1);
            if (part_end == end + 1) break;
            end = part_end;
        }
        return {at, end, {}, secret_marker};
    }
    return {};
}

// What a segment holds that a rule starts from.
struct Triggers {
    std::size_t digits = 0;
    bool at_sign = false;
    bool separator = false;  // ":" or "="
    bool b = false;
    bool token = false;      // "eyJ"
    bool key_space = false;  // white space after a key word
};

// Bytes one of which every grouped identity number holds: its separators, or the lead byte of a character beyond
// ASCII (white space of other scripts).
constexpr std::string_view grouping_bytes =
    " \t\n\v\f\r.-"
    "\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC"
    "\xDD\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4";

class SegmentScrubber {
public:
    // Appends `text` scrubbed by the eight rules in turn to `out`.
    void scrub(std::string_view text, char32_t before, char32_t after, const Triggers& triggers, std::string& out) {
        std::string_view current = text;
        const auto apply = [&](auto find) {
            std::string& target = (current.data() == first_.data()) ? second_ : first_;
            if (replace_matches(Segment{current, before, after}, target, find)) current = target;
        };
        if (triggers.token) apply(signed_token);
        if (triggers.digits >= 10) {
            apply(digit_run<true>);
            // Grouped numbers need a separator: "." "-" or white space (ASCII, or beyond ASCII).
            if (text.find_first_of(grouping_bytes) != std::string_view::npos) {
                apply(grouped_identity<3, 3, 3, 2>);
                apply(grouped_identity<4, 4, 3>);
            }
            if (current.find('5') != std::string_view::npos) apply(mobile_number);
        }
        if (triggers.at_sign) apply(email_address);
        if (triggers.separator) apply(key_and_value);
        if (triggers.b) apply(authorisation_token);
        if (triggers.key_space) apply(key_space_value);
        if (triggers.digits >= 5) apply(digit_run<false>);
        out.append(current);
    }

private:
    std::string first_, second_;
};

// Rule 7 takes white space after its scheme word: true when `s` before `pos` ends with one.
bool ends_with_scheme_word(std::string_view s, std::size_t pos) {
    for (std::size_t length = 5; length <= 12 && length <= pos; ++length) {
        const std::size_t start = pos - length;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) continue;
        for (const KeyWord& word : scheme_words) {
            if (match_key_word(word, s.substr(0, pos), start) == pos) return true;
        }
    }
    return false;
}

// Bytes the scan stops at: 1 starts something (a digit, "@", ":", "=", "b", "B", "J"), 2 white space, 3 a cut byte,
// 4 the first byte of a character beyond ASCII.
constexpr std::array<std::uint8_t, 256> scan_kinds = [] {
    std::array<std::uint8_t, 256> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = 1;
    for (char c : {'@', ':', '=', 'b', 'B', 'J'}) table[static_cast<unsigned char>(c)] = 1;
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = 2;
    for (char c : {',', ';', '}'}) table[static_cast<unsigned char>(c)] = 3;
    for (int c = 0x80; c < 0x100; ++c) table[c] = 4;
    return table;
}();

// Scrubs valid UTF-8 `text` into `out`; false when `text` turned out not to be valid UTF-8 (nothing is then
// guaranteed about `out`).
bool scrub_valid(std::string_view text, std::string& out) {
    thread_local SegmentScrubber segment_scrubber;
    const std::size_t n = text.size();
    out.reserve(n + 32);
    std::size_t copied = 0;         // text before this is in `out`
    std::size_t segment_start = 0;  // the segment being read
    Triggers triggers;

    const auto char_before = [&](std::size_t pos) -> char32_t {
        if (pos == 0) return no_char;
        std::size_t start = pos - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        return decode_at(text, start).cp;
    };
    const auto end_segment = [&](std::size_t end, std::size_t next_start) {
        // Fewer than five digits and nothing else: no rule can match.
        if (triggers.digits >= 5 || triggers.at_sign || triggers.separator || triggers.b || triggers.token ||
            triggers.key_space) {
            out.append(text.substr(copied, segment_start - copied));
            const char32_t after = end < n ? decode_at(text, end).cp : no_char;
            segment_scrubber.scrub(text.substr(segment_start, end - segment_start), char_before(segment_start), after,
                                   triggers, out);
            copied = end;
        }
        segment_start = next_start;
        triggers = {};
    };

    std::size_t pos = 0;
    while (pos < n) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        std::uint8_t kind = scan_kinds[byte];
        if (kind == 0) {
            ++pos;
            continue;
        }
        char32_t cp = byte;
        std::size_t length = 1;
        if (kind == 4) {
            const Decoded d = checked_decode_at(text, pos);
            if (d.length == 0) return false;
            cp = d.cp;
            length = d.length;
            const std::uint8_t cls = classes_of(cp);
            kind = (cls & digit_class) ? 1 : (cls & space_class) ? 2 : 0;
        }
        if (kind == 1) {
            if (byte == '@') {
                triggers.at_sign = true;
            } else if (byte == ':' || byte == '=') {
                triggers.separator = true;
            } else if (byte == 'b' || byte == 'B') {
                // Only the start of "bearer" or "basic" matters.
                const char second = pos + 1 < n ? text[pos + 1] : '\0';
                if (second == 'e' || second == 'E' || second == 'a' || second == 'A') triggers.b = true;
            } else if (byte == 'J') {
                // "e" and "y" are never cut bytes: they lie in this segment.
                if (pos >= 2 && text[pos - 2] == 'e' && text[pos - 1] == 'y') triggers.token = true;
            } else {
                ++triggers.digits;
            }
            pos += length;
        } else if (kind == 3) {
            end_segment(pos, pos + 1);
            ++pos;
        } else if (kind == 2) {
            // The whole run of white space, and whether a rule could take it.
            const std::size_t run_start = pos;
            pos += length;
            char32_t next = no_char;
            while (pos < n) {
                const auto b = static_cast<unsigned char>(text[pos]);
                if (b < 0x80) {
                    next = b;
                    if (scan_kinds[b] != 2) break;
                    ++pos;
                } else {
                    const Decoded d = checked_decode_at(text, pos);
                    if (d.length == 0) return false;
                    next = d.cp;
                    if (!is_space(d.cp)) break;
                    pos += d.length;
                }
            }
            if (pos >= n) next = no_char;
            const char32_t previous = char_before(run_start);
            const KeyWordSet key_words = key_words_possibly_ending_at(text, run_start, previous);
            const bool after_key_word = key_words != 0 && ends_with_key_word(text, run_start, key_words);
            if (after_key_word) triggers.key_space = true;
            const bool taken = after_key_word || next == ':' || next == '=' || is_digit(next) || previous == ':' ||
                               previous == '=' ||
                               ((previous == 'r' || previous == 'R' || previous == 'c' || previous == 'C') &&
                                ends_with_scheme_word(text, run_start));
            if (!taken) end_segment(run_start, pos);
        } else {
            pos += length;
        }
    }
    end_segment(n, n);
    out.append(text.substr(copied));
    return true;
}

template <class Json>
void scrub_strings(Json& value);

// An object's members, their names scrubbed too (an identity number used as a key is as personal as one in a value).
// Names that scrub to one text stay apart: the second and later get " (2)", " (3)"… after it. Names no rule changes
// are kept first, so none of them is ever renamed.
template <class Json>
void scrub_members(Json& object) {
    std::vector<std::pair<std::string, std::string>> names;  // in the object's order: as written, as sent
    std::set<std::string> taken;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string scrubbed = scrub_pii(it.key());
        if (scrubbed == it.key()) taken.insert(scrubbed);
        names.emplace_back(it.key(), std::move(scrubbed));
    }
    bool renamed = false;
    for (auto& [name, scrubbed] : names) {
        if (scrubbed == name) continue;
        renamed = true;
        std::string free = scrubbed;
        for (int n = 2; taken.contains(free); ++n) free = fmt::format("{} ({})", scrubbed, n);
        taken.insert(free);
        scrubbed = std::move(free);
    }
    if (!renamed) {
        for (auto& member : object) scrub_strings(member);
        return;
    }
    Json rebuilt = Json::object();
    for (auto& [name, scrubbed] : names) {
        Json member = std::move(object[name]);
        scrub_strings(member);
        rebuilt[scrubbed] = std::move(member);
    }
    object = std::move(rebuilt);
}

template <class Json>
void scrub_strings(Json& value) {
    if (value.is_string()) {
        auto& text = value.template get_ref<std::string&>();
        text = scrub_pii(text);
    } else if (value.is_object()) {
        scrub_members(value);
    } else if (value.is_array()) {
        for (auto& element : value) scrub_strings(element);
    }
}

}  // namespace

std::string scrub_pii(std::string_view text) {
    std::string out;
    if (scrub_valid(text, out)) return out;
    out.clear();
    const std::string decoded = utf8::decode_lossy(text);
    scrub_valid(decoded, out);
    return out;
}

void scrub_json_strings(nlohmann::json& value) { scrub_strings(value); }
void scrub_json_strings(nlohmann::ordered_json& value) { scrub_strings(value); }

}  // namespace helvo::services::diagnostics
