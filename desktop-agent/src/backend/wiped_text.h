#pragma once
// Texts read from the target's clipboard or windows may hold patient data: they are overwritten before their
// memory goes back to the allocator, so no copy lingers in freed memory.

#include <optional>
#include <string>

namespace helvo::agent {

// Overwrites the text's bytes with zeros, then empties it and gives its memory back.
void drop_wiped_text(std::string& text);
// The same for a text that may be absent; it is absent afterwards.
void drop_wiped_text(std::optional<std::string>& text);

}  // namespace helvo::agent
