#pragma once
// Fixed lists of names (class names, control types, fragments) that the presenters look a text up in.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace helvo::agent {

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace helvo::agent
