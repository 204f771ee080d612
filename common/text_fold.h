#pragma once
// Comparison form of Turkish texts. Application names, window titles and class names arrive with the four Turkish
// i-letters (i, İ, ı, I) used inconsistently; words from profiles and tables are written in lower case with a
// plain i. `fold_turkish` makes all four the same letter and lower-cases the rest with the default Unicode mapping.
// Pure functions, safe from any thread.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace helvo {

// Drops U+0307 COMBINING DOT ABOVE, writes i for İ, ı and I, then applies the default lower-case mapping (final
// sigma included). Ill-formed UTF-8 is read as U+FFFD.
std::string fold_turkish(std::string_view text);

// True when the folded `text` contains any fragment as a substring; an empty text never matches. Fragments are
// not folded: callers write them in the comparison form (lower case, i for every i-letter). An empty fragment
// matches every non-empty text.
bool contains_any_folded(std::string_view text, std::span<const std::string_view> fragments);
bool contains_any_folded(std::string_view text, std::span<const std::string> fragments);
bool contains_any_folded(std::string_view text, std::initializer_list<std::string_view> fragments);

// True when the two texts are the same but for the case of ASCII letters (names of protocols, headers and font
// families); other bytes compare as they are.
bool equals_ascii_case(std::string_view a, std::string_view b);

}  // namespace helvo
