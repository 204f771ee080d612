#pragma once
// A desktop event that the fixture scripts: replayed to every event subscription at `at_ms` after its start.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/desktop_event.h"
#include "core/element.h"
#include "core/records.h"

namespace helvo::agent::fake {

struct ScriptWindowOpened {
    std::uint32_t pid = 0;
    std::uint64_t hwnd = 0;
    std::string class_name;
    WindowKind kind = WindowKind::window;
    bool operator==(const ScriptWindowOpened&) const = default;
};
struct ScriptWindowClosed {
    std::uint32_t pid = 0;
    std::uint64_t hwnd = 0;
    std::optional<std::string> class_name;
    bool operator==(const ScriptWindowClosed&) const = default;
};
struct ScriptWindowForeground {
    std::uint32_t pid = 0;
    std::uint64_t hwnd = 0;
    std::string class_name;
    bool operator==(const ScriptWindowForeground&) const = default;
};
struct ScriptMenuStart {
    std::uint32_t pid = 0;
    bool popup = false;
    bool operator==(const ScriptMenuStart&) const = default;
};
struct ScriptMenuEnd {
    std::uint32_t pid = 0;
    bool popup = false;
    bool operator==(const ScriptMenuEnd&) const = default;
};
struct ScriptFocus {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScriptFocus&) const = default;
};
struct ScriptClick {
    std::int32_t x = 0;
    std::int32_t y = 0;
    MouseButton button = MouseButton::left;
    bool operator==(const ScriptClick&) const = default;
};
struct ScriptTreeChanged {
    std::uint32_t pid = 0;
    bool operator==(const ScriptTreeChanged&) const = default;
};
struct ScriptExit {
    std::uint32_t pid = 0;
    bool operator==(const ScriptExit&) const = default;
};

// The nine kinds, in the order of their type names.
using ScriptEventKind = std::variant<ScriptWindowOpened, ScriptWindowClosed, ScriptWindowForeground, ScriptMenuStart,
                                     ScriptMenuEnd, ScriptFocus, ScriptClick, ScriptTreeChanged, ScriptExit>;

struct ScriptEvent {
    std::uint64_t at_ms = 0;
    ScriptEventKind kind;
    bool operator==(const ScriptEvent&) const = default;
};

}  // namespace helvo::agent::fake
