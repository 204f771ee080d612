#pragma once
// Raw desktop events as an event source delivers them (the Windows event thread, the fake backend's script
// thread) and the filter that selects their families. Plain values; they travel on Sender/Receiver channels.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/channel.h"
#include "core/element.h"

namespace helvo::agent {

enum class MouseButton : uint8_t { left, right, middle };

// "left", "right", "middle".
std::string_view mouse_button_text(MouseButton button);

namespace desktop_event {

// A top-level window of the process became visible.
struct WindowOpened {
    uint64_t hwnd = 0;
    std::string class_name;
    WindowKind kind = WindowKind::window;
    friend bool operator==(const WindowOpened&, const WindowOpened&) = default;
};
// A known top-level window was destroyed or hidden; the class is known only when its opening was seen.
struct WindowClosed {
    uint64_t hwnd = 0;
    std::optional<std::string> class_name;
    friend bool operator==(const WindowClosed&, const WindowClosed&) = default;
};
// A window of the process became the foreground window.
struct Foreground {
    uint64_t hwnd = 0;
    std::string class_name;
    friend bool operator==(const Foreground&, const Foreground&) = default;
};
struct MenuStart {
    bool popup = false;
    friend bool operator==(const MenuStart&, const MenuStart&) = default;
};
struct MenuEnd {
    bool popup = false;
    friend bool operator==(const MenuEnd&, const MenuEnd&) = default;
};
// Keyboard focus moved to an object of the window hwnd.
struct Focus {
    uint64_t hwnd = 0;
    std::string class_name;
    friend bool operator==(const Focus&, const Focus&) = default;
};
// A mouse button was pressed. The event's pid is that of the window under the cursor (0 when there is none),
// so clicks on other applications arrive too.
struct Click {
    uint64_t hwnd = 0;         // the window under the cursor
    std::string class_name;    // class of hwnd
    std::string window_class;  // class of the top-level window containing hwnd
    std::optional<PixelRect> window_rect;
    int32_t x = 0;
    int32_t y = 0;
    MouseButton button = MouseButton::left;
    friend bool operator==(const Click&, const Click&) = default;
};
// Something in the element tree changed (created, destroyed, shown, hidden, reordered; or a name or value).
struct TreeChanged {
    friend bool operator==(const TreeChanged&, const TreeChanged&) = default;
};
// The process ended.
struct Exit {
    friend bool operator==(const Exit&, const Exit&) = default;
};
// Produced only by observe.mark.
struct Mark {
    std::string label;
    friend bool operator==(const Mark&, const Mark&) = default;
};

}  // namespace desktop_event

// A window handle as replies and observation events show it: "0x" and upper-case hexadecimal digits without
// leading zeros ("0x0" for no window).
std::string hwnd_text(uint64_t hwnd);

// One raw desktop event: the process it belongs to, the monotonic instant its producer saw it, and its kind.
struct DesktopEvent {
    using Kind =
        std::variant<desktop_event::WindowOpened, desktop_event::WindowClosed, desktop_event::Foreground,
                     desktop_event::MenuStart, desktop_event::MenuEnd, desktop_event::Focus, desktop_event::Click,
                     desktop_event::TreeChanged, desktop_event::Exit, desktop_event::Mark>;
    uint32_t pid = 0;
    std::chrono::steady_clock::time_point at{};
    Kind kind;
    friend bool operator==(const DesktopEvent&, const DesktopEvent&) = default;
};

// Which families of events a watch delivers. Exit is always delivered.
struct WatchFilter {
    bool windows = false;  // WindowOpened, WindowClosed, Foreground
    bool menus = false;    // MenuStart, MenuEnd
    bool focus = false;    // Focus
    bool clicks = false;   // Click
    bool tree = false;     // TreeChanged for objects created, destroyed, shown, hidden or reordered
    bool values = false;   // TreeChanged for name and value changes
    friend bool operator==(const WatchFilter&, const WatchFilter&) = default;
};

// Whether the filter admits an event of this kind. A TreeChanged passes when either tree or values is on; a
// producer that knows which of the two caused it checks the flag itself.
bool watch_admits(const WatchFilter& filter, const DesktopEvent::Kind& kind);

using DesktopEventSender = Sender<DesktopEvent>;
using DesktopEventReceiver = Receiver<DesktopEvent>;

}  // namespace helvo::agent
