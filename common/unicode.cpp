#include "common/unicode.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "common/utf8.h"

namespace helvo::unicode {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};
struct ValueRange {
    char32_t first;
    char32_t last;
    int value;
};
struct Mapping {
    char32_t from;
    char32_t to;
};
struct SpecialMapping {
    char32_t from;
    char32_t to[3];
    int length;
};

#include "unicode_tables.inc"

template <class R, std::size_t N>
const R* find_range(const R (&ranges)[N], char32_t cp) {
    const auto it =
        std::upper_bound(std::begin(ranges), std::end(ranges), cp, [](char32_t c, const R& r) { return c < r.first; });
    if (it == std::begin(ranges)) return nullptr;
    const R* r = &*std::prev(it);
    return cp <= r->last ? r : nullptr;
}

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t cp) {
    return find_range(ranges, cp) != nullptr;
}

template <class M, std::size_t N>
const M* find_mapping(const M (&table)[N], char32_t cp) {
    const auto it =
        std::lower_bound(std::begin(table), std::end(table), cp, [](const M& m, char32_t c) { return m.from < c; });
    return it != std::end(table) && it->from == cp ? &*it : nullptr;
}

constexpr std::array<std::string_view, 30> names = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                                    "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
                                                    "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t final_sigma = 0x03C2;
constexpr char32_t small_sigma = 0x03C3;

// True when, walking from `it` towards `end`, case-ignorable characters are followed by a cased one.
template <class It>
bool case_ignorable_then_cased(It it, It end) {
    for (; it != end; ++it) {
        if (is_case_ignorable(*it)) continue;
        return is_cased(*it);
    }
    return false;
}

template <std::size_t N>
void append_mapped(std::u32string& out, char32_t cp, const SpecialMapping (&special)[N], const Mapping* simple) {
    if (const SpecialMapping* s = find_mapping(special, cp)) {
        out.append(s->to, static_cast<std::size_t>(s->length));
    } else if (simple) {
        out.push_back(simple->to);
    } else {
        out.push_back(cp);
    }
}

}  // namespace

GeneralCategory general_category(char32_t cp) {
    const ValueRange* r = find_range(category_ranges, cp);
    return r ? static_cast<GeneralCategory>(r->value) : GeneralCategory::Cn;
}

std::string_view category_name(GeneralCategory category) { return names[static_cast<std::size_t>(category)]; }

bool is_letter(char32_t cp) { return general_category(cp) <= GeneralCategory::Lo; }
bool is_mark(char32_t cp) {
    const auto c = general_category(cp);
    return c >= GeneralCategory::Mn && c <= GeneralCategory::Me;
}
bool is_numeric(char32_t cp) {
    const auto c = general_category(cp);
    return c >= GeneralCategory::Nd && c <= GeneralCategory::No;
}
bool is_punctuation(char32_t cp) {
    const auto c = general_category(cp);
    return c >= GeneralCategory::Pc && c <= GeneralCategory::Po;
}

int decimal_digit_value(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    const ValueRange* r = find_range(decimal_digit_ranges, cp);
    return r ? r->value + static_cast<int>(cp - r->first) : -1;
}

bool is_white_space(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
    return in_ranges(white_space_ranges, cp);
}
bool is_alphabetic(char32_t cp) { return in_ranges(alphabetic_ranges, cp); }
bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }
bool is_cased(char32_t cp) { return in_ranges(cased_ranges, cp); }
bool is_case_ignorable(char32_t cp) { return in_ranges(case_ignorable_ranges, cp); }
bool is_lowercase(char32_t cp) { return in_ranges(lowercase_ranges, cp); }
bool is_uppercase(char32_t cp) { return in_ranges(uppercase_ranges, cp); }

std::u32string to_lower(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t cp = text[i];
        if (cp < 0x80) {
            out.push_back(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
            continue;
        }
        if (cp == capital_sigma) {
            // Final sigma: a cased letter before it (case-ignorables skipped) and none after it.
            const bool preceded =
                case_ignorable_then_cased(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - i), text.rend());
            const bool followed =
                case_ignorable_then_cased(text.begin() + static_cast<std::ptrdiff_t>(i + 1), text.end());
            out.push_back(preceded && !followed ? final_sigma : small_sigma);
            continue;
        }
        append_mapped(out, cp, special_lower, find_mapping(simple_lower, cp));
    }
    return out;
}

std::string to_lower(std::string_view text) { return utf8::from_code_points(to_lower(utf8::to_code_points(text))); }

std::u32string to_upper(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(cp >= 'a' && cp <= 'z' ? cp - 32 : cp);
            continue;
        }
        append_mapped(out, cp, special_upper, find_mapping(simple_upper, cp));
    }
    return out;
}

std::string to_upper(std::string_view text) { return utf8::from_code_points(to_upper(utf8::to_code_points(text))); }

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const utf8::Step s = utf8::next(text, begin);
        if (!is_white_space(s.code_point)) break;
        begin += s.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const utf8::Step s = utf8::next(text, start);
        if (s.length != end - start || !is_white_space(s.code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace helvo::unicode
