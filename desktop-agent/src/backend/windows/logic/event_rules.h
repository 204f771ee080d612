#pragma once
// How the desktop event thread turns window events and raw mouse input of the target into DesktopEvent values:
// which hook ranges a filter needs, which button a raw-input packet pressed, and the window-event table with the
// map of the top-level windows the thread announced as opened.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop_event.h"
#include "backend/windows/logic/handles.h"

namespace helvo::agent::win {

inline constexpr std::uint32_t event_system_foreground = 0x0003;
inline constexpr std::uint32_t event_system_menustart = 0x0004;
inline constexpr std::uint32_t event_system_menuend = 0x0005;
inline constexpr std::uint32_t event_system_menupopupstart = 0x0006;
inline constexpr std::uint32_t event_system_menupopupend = 0x0007;
inline constexpr std::uint32_t event_object_create = 0x8000;
inline constexpr std::uint32_t event_object_destroy = 0x8001;
inline constexpr std::uint32_t event_object_show = 0x8002;
inline constexpr std::uint32_t event_object_hide = 0x8003;
inline constexpr std::uint32_t event_object_reorder = 0x8004;
inline constexpr std::uint32_t event_object_focus = 0x8005;
inline constexpr std::uint32_t event_object_namechange = 0x800C;
inline constexpr std::uint32_t event_object_valuechange = 0x800E;
inline constexpr std::int32_t objid_window = 0;

// The stop message of the event thread (an application message).
inline constexpr std::uint32_t event_thread_stop_message = 0x804F;

struct HookRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    friend bool operator==(const HookRange&, const HookRange&) = default;
};

// The event ranges to hook for a filter, in installing order: system foreground to menu-popup end (windows or
// menus), object create to focus (windows, focus or tree), name to value change (values).
std::vector<HookRange> hook_ranges(const WatchFilter& filter);

// The button a raw mouse packet pressed: left before right before middle; none for moves, wheels and releases.
std::optional<MouseButton> raw_mouse_button(std::uint16_t button_flags);

// What the mapper asks about a window.
class EventWindowFacts {
public:
    virtual ~EventWindowFacts() = default;
    virtual std::optional<std::uint32_t> window_pid(WindowHandle window) = 0;
    virtual std::string class_name(WindowHandle window) = 0;
    // The window's parent is the desktop window.
    virtual bool is_top_level(WindowHandle window) = 0;
    virtual WindowKind window_kind(WindowHandle window) = 0;
};

// Threading: owned by the event thread; its hook callback is the only caller.
class WinEventMapper {
public:
    WinEventMapper(std::uint32_t pid, WatchFilter filter) : pid_(pid), filter_(filter) {}

    // The events one window event gives, in sending order (all for the target's process id). Events of windows of
    // other processes give none; an event without a window counts for the target.
    std::vector<DesktopEvent::Kind> on_event(EventWindowFacts& facts, std::uint32_t event, WindowHandle window,
                                             std::int32_t object_id);

private:
    std::uint32_t pid_;
    WatchFilter filter_;
    std::map<WindowHandle, std::string> known_;  // top-level windows announced as opened, with their class
};

}  // namespace helvo::agent::win
