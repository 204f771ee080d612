#include "core/desktop_event.h"

#include <type_traits>

#include <fmt/format.h>

namespace helvo::agent {

std::string_view mouse_button_text(MouseButton button) {
    switch (button) {
        case MouseButton::left: return "left";
        case MouseButton::right: return "right";
        case MouseButton::middle: return "middle";
    }
    return "left";
}

std::string hwnd_text(uint64_t hwnd) { return fmt::format("0x{:X}", hwnd); }

bool watch_admits(const WatchFilter& filter, const DesktopEvent::Kind& kind) {
    return std::visit(
        [&](const auto& event) {
            using E = std::decay_t<decltype(event)>;
            namespace de = desktop_event;
            if constexpr (std::is_same_v<E, de::WindowOpened> || std::is_same_v<E, de::WindowClosed> ||
                          std::is_same_v<E, de::Foreground>)
                return filter.windows;
            else if constexpr (std::is_same_v<E, de::MenuStart> || std::is_same_v<E, de::MenuEnd>)
                return filter.menus;
            else if constexpr (std::is_same_v<E, de::Focus>)
                return filter.focus;
            else if constexpr (std::is_same_v<E, de::Click>)
                return filter.clicks;
            else if constexpr (std::is_same_v<E, de::TreeChanged>)
                return filter.tree || filter.values;
            else
                return true;  // Exit always; Mark never comes from a watch but is never filtered either
        },
        kind);
}

}  // namespace helvo::agent
