#include "window_icon.h"

#include <cstddef>

namespace helvo {

namespace embedded {
extern const unsigned char window_icon_png[];
extern const std::size_t window_icon_png_size;
}  // namespace embedded

std::span<const std::uint8_t> window_icon_png() {
    return {reinterpret_cast<const std::uint8_t*>(embedded::window_icon_png), embedded::window_icon_png_size};
}

}  // namespace helvo
