#pragma once
// Texts cut to a number of characters (code points, never inside one), for messages and log lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace helvo::agent {

// The first `limit` characters followed by "…" when the text is longer; otherwise the text.
std::string truncate_chars(std::string_view text, std::size_t limit);
// The first `limit` characters of a text (no mark when cut).
std::string first_chars(std::string_view text, std::size_t limit);

}  // namespace helvo::agent
