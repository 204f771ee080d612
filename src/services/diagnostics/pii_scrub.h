#pragma once
// Removes personal and secret data (identity numbers, phone numbers, e-mail addresses, session cookies, passwords
// and keys, authorisation tokens, long digit runs) from text before it reaches the log file or a problem report.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace helvo::services::diagnostics {

// Applies the redaction rules in their fixed order; each rule sees the output of the ones before it. Text that is
// not valid UTF-8 is decoded with U+FFFD first. Reads the text once, in time linear in its length, and never fails.
// Safe from any thread.
std::string scrub_pii(std::string_view text);

// Whether a secret's value would start right after `line` (a key word and its separator, or a key word or scheme
// word and nothing after; a pair's name holding a key word, its value still to come; a private key's opening line
// and what follows it before its closing line): output that comes line by line holds such a line back and scrubs it
// with the next one.
bool awaits_secret_value(std::string_view line);

// Whether a key word of the scrubber (in any of its forms and spellings: "jeton", "BELİRTEÇLERİM", "apiKey") stands
// anywhere in `name`: the member names whose values the client state never sends are judged by the same words as
// the text. `name` need not be valid UTF-8.
bool holds_key_word(std::string_view name);

// Scrubs every string inside `value` in place, at any depth, object member names included (names that scrub to one
// text stay apart: " (2)", " (3)"… is added to the later ones); a number that scrubs to another text (an identity
// or phone number kept as a number) becomes that text; booleans and null are left as they are.
void scrub_json_strings(nlohmann::json& value);
void scrub_json_strings(nlohmann::ordered_json& value);

}  // namespace helvo::services::diagnostics
