#include "backend/windows/logic/window_walks.h"

#include <algorithm>

#include "backend/windows/logic/errors.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view mdi_client_class = "MDIClient";
// find_mdi_client descends into children from these levels only.
constexpr int mdi_search_last_level = 1;

AgentError backend_error(std::string_view text) { return AgentError::make(ErrorCode::Backend, text); }

}  // namespace

WindowKind window_kind_of(std::string_view class_name, bool tool_window, bool has_owner) {
    if (class_name == "#32768") return WindowKind::menu;
    if (class_name == "#32770") return WindowKind::dialog;
    if (tool_window) return WindowKind::tool;
    if (has_owner) return WindowKind::owned;
    return WindowKind::window;
}

std::vector<WindowHandle> windows_of_process(WindowSource& windows, std::uint32_t pid) {
    std::vector<WindowHandle> result;
    for (WindowHandle window : windows.top_level_windows()) {
        if (windows.window_pid(window) == pid) result.push_back(window);
    }
    return result;
}

std::vector<WindowHandle> child_windows(WindowSource& windows, WindowHandle window) {
    std::vector<WindowHandle> result;
    for (WindowHandle child = windows.first_child(window); child != 0 && result.size() < child_window_limit;
         child = windows.next_sibling(child)) {
        result.push_back(child);
    }
    return result;
}

std::optional<WindowHandle> find_mdi_client(WindowSource& windows, WindowHandle window, int level) {
    const std::vector<WindowHandle> children = child_windows(windows, window);
    for (WindowHandle child : children) {
        if (windows.class_name(child) == mdi_client_class) return child;
    }
    if (level > mdi_search_last_level) return std::nullopt;
    for (WindowHandle child : children) {
        if (auto found = find_mdi_client(windows, child, level + 1)) return found;
    }
    return std::nullopt;
}

std::vector<WindowHandle> window_ancestors(WindowSource& windows, WindowHandle window) {
    std::vector<WindowHandle> result;
    WindowHandle at = window;
    while (result.size() < window_ancestor_limit) {
        const WindowHandle root = windows.root_of(at);
        if (root == 0 || root == at) break;
        const WindowHandle parent = windows.parent_of(at);
        if (parent == 0) break;
        result.push_back(parent);
        at = parent;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

std::vector<TopWindow> process_windows(WindowSource& windows, std::uint32_t pid) {
    std::vector<TopWindow> result;
    for (WindowHandle window : windows_of_process(windows, pid)) {
        TopWindow top;
        top.class_name = windows.class_name(window);
        top.kind = window_kind_of(top.class_name, windows.is_tool_window(window), windows.has_owner(window));
        top.bounds = windows.rect(window);
        top.visible = windows.is_visible(window);
        result.push_back(std::move(top));
    }
    return result;
}

std::expected<std::vector<std::string>, AgentError> mdi_child_classes(WindowSource& windows, std::uint32_t pid,
                                                                      std::uint64_t index) {
    auto top = top_window_at(windows, pid, index);
    if (!top) return std::unexpected(top.error());
    std::vector<std::string> classes;
    auto client = find_mdi_client(windows, *top);
    if (!client) return classes;
    for (WindowHandle child : child_windows(windows, *client)) {
        if (windows.is_visible(child)) classes.push_back(windows.class_name(child));
    }
    return classes;
}

std::expected<WindowHandle, AgentError> foreground_scope_window(WindowSource& windows, std::uint32_t pid) {
    const WindowHandle foreground = windows.foreground();
    const WindowHandle root = foreground != 0 ? windows.root_of(foreground) : 0;
    if (root != 0 && windows.window_pid(root) == pid && windows.is_visible(root)) return root;
    for (WindowHandle window : windows_of_process(windows, pid)) {
        if (windows.is_visible(window)) return window;
    }
    return std::unexpected(backend_error(no_visible_window_message));
}

std::expected<WindowHandle, AgentError> top_window_at(WindowSource& windows, std::uint32_t pid, std::uint64_t index) {
    const std::vector<WindowHandle> tops = windows_of_process(windows, pid);
    if (index >= tops.size()) return std::unexpected(backend_error(window_list_changed_message));
    return tops[index];
}

bool foreground_in_target(WindowSource& windows, std::uint32_t pid) {
    const WindowHandle foreground = windows.foreground();
    if (foreground == 0) return false;
    const WindowHandle root = windows.root_of(foreground);
    return root != 0 && windows.window_pid(root) == pid;
}

}  // namespace helvo::agent::win
