#pragma once
// The main window's icon: a 256 × 256 RGBA PNG that is part of the program (src/icons/helvo-256.png).

#include <cstdint>
#include <span>

namespace helvo {

std::span<const std::uint8_t> window_icon_png();

}  // namespace helvo
