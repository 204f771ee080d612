#pragma once
// The window watch: for a given time, which top-level windows of the attached target open. It needs no pump
// thread and writes no events; the request loop waits out the time and answers once.
//
// Threading: runs on the request loop thread and blocks it for up to the requested time, while the watch's own
// thread feeds the channel. It uses a watch of its own, independent of any observation's.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/protocol.h"

namespace helvo::agent {

// At most this many windows are listed; more set `truncated`.
inline constexpr std::size_t window_watch_max_windows = 500;

struct WatchedWindow {
    std::string class_name;
    uint64_t hwnd = 0;
    WindowKind kind = WindowKind::window;
    uint64_t t_ms = 0;  // from the watch's start to the instant the window was seen; 0 when earlier
    friend bool operator==(const WatchedWindow&, const WatchedWindow&) = default;
};

struct WindowWatchReply {
    uint64_t ms = 0;  // the requested time
    bool truncated = false;
    std::vector<WatchedWindow> windows;  // in the order they were seen
    friend bool operator==(const WindowWatchReply&, const WindowWatchReply&) = default;
};

// {"ms", "truncated", "windows": [{"className", "hwnd", "kind", "t"}]}.
nlohmann::json window_watch_json(const WindowWatchReply& reply);

// Watches the windows of process `pid` for `ms` milliseconds: windows of other processes and of the ignored
// classes (exact names) are left out, as are closings and foreground changes. The process's exit ends the watch at
// once with TARGET_GONE. A watch that cannot start gives its own error. The watch is stopped on every way out.
std::expected<WindowWatchReply, AgentError> watch_windows_step(EventSource& events, uint32_t pid,
                                                               const std::vector<std::string>& ignored_classes,
                                                               uint64_t ms);

}  // namespace helvo::agent
