#include "common/text_fold.h"

#include <algorithm>

#include "common/unicode.h"
#include "common/utf8.h"

namespace helvo {

std::string fold_turkish(std::string_view text) {
    // ASCII folds to its ASCII lower case ("I" to "i" as well); class names and fragments are mostly ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::u32string cps;
    cps.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Step s = utf8::next(text, pos);
        pos += s.length;
        switch (s.code_point) {
            case 0x0307: break;  // the dot of a decomposed İ (or any other): dropped so that İ and I fold alike
            case 0x0130:
            case 0x0131:
            case U'I': cps.push_back(U'i'); break;
            default: cps.push_back(s.code_point);
        }
    }
    return utf8::from_code_points(unicode::to_lower(cps));
}

namespace {

template <class Fragments>
bool contains_any(std::string_view text, const Fragments& fragments) {
    if (text.empty()) return false;
    const std::string folded = fold_turkish(text);
    for (const auto& fragment : fragments) {
        if (folded.find(std::string_view(fragment)) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool contains_any_folded(std::string_view text, std::span<const std::string_view> fragments) {
    return contains_any(text, fragments);
}
bool contains_any_folded(std::string_view text, std::span<const std::string> fragments) {
    return contains_any(text, fragments);
}
bool contains_any_folded(std::string_view text, std::initializer_list<std::string_view> fragments) {
    return contains_any(text, fragments);
}

bool equals_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace helvo
