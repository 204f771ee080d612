#pragma once
// Unicode character properties and default case mapping, from tables generated at build time out of the Unicode
// Character Database that the build machine has (Debian's unicode-data), so that Linux and the Windows cross
// build answer identically and no locale or platform library is asked.
//
// Texts (std::string_view) are UTF-8; ill-formed bytes are read as U+FFFD. All functions are pure and safe to call
// from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace helvo::unicode {

enum class GeneralCategory : std::uint8_t {
    Lu,
    Ll,
    Lt,
    Lm,
    Lo,  // letters
    Mn,
    Mc,
    Me,  // marks
    Nd,
    Nl,
    No,  // numbers
    Pc,
    Pd,
    Ps,
    Pe,
    Pi,
    Pf,
    Po,  // punctuation
    Sm,
    Sc,
    Sk,
    So,  // symbols
    Zs,
    Zl,
    Zp,  // separators
    Cc,
    Cf,
    Cs,
    Co,
    Cn,  // other; Cn for every unassigned code point
};

GeneralCategory general_category(char32_t cp);
// Two-letter name ("Lu", "Nd", ...).
std::string_view category_name(GeneralCategory category);

bool is_letter(char32_t cp);       // L*
bool is_mark(char32_t cp);         // M*
bool is_numeric(char32_t cp);      // N*
bool is_punctuation(char32_t cp);  // P*

// The value 0..9 of a decimal digit (general category Nd) of any script; -1 for every other code point.
int decimal_digit_value(char32_t cp);

bool is_white_space(char32_t cp);     // White_Space
bool is_alphabetic(char32_t cp);      // Alphabetic
bool is_alphanumeric(char32_t cp);    // Alphabetic or N*
bool is_cased(char32_t cp);           // Cased
bool is_case_ignorable(char32_t cp);  // Case_Ignorable
bool is_lowercase(char32_t cp);       // Lowercase
bool is_uppercase(char32_t cp);       // Uppercase

// Default (language-independent) full case mappings: SpecialCasing's unconditional entries (U+0130 lower-cases
// to "i" + U+0307, "ß" upper-cases to "SS"), and for lower case the final-sigma rule (Σ at the end of a word
// becomes ς). Characters without a mapping stay as they are.
std::u32string to_lower(std::u32string_view text);
std::string to_lower(std::string_view text);
std::u32string to_upper(std::u32string_view text);
std::string to_upper(std::string_view text);

// `text` without White_Space characters at either end (a view into `text`, which must be valid UTF-8).
std::string_view trim_white_space(std::string_view text);
// Empty or white space only.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace helvo::unicode
