#pragma once
// UTF-8 and UTF-16 helpers shared by both programs.
//
// Bytes from outside (standard input, files, the clipboard) are turned into valid UTF-8 with `decode_lossy`, which
// replaces every ill-formed sequence by U+FFFD using the "maximal subpart" rule of the Unicode standard: a truncated
// but otherwise well-started sequence becomes one U+FFFD, every other bad byte becomes one U+FFFD of its own.
// The other functions expect valid UTF-8 unless they say otherwise.
// All functions are pure and safe to call from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace helvo::utf8 {

inline constexpr char32_t replacement_char = U'\uFFFD';

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// Length of the longest well-formed prefix of `bytes`.
std::size_t valid_prefix_length(std::string_view bytes);

// `bytes` as valid UTF-8, ill-formed sequences replaced by U+FFFD (see above). Valid input comes back unchanged.
std::string decode_lossy(std::string_view bytes);

// One decoded step: the code point and how many bytes it took. An ill-formed sequence gives U+FFFD and the length
// of its maximal subpart (at least 1), so a loop over `next` never stalls and matches `decode_lossy`.
struct Step {
    char32_t code_point;
    std::size_t length;
};
// Decodes the sequence that starts at `pos` (pos < bytes.size()).
Step next(std::string_view bytes, std::size_t pos);

// Appends the UTF-8 form of `cp`; a surrogate or a value above U+10FFFF is appended as U+FFFD.
void append(std::string& out, char32_t cp);

// The code points of `bytes` (lossy as in `decode_lossy`).
std::u32string to_code_points(std::string_view bytes);
std::string from_code_points(std::u32string_view cps);

// Number of code points (lossy counting as in `decode_lossy`).
std::size_t count_code_points(std::string_view bytes);

// UTF-16 for Windows interfaces. `to_utf16` decodes lossily; `from_utf16` turns unpaired surrogates into U+FFFD.
std::u16string to_utf16(std::string_view bytes);
std::string from_utf16(std::u16string_view units);

}  // namespace helvo::utf8
