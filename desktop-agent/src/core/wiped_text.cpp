#include "core/wiped_text.h"

namespace helvo::agent {

void wipe_memory(void* data, std::size_t size) {
    // Written through a volatile pointer so the stores are not dropped as dead before the release.
    volatile unsigned char* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void drop_wiped_text(std::string& text) {
    text.resize(text.capacity());
    wipe_memory(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

void drop_wiped_text(std::optional<std::string>& text) {
    if (text) drop_wiped_text(*text);
    text.reset();
}

void drop_wiped_text(std::u16string& text) {
    text.resize(text.capacity());
    wipe_memory(text.data(), text.size() * sizeof(char16_t));
    text.clear();
    text.shrink_to_fit();
}

void drop_wiped_text(std::vector<unsigned char>& bytes) {
    bytes.resize(bytes.capacity());
    wipe_memory(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
}

}  // namespace helvo::agent
