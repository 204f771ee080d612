#pragma once
// The window side of the Windows backend: which top-level windows belong to a process, what kind each is, the
// walks down to child windows and the MDI client and up to the top-level window, and which window a tree read
// starts from. The native calls sit behind WindowSource; everything here is plain logic over it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/element.h"
#include "backend/windows/logic/handles.h"
#include "core/errors.h"

namespace helvo::agent::win {

// The native window calls. Every call answers for a handle that is gone too (empty, 0, false or none).
// Threading: used on the worker thread only.
class WindowSource {
public:
    virtual ~WindowSource() = default;
    // Every top-level window in enumeration order (what was collected when the enumeration failed part-way).
    virtual std::vector<WindowHandle> top_level_windows() = 0;
    virtual std::optional<std::uint32_t> window_pid(WindowHandle window) = 0;
    // Empty when it cannot be read.
    virtual std::string class_name(WindowHandle window) = 0;
    virtual bool is_window(WindowHandle window) = 0;
    virtual bool is_visible(WindowHandle window) = 0;
    virtual std::optional<PixelRect> rect(WindowHandle window) = 0;
    // The tool-window bit of the extended style.
    virtual bool is_tool_window(WindowHandle window) = 0;
    virtual bool has_owner(WindowHandle window) = 0;
    // Child windows in z-order: the first, then each one's next; 0 at the end.
    virtual WindowHandle first_child(WindowHandle window) = 0;
    virtual WindowHandle next_sibling(WindowHandle window) = 0;
    // The top-level window above a window (itself for a top-level window) and its direct parent; 0 when none.
    virtual WindowHandle root_of(WindowHandle window) = 0;
    virtual WindowHandle parent_of(WindowHandle window) = 0;
    virtual WindowHandle foreground() = 0;
};

inline constexpr std::size_t child_window_limit = 4096;
inline constexpr std::size_t window_ancestor_limit = 64;

// Menu (#32768), dialog (#32770), tool window, owned window, else a plain window; tried in this order.
WindowKind window_kind_of(std::string_view class_name, bool tool_window, bool has_owner);

// The process's top-level windows in enumeration order: visible, hidden, owned and tool windows alike.
std::vector<WindowHandle> windows_of_process(WindowSource& windows, std::uint32_t pid);

// Child windows in z-order, at most 4096.
std::vector<WindowHandle> child_windows(WindowSource& windows, WindowHandle window);

// The "MDIClient" window among the children, else (from level 0 and 1) the first one found below a child: a
// child, grandchild or great-grandchild of a top-level window.
std::optional<WindowHandle> find_mdi_client(WindowSource& windows, WindowHandle window, int level = 0);

// The parent windows up to the top-level window, topmost first, at most 64; the window itself is not included.
std::vector<WindowHandle> window_ancestors(WindowSource& windows, WindowHandle window);

// One record per top-level window of the process, in enumeration order; none is left out.
std::vector<TopWindow> process_windows(WindowSource& windows, std::uint32_t pid);

// Classes of the visible children of the MDI client below the process's top-level window `index`; empty without an
// MDI client. An index past the end means the windows changed since the caller listed them.
std::expected<std::vector<std::string>, AgentError> mdi_child_classes(WindowSource& windows, std::uint32_t pid,
                                                                      std::uint64_t index);

// The window a foreground read starts from: the foreground top-level window when it is the process's and visible,
// else the process's first visible top-level window.
std::expected<WindowHandle, AgentError> foreground_scope_window(WindowSource& windows, std::uint32_t pid);

// The process's top-level window `index` (visible or not), as process_windows lists them.
std::expected<WindowHandle, AgentError> top_window_at(WindowSource& windows, std::uint32_t pid, std::uint64_t index);

// Whether the foreground window's top-level window belongs to the process.
bool foreground_in_target(WindowSource& windows, std::uint32_t pid);

}  // namespace helvo::agent::win
