#include "core/text_cut.h"

#include "common/utf8.h"

namespace helvo::agent {

namespace {

constexpr std::string_view kEllipsis = "…";

}  // namespace

std::string truncate_chars(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (count == limit) return std::string(text.substr(0, pos)) + std::string(kEllipsis);
        pos += utf8::next(text, pos).length;
        ++count;
    }
    return std::string(text);
}

std::string first_chars(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < limit && pos < text.size(); ++n) pos += utf8::next(text, pos).length;
    return std::string(text.substr(0, pos));
}

}  // namespace helvo::agent
