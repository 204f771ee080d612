#pragma once
// The privacy filter: every visible text of the target (element names, window titles, values in events and step
// reports) passes through it before the agent writes it anywhere. mask_text keeps a text readable but replaces
// dates, identity numbers and longer digit runs by tokens and cuts it to 80 characters; the shape functions
// replace a text entirely by a short description of its form.
//
// Texts are UTF-8 (ill-formed bytes are read as U+FFFD); lengths count Unicode scalar values. All functions are
// pure and may be called from any thread; the fixed patterns are compiled once, on first use.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/element.h"
#include "core/text_cut.h"

namespace helvo {
class Regex;
}

namespace helvo::agent {

// The 32 month names (full and short, with and without Turkish letters) that make a date out of a day or a year.
std::span<const std::string_view> month_names();
// The 16 unit words a number may carry in a value shape (compared exactly).
std::span<const std::string_view> unit_words();

// Runs of CR, LF and tab become one space; every other space separator, U+200B and U+FEFF become a space.
// Nothing is trimmed.
std::string collapse_whitespace(std::string_view text);

// Which fixed date pattern replace_dates looks for.
enum class DatePattern { year_month_day, day_month_year, month_name };

// Replaces each match of the pattern by "[tarih]", except a match with an ASCII digit right before or after it.
std::string replace_dates(std::string_view text, DatePattern pattern);

// Collapses white space, masks dates (when asked), identity numbers ("[TC]") and digit runs of more than five
// digits ("[sayı:n]"), then cuts the result to 80 characters plus "…".
std::string mask_text(std::string_view text, bool mask_dates);

// mask_text and collapse_whitespace with every pass run whatever the text holds. The filter skips a pass whose
// pattern cannot match (no digit: no dates and number runs; no CR, LF, tab or odd space: no collapsing); these are
// the reference that shortcut is tested against.
std::string mask_text_every_pass(std::string_view text, bool mask_dates);
std::string collapse_whitespace_every_pass(std::string_view text);
// The value shape of a text (what shape_value gives a value control holding it) with every pass run.
std::string value_shape_every_pass(std::string_view text);
// The characters the shortcut looks for: decimal digits of any script, and the odd spaces of collapse_whitespace.
bool is_filter_digit(char32_t cp);
bool is_filter_odd_space(char32_t cp);

// True when mask_text (dates masked) changes the text beyond collapsing its white space.
bool mask_changes_text(std::string_view text);

// The element's value for "Edit" and "Document" elements when it is not empty, else its name.
std::string_view element_text(const ElementProps& element);
bool is_data_control(std::string_view control_type, bool in_grid, bool forced);
bool is_value_control(const ElementProps& element, bool in_grid);
// True when the class name, folded, contains one of the fragments of value classes ("edit", "grid", ...).
bool has_value_class_fragment(std::string_view class_name);

// "[boş]", "[tarih]", "[sayı]", "[sayı+birim:kg]" or "[metin, n kr]" for value controls; plain_text_shape of
// the element text for every other element.
std::string shape_value(const ElementProps& element, bool in_grid);

// "[metin, n kr, m sayı]": n characters, m digit runs.
std::string plain_text_shape(std::string_view text);

// Compiles one of the agent's own fixed patterns; a failure is a fault of the program and stops the agent with
// `what` on standard error.
Regex compile_fixed_pattern(std::string_view pattern, const char* what = "sabit desen derlenir");

// The pattern of the tokens the filter writes (and two it accepts but never writes), for telling masked texts.
const Regex& mask_token_regex();

// True when the 11 digit values (each 0..9) pass the identity-number checksum.
bool is_valid_identity_number(std::span<const int> digits);

}  // namespace helvo::agent
