#pragma once
// Texts read from the target's clipboard or windows may hold patient data: they are overwritten before their
// memory goes back to the allocator, so no copy lingers in freed memory. The one wipe helper of the agent.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace helvo::agent {

// Overwrites `size` bytes with zeros in a way the compiler keeps.
void wipe_memory(void* data, std::size_t size);

// Overwrites the text's bytes with zeros, then empties it and gives its memory back.
void drop_wiped_text(std::string& text);
// The same for a text that may be absent; it is absent afterwards.
void drop_wiped_text(std::optional<std::string>& text);
// The same for UTF-16 copies and raw bytes: the whole allocated capacity is overwritten, not only the used part.
void drop_wiped_text(std::u16string& text);
void drop_wiped_text(std::vector<unsigned char>& bytes);

}  // namespace helvo::agent
