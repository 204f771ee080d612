#include "core/filter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/regex.h"
#include "common/text_fold.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 32> kMonthNames = {
    "ocak",  "şubat", "subat", "mart",  "nisan", "mayıs",  "mayis",  "haziran", "temmuz", "ağustos", "agustos",
    "eylül", "eylul", "ekim",  "kasım", "kasim", "aralık", "aralik", "oca",     "şub",    "sub",     "mar",
    "nis",   "may",   "haz",   "tem",   "ağu",   "agu",    "eyl",    "eki",     "kas",    "ara"};

constexpr std::array<std::string_view, 16> kUnitWords = {"mmHg", "mcg", "mg", "kg", "ml", "mL", "cm", "mm",
                                                         "IU",   "gün", "dk", "sa", "g",  "%",  "U",  "L"};

constexpr std::array<std::string_view, 5> kDataControlTypes = {"Edit", "Document", "DataItem", "ListItem", "ComboBox"};
constexpr std::array<std::string_view, 7> kValueClassFragments = {"edit", "rich", "combo", "label",
                                                                  "grid", "spin", "memo"};

constexpr size_t kMaskLimit = 80;

// The fixed patterns, in the engine's syntax. PCRE2's \b is not the Unicode word boundary, so the month pattern
// spells its boundaries as look-arounds; and PCRE2 has no class intersection, so "a space separator, U+200B or
// U+FEFF, but not U+0020" is a negative look-ahead in front of the class.
constexpr std::string_view kDateYmd = R"(\d{4}[./ -](?:1[0-2]|0?[1-9])[./ -](?:3[01]|[12]\d|0?[1-9]))";
constexpr std::string_view kDateDmy = R"((?:3[01]|[12]\d|0?[1-9])[./ -](?:1[0-2]|0?[1-9])[./ -](?:\d{4}|\d{2}))";
constexpr std::string_view kNumberRun = R"(\d+(?:[ .\-]\d+)*)";
constexpr std::string_view kTime = R"(^\d{1,2}:\d{2}(?::\d{2})?$)";
constexpr std::string_view kNumberUnit = R"(^(?:(%)\s*)?[+-]?\d+(?:[.,]\d+)*(?:\s*(\S+))?$)";
constexpr std::string_view kLineBreak = R"([\r\n\t]+)";
constexpr std::string_view kOddSpace = R"((?! )[\p{Zs}\x{200B}\x{FEFF}])";
constexpr std::string_view kMaskToken = R"(\[(?:tarih|TC\??|sayı:\d+|BÜYÜK HARF: \d+ kelime)\])";

// A fixed pattern that does not compile is a fault of this file; the agent cannot filter without it.
[[noreturn]] void fixed_pattern_failed(const char* what, const RegexError& error) {
    std::fprintf(stderr, "[desktop-agent error] %s: %s\n", what, error.message.c_str());
    std::fflush(stderr);
    std::abort();
}

Regex compile_fixed(std::string_view pattern, const char* what = "sabit desen derlenir") {
    return compile_fixed_pattern(pattern, what);
}

// Each name rewritten so that every i-letter matches all four Turkish i's, joined in table order.
std::string month_alternation() {
    std::string out;
    for (size_t n = 0; n < kMonthNames.size(); ++n) {
        if (n) out += '|';
        std::string_view name = kMonthNames[n];
        for (size_t pos = 0; pos < name.size();) {
            auto step = utf8::next(name, pos);
            if (step.code_point == U'i' || step.code_point == U'ı') {
                out += "[ıiIİ]";
            } else {
                if (step.code_point < 0x80 &&
                    std::string_view(R"(\^$.|?*+()[]{}-/#)").find(static_cast<char>(step.code_point)) !=
                        std::string_view::npos)
                    out += '\\';
                out.append(name.substr(pos, step.length));
            }
            pos += step.length;
        }
    }
    return out;
}

std::string month_date_pattern() {
    const std::string months = month_alternation();
    const std::string not_after_word = fmt::format("(?<![{}])", regex_word_class);
    const std::string not_before_word = fmt::format("(?![{}])", regex_word_class);
    return fmt::format(R"((?i)\d{{1,2}}[./ -]?{0}(?:{1}){2}\.?(?:[./ -]?\d{{4}}|[./ -]?\d{{2}}{2})?|)"
                       R"({0}(?:{1}){2}\.?[./ -]?\d{{4}})",
                       not_after_word, months, not_before_word);
}

const Regex& date_regex(DatePattern pattern) {
    static const Regex ymd = compile_fixed(kDateYmd);
    static const Regex dmy = compile_fixed(kDateDmy);
    static const Regex month = compile_fixed(month_date_pattern(), "ay deseni derlenir");
    switch (pattern) {
        case DatePattern::year_month_day: return ymd;
        case DatePattern::day_month_year: return dmy;
        case DatePattern::month_name: return month;
    }
    return ymd;
}

const Regex& number_run_regex() {
    static const Regex r = compile_fixed(kNumberRun);
    return r;
}
const Regex& time_regex() {
    static const Regex r = compile_fixed(kTime);
    return r;
}
const Regex& number_unit_regex() {
    static const Regex r = compile_fixed(kNumberUnit);
    return r;
}
const Regex& line_break_regex() {
    static const Regex r = compile_fixed(kLineBreak);
    return r;
}
const Regex& odd_space_regex() {
    static const Regex r = compile_fixed(kOddSpace);
    return r;
}

// The text as valid UTF-8, so that match offsets refer to the text we cut; copies only when it must.
std::string_view valid_utf8(std::string_view text, std::string& storage) {
    if (utf8::is_valid(text)) return text;
    storage = utf8::decode_lossy(text);
    return storage;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Stands in for a text whose filtering failed (a match limit hit on an absurd input): it tells the length only,
// so a failure never lets the text itself through.
std::string failed_filter_shape(std::string_view text) {
    return fmt::format("[metin, {} kr]", utf8::count_code_points(text));
}

using Filtered = std::expected<std::string, RegexError>;

// What a text holds that some pass of the filter looks for. A pass whose pattern cannot match is skipped: most
// names of a screen hold no digit and no odd space, and each pass is a regular-expression search.
struct TextTraits {
    bool line_break = false;  // CR, LF or tab
    bool odd_space = false;   // a space separator other than U+0020, U+200B or U+FEFF
    bool digit = false;       // a decimal digit of any script: everything "\d" matches under Unicode rules
    // At least two digits each right after a date separator (".", "/", " ", "-") or after a character that
    // collapsing turns into a space: both numeric date patterns need two such places, and collapsing cannot
    // make new ones.
    bool numeric_date = false;
    // A digit, date separators (or characters collapsing turns into spaces) and then a letter, or four digits in
    // a row: a date with a month name needs one of the two ("12 Mart", "Mart 2024").
    bool month_date = false;
    // Decimal digits in all: a number run is masked only with more than five of them.
    size_t digits = 0;
    bool valid = true;  // well-formed UTF-8
};

// Below U+0660 the only decimal digits are ASCII and the only space separators U+0020 and U+00A0: most letters of
// a Turkish screen are answered without a table search.
constexpr char32_t kFirstNonAsciiDigit = 0x0660;

bool is_odd_space(char32_t cp) {
    if (cp < kFirstNonAsciiDigit) return cp == 0x00A0;
    return unicode::general_category(cp) == unicode::GeneralCategory::Zs || cp == 0x200B || cp == 0xFEFF;
}

bool is_digit(char32_t cp) {
    if (cp < kFirstNonAsciiDigit) return cp >= U'0' && cp <= U'9';
    return unicode::decimal_digit_value(cp) >= 0;
}

// What each ASCII character is to traits_of.
enum AsciiClass : uint8_t { kAsciiDigit = 1, kAsciiSeparator = 2, kAsciiLetter = 4, kAsciiLineBreak = 8 };

constexpr std::array<uint8_t, 128> kAsciiClasses = [] {
    std::array<uint8_t, 128> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = kAsciiDigit;
    for (char c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = kAsciiLetter;
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = kAsciiLetter;
    for (char c : {'.', '/', ' ', '-'}) table[static_cast<size_t>(c)] = kAsciiSeparator;
    for (char c : {'\r', '\n', '\t'}) table[static_cast<size_t>(c)] = kAsciiSeparator | kAsciiLineBreak;
    return table;
}();

TextTraits traits_of(std::string_view text) {
    TextTraits t;
    bool after_separator = false;
    int digits_after_separator = 0;
    int digit_run = 0;
    bool previous_digit = false;
    bool digit_then_separators = false;
    for (size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        bool digit = false;
        bool separator = false;
        bool letter = false;
        if (byte < 0x80) {
            const uint8_t kind = kAsciiClasses[byte];
            t.line_break = t.line_break || (kind & kAsciiLineBreak);
            digit = kind & kAsciiDigit;
            separator = kind & kAsciiSeparator;
            letter = kind & kAsciiLetter;
            ++pos;
        } else {
            const auto step = utf8::next(text, pos);
            // A U+FFFD that is not written as itself stands for bytes that are not UTF-8.
            if (step.code_point == utf8::replacement_char && text.substr(pos, step.length) != "\xEF\xBF\xBD")
                t.valid = false;
            separator = is_odd_space(step.code_point);
            t.odd_space = t.odd_space || separator;
            digit = is_digit(step.code_point);
            letter = !separator && !digit;  // counted generously: any other character may begin a month name
            pos += step.length;
        }
        t.digit = t.digit || digit;
        t.digits += digit ? 1 : 0;
        if (digit && after_separator) ++digits_after_separator;
        after_separator = separator;
        if (letter && digit_then_separators) t.month_date = true;
        digit_run = digit ? digit_run + 1 : 0;
        if (digit_run >= 4) t.month_date = true;
        // A digit followed by one or more separators, and nothing else yet.
        digit_then_separators = separator && (digit_then_separators || previous_digit);
        previous_digit = digit;
    }
    t.numeric_date = digits_after_separator >= 2;
    return t;
}

// The text as valid UTF-8 (a decoded copy in `storage` only when it is not) with its traits, in one pass over a
// well-formed text.
std::pair<std::string_view, TextTraits> valid_with_traits(std::string_view text, std::string& storage) {
    TextTraits traits = traits_of(text);
    if (traits.valid) return {text, traits};
    storage = utf8::decode_lossy(text);
    return {storage, traits_of(storage)};
}

Filtered collapse_checked(std::string_view text, const TextTraits& traits) {
    std::string out(text);
    if (traits.line_break) {
        auto replaced = line_break_regex().replace_all(out, " ");
        if (!replaced) return std::unexpected(replaced.error());
        out = std::move(*replaced);
    }
    if (traits.odd_space) {
        auto replaced = odd_space_regex().replace_all(out, " ");
        if (!replaced) return std::unexpected(replaced.error());
        out = std::move(*replaced);
    }
    return out;
}

using Collapsed = std::expected<std::string_view, RegexError>;

// The collapsed text: `text` itself when it holds nothing to collapse, else the collapsed copy in `storage`.
Collapsed collapse_view(std::string_view text, const TextTraits& traits, std::string& storage) {
    if (!traits.line_break && !traits.odd_space) return text;
    auto collapsed = collapse_checked(text, traits);
    if (!collapsed) return std::unexpected(collapsed.error());
    storage = std::move(*collapsed);
    return std::string_view(storage);
}

// Every pass runs: what the shortcuts above are checked against.
constexpr TextTraits kEveryPass{true, true, true, true, true, SIZE_MAX};

Filtered collapse_checked(std::string_view text) { return collapse_checked(text, traits_of(text)); }

Filtered replace_dates_checked(std::string_view text, DatePattern pattern) {
    auto matches = date_regex(pattern).find_all(text);
    if (!matches) return std::unexpected(matches.error());
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (const auto& m : *matches) {
        bool digit_before = m.start > 0 && is_ascii_digit(text[m.start - 1]);
        bool digit_after = m.end < text.size() && is_ascii_digit(text[m.end]);
        if (digit_before || digit_after) continue;
        out.append(text.substr(copied, m.start - copied));
        out += "[tarih]";
        copied = m.end;
    }
    out.append(text.substr(copied));
    return out;
}

// The three date passes in order, each only when the text has the places its pattern needs.
Filtered replace_all_dates(std::string_view text, const TextTraits& traits) {
    Filtered out = std::string(text);
    if (traits.numeric_date) {
        out = replace_dates_checked(*out, DatePattern::year_month_day);
        if (!out) return out;
        out = replace_dates_checked(*out, DatePattern::day_month_year);
        if (!out) return out;
    }
    if (traits.month_date) out = replace_dates_checked(*out, DatePattern::month_name);
    return out;
}

// The decimal digits of a number run, of any script, as values 0..9; separators are skipped.
std::vector<int> digit_values(std::string_view run) {
    std::vector<int> digits;
    for (size_t pos = 0; pos < run.size();) {
        auto step = utf8::next(run, pos);
        int value = unicode::decimal_digit_value(step.code_point);
        if (value >= 0) digits.push_back(value);
        pos += step.length;
    }
    return digits;
}

Filtered mask_digit_runs(std::string_view text) {
    auto matches = number_run_regex().find_all(text);
    if (!matches) return std::unexpected(matches.error());
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (const auto& m : *matches) {
        std::string_view run = text.substr(m.start, m.end - m.start);
        std::vector<int> digits = digit_values(run);
        out.append(text.substr(copied, m.start - copied));
        if (digits.size() == 11 && is_valid_identity_number(digits))
            out += "[TC]";
        else if (digits.size() <= 5)
            out.append(run);
        else
            out += fmt::format("[sayı:{}]", digits.size());
        copied = m.end;
    }
    out.append(text.substr(copied));
    return out;
}

Filtered mask_checked(std::string_view text, bool mask_dates, const TextTraits& traits) {
    std::string storage;
    auto collapsed = collapse_view(text, traits, storage);
    if (!collapsed) return std::unexpected(collapsed.error());
    // Collapsing only turns spaces into spaces: a text without digits has none after it either, and every date
    // pattern and the number runs need one.
    if (!traits.digit) return truncate_chars(*collapsed, kMaskLimit);
    Filtered c = Filtered(std::string(*collapsed));
    if (mask_dates) {
        c = replace_all_dates(*c, traits);
        if (!c) return c;
    }
    // Dates only take digits away, so a text with five digits or fewer has no run to mask.
    if (traits.digits > 5) c = mask_digit_runs(*c);
    if (!c) return c;
    return truncate_chars(*c, kMaskLimit);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t piece_start = std::string_view::npos;
    for (size_t pos = 0; pos < text.size();) {
        auto step = utf8::next(text, pos);
        if (unicode::is_white_space(step.code_point)) {
            if (piece_start != std::string_view::npos) pieces.push_back(text.substr(piece_start, pos - piece_start));
            piece_start = std::string_view::npos;
        } else if (piece_start == std::string_view::npos) {
            piece_start = pos;
        }
        pos += step.length;
    }
    if (piece_start != std::string_view::npos) pieces.push_back(text.substr(piece_start));
    return pieces;
}

bool is_time_piece_char(char32_t cp) { return cp == U':' || is_digit(cp); }

// Whether the dates of a value could leave nothing but "[tarih]" and times (white space aside): the only use of
// the date passes in a value shape. That needs the first date at the very start (one replacement in all: any
// other would leave "[tarih]" in a piece that is not a time), or the text starting with "[tarih]" itself. A
// date begins with a digit or with a month name (letters that fold to o, s, m, n, h, t, a, e or k, the non-ASCII
// ones counted generously) and spans at most three pieces (its separators hold at most two spaces), so from the
// fourth piece on every piece must be a time already.
bool may_be_date_only(std::string_view t) {
    if (t.empty()) return false;
    const char32_t first = utf8::next(t, 0).code_point;
    const bool can_start =
        is_digit(first) || first == U'[' || first >= 0x80 ||
        std::string_view("oOsSmMnNhHtTaAeEkK").find(static_cast<char>(first)) != std::string_view::npos;
    if (!can_start) return false;
    size_t piece = 0;
    bool in_piece = false;
    for (size_t pos = 0; pos < t.size();) {
        const auto step = utf8::next(t, pos);
        if (unicode::is_white_space(step.code_point)) {
            in_piece = false;
        } else {
            if (!in_piece) ++piece;
            in_piece = true;
            if (piece > 3 && !is_time_piece_char(step.code_point)) return false;
        }
        pos += step.length;
    }
    return true;
}

// `every_pass`: no shortcut at all (the reference the shortcuts are tested against).
Filtered value_shape_checked(std::string_view text, const TextTraits& traits, bool every_pass) {
    std::string storage;
    auto collapsed = collapse_view(text, traits, storage);
    if (!collapsed) return std::unexpected(collapsed.error());
    std::string_view t = unicode::trim_white_space(*collapsed);
    if (t.empty()) return std::string("[boş]");

    // Dates and numbers need a digit; without one only the text's length is left to tell. Collapsing and
    // trimming only touch white space, so the text's digits are still those of `traits`.
    const bool digit = traits.digit;
    const bool dates = digit && (every_pass || may_be_date_only(t));
    Filtered dated;
    std::string_view d = t;
    if (dates) {
        dated = replace_all_dates(t, traits);
        if (!dated) return dated;
        d = *dated;
    }
    // The first piece can only be "[tarih]" when the text begins with it (t has no leading white space).
    auto pieces = every_pass || d.starts_with("[tarih]") ? split_white_space(d) : std::vector<std::string_view>{};
    if (!pieces.empty() && pieces.front() == "[tarih]") {
        bool all_times = true;
        for (size_t i = 1; i < pieces.size() && all_times; ++i) {
            auto is_time = time_regex().is_match(pieces[i]);
            if (!is_time) return std::unexpected(is_time.error());
            all_times = *is_time;
        }
        if (all_times) return std::string("[tarih]");
    }

    // The number pattern is anchored at the start, where it needs "%", a sign or a digit.
    const char32_t first = utf8::next(t, 0).code_point;
    const bool number_start = first == U'%' || first == U'+' || first == U'-' || is_digit(first);
    auto number = digit && (every_pass || number_start) ? number_unit_regex().find(t)
                                                        : std::expected<std::optional<RegexMatch>, RegexError>();
    if (!number) return std::unexpected(number.error());
    if (*number) {
        const auto& groups = (*number)->groups;
        std::optional<std::string> unit;
        if (groups.size() > 1 && groups[1])
            unit = groups[1];
        else if (groups.size() > 2 && groups[2])
            unit = groups[2];
        if (!unit) return std::string("[sayı]");
        if (std::find(kUnitWords.begin(), kUnitWords.end(), *unit) != kUnitWords.end())
            return fmt::format("[sayı+birim:{}]", *unit);
    }
    return "[metin, " + std::to_string(utf8::count_code_points(t)) + " kr]";
}

}  // namespace

Regex compile_fixed_pattern(std::string_view pattern, const char* what) {
    auto compiled = Regex::compile(pattern);
    if (!compiled) fixed_pattern_failed(what, compiled.error());
    return std::move(*compiled);
}

std::span<const std::string_view> month_names() { return kMonthNames; }
std::span<const std::string_view> unit_words() { return kUnitWords; }

bool is_valid_identity_number(std::span<const int> d) {
    if (d.size() != 11 || d[0] == 0) return false;
    int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    int even = d[1] + d[3] + d[5] + d[7];
    int tenth = (odd * 7 - even) % 10;
    if (tenth < 0) tenth += 10;
    if (tenth != d[9]) return false;
    int sum = 0;
    for (size_t i = 0; i < 10; ++i) sum += d[i];
    return sum % 10 == d[10];
}

std::string collapse_whitespace(std::string_view text) {
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    auto out = collapse_checked(valid);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string replace_dates(std::string_view text, DatePattern pattern) {
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    auto out = replace_dates_checked(valid, pattern);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string mask_text(std::string_view text, bool mask_dates) {
    if (text.empty()) return {};
    std::string storage;
    const auto [valid, traits] = valid_with_traits(text, storage);
    auto out = mask_checked(valid, mask_dates, traits);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string mask_text_every_pass(std::string_view text, bool mask_dates) {
    if (text.empty()) return {};
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    auto out = mask_checked(valid, mask_dates, kEveryPass);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string collapse_whitespace_every_pass(std::string_view text) {
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    auto out = collapse_checked(valid, kEveryPass);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

bool is_filter_digit(char32_t cp) { return is_digit(cp); }
bool is_filter_odd_space(char32_t cp) { return is_odd_space(cp); }

bool mask_changes_text(std::string_view text) {
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    const TextTraits traits = traits_of(valid);
    auto masked = mask_checked(valid, true, traits);
    auto collapsed = collapse_checked(valid, traits);
    // A text the filter could not read counts as changed: the caller must not show it as it is.
    if (!masked || !collapsed) return true;
    return *masked != *collapsed;
}

std::string_view element_text(const ElementProps& element) {
    if ((element.control_type == "Edit" || element.control_type == "Document") && !element.value.empty())
        return element.value;
    return element.name;
}

bool is_data_control(std::string_view control_type, bool in_grid, bool forced) {
    if (forced) return true;
    if (std::find(kDataControlTypes.begin(), kDataControlTypes.end(), control_type) != kDataControlTypes.end())
        return true;
    return in_grid && control_type != "Header" && control_type != "HeaderItem";
}

bool is_value_control(const ElementProps& element, bool in_grid) {
    if (is_data_control(element.control_type, in_grid, false)) return true;
    if (element.control_type == "Spinner" || element.control_type == "ComboBox") return true;
    return has_value_class_fragment(element.class_name);
}

bool has_value_class_fragment(std::string_view class_name) {
    return contains_any_folded(class_name, std::span<const std::string_view>(kValueClassFragments));
}

std::string shape_value(const ElementProps& element, bool in_grid) {
    if (!is_value_control(element, in_grid)) return plain_text_shape(element_text(element));
    std::string storage;
    const auto [valid, traits] = valid_with_traits(element_text(element), storage);
    auto out = value_shape_checked(valid, traits, false);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string value_shape_every_pass(std::string_view text) {
    std::string storage;
    std::string_view valid = valid_utf8(text, storage);
    auto out = value_shape_checked(valid, kEveryPass, true);
    return out ? std::move(*out) : failed_filter_shape(valid);
}

std::string plain_text_shape(std::string_view text) {
    // A digit run is what "\d+" finds under Unicode rules: a maximal run of decimal digits of any script.
    size_t chars = 0;
    size_t runs = 0;
    bool in_run = false;
    for (size_t pos = 0; pos < text.size();) {
        auto step = utf8::next(text, pos);
        bool digit = unicode::decimal_digit_value(step.code_point) >= 0;
        if (digit && !in_run) ++runs;
        in_run = digit;
        ++chars;
        pos += step.length;
    }
    return "[metin, " + std::to_string(chars) + " kr, " + std::to_string(runs) + " sayı]";
}

const Regex& mask_token_regex() {
    static const Regex r = compile_fixed(kMaskToken);
    return r;
}

}  // namespace helvo::agent
