#include "backend/wiped_text.h"

namespace helvo::agent {

void drop_wiped_text(std::string& text) {
    // Written through a volatile pointer so the stores are not dropped as dead before the release.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
    text.shrink_to_fit();
}

void drop_wiped_text(std::optional<std::string>& text) {
    if (text) drop_wiped_text(*text);
    text.reset();
}

}  // namespace helvo::agent
