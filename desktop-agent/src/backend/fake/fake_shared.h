#pragma once
// TEMPORARY stand-ins mirroring the shared backend records until they land; removed on rebase.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace helvo::agent {
enum class WindowKind : uint8_t { window, dialog, menu, tool, owned };
std::string_view window_kind_text(WindowKind kind);
std::optional<WindowKind> window_kind_from_text(std::string_view text);
enum class MouseButton : uint8_t { left, right, middle };
std::string_view mouse_button_text(MouseButton button);
enum class IntegrityLevel : uint8_t { low, medium, high, system, unknown };
std::string_view integrity_level_name(IntegrityLevel level);
struct PixelRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
struct WatchFilter {
    bool windows = false, menus = false, focus = false, clicks = false, tree = false, values = false;
};
namespace desktop_event {
struct WindowOpened { uint64_t hwnd = 0; std::string class_name; WindowKind kind = WindowKind::window; friend bool operator==(const WindowOpened&, const WindowOpened&) = default;};
struct WindowClosed { uint64_t hwnd = 0; std::optional<std::string> class_name; friend bool operator==(const WindowClosed&, const WindowClosed&) = default;};
struct Foreground { uint64_t hwnd = 0; std::string class_name; friend bool operator==(const Foreground&, const Foreground&) = default;};
struct MenuStart { bool popup = false; friend bool operator==(const MenuStart&, const MenuStart&) = default;};
struct MenuEnd { bool popup = false; friend bool operator==(const MenuEnd&, const MenuEnd&) = default;};
struct Focus { uint64_t hwnd = 0; std::string class_name; friend bool operator==(const Focus&, const Focus&) = default;};
struct Click { uint64_t hwnd = 0; friend bool operator==(const Click&, const Click&) = default;};
struct TreeChanged { friend bool operator==(const TreeChanged&, const TreeChanged&) = default;};
struct Exit { friend bool operator==(const Exit&, const Exit&) = default;};
struct Mark { std::string label; friend bool operator==(const Mark&, const Mark&) = default;};
}
struct DesktopEvent {
    using Kind = std::variant<desktop_event::WindowOpened, desktop_event::WindowClosed, desktop_event::Foreground,
                              desktop_event::MenuStart, desktop_event::MenuEnd, desktop_event::Focus,
                              desktop_event::Click, desktop_event::TreeChanged, desktop_event::Exit,
                              desktop_event::Mark>;
    uint32_t pid = 0;
    std::chrono::steady_clock::time_point at{};
    Kind kind;
};
template <class T> struct Sender { std::function<bool(T)> fn; bool send(T v) const { return fn && fn(std::move(v)); } };
using DesktopEventSender = Sender<DesktopEvent>;
}
