#include "window_permissions.h"

#include <algorithm>
#include <array>

namespace helvo {

bool label_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with one backtrack point: enough because "*" is the only wildcard.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool WindowPermissionTable::allows(std::string_view operation, OriginKind origin, std::string_view window_label) const {
    auto it = grants_.find(operation);
    if (it == grants_.end()) return false;
    return std::ranges::any_of(it->second, [&](const HostCommandGrant& grant) {
        return grant.origin == origin && std::ranges::any_of(grant.window_patterns, [&](const std::string& pattern) {
                   return label_matches(pattern, window_label);
               });
    });
}

namespace {

// Every built-in operation the page may use, in any window it opens. Everything else of the host (moving,
// resizing or retitling windows, web views inside windows, the shell facility, ...) stays refused.
constexpr std::array allowed_operations = {
    // application information
    "app.version",
    "app.name",
    "app.identifier",
    "app.package_type",
    "app.register_listener",
    "app.remove_listener",
    "app.host_version",
    // dialogs
    "dialog.message",
    "dialog.open",
    "dialog.save",
    // events
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    // images
    "image.new",
    "image.from_bytes",
    "image.from_path",
    "image.rgba",
    "image.size",
    // menus
    "menu.new",
    "menu.append",
    "menu.prepend",
    "menu.insert",
    "menu.remove",
    "menu.remove_at",
    "menu.items",
    "menu.get",
    "menu.popup",
    "menu.create_default",
    "menu.set_as_app_menu",
    "menu.set_as_window_menu",
    "menu.text",
    "menu.set_text",
    "menu.is_enabled",
    "menu.set_enabled",
    "menu.is_checked",
    "menu.set_checked",
    "menu.set_icon",
    "menu.set_accelerator",
    "menu.set_as_windows_menu",
    "menu.set_as_help_menu",
    // paths
    "path.resolve_directory",
    "path.resolve",
    "path.normalize",
    "path.join",
    "path.dirname",
    "path.extname",
    "path.basename",
    "path.is_absolute",
    // resources
    "resources.close",
    // tray icon
    "tray.new",
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_menu",
    "tray.set_tooltip",
    "tray.set_title",
    "tray.set_visible",
    "tray.set_temp_dir_path",
    "tray.set_icon_as_template",
    "tray.set_show_menu_on_left_click",
    // updater
    "updater.check",
    "updater.download",
    "updater.install",
    "updater.download_and_install",
    // web views
    "webview.create_webview_window",
    "webview.get_all_webviews",
    "webview.webview_position",
    "webview.webview_size",
    "webview.toggle_devtools",
    // windows
    "window.get_all_windows",
    "window.scale_factor",
    "window.inner_position",
    "window.outer_position",
    "window.inner_size",
    "window.outer_size",
    "window.is_fullscreen",
    "window.is_minimized",
    "window.is_maximized",
    "window.is_focused",
    "window.is_decorated",
    "window.is_resizable",
    "window.is_maximizable",
    "window.is_minimizable",
    "window.is_closable",
    "window.is_visible",
    "window.is_enabled",
    "window.title",
    "window.current_monitor",
    "window.primary_monitor",
    "window.available_monitors",
    "window.monitor_from_point",
    "window.cursor_position",
    "window.theme",
    "window.is_always_on_top",
    "window.toggle_maximize",
    "window.close",
    "window.set_focus",
};

}  // namespace

WindowPermissionTable default_window_permissions() {
    const HostCommandGrant grant{
        .origin = OriginKind::local,
        .window_patterns = {"auth-panel-*", "capture-preview-*", "main", "report-*"},
        .webview_patterns = {},
    };
    std::map<std::string, std::vector<HostCommandGrant>, std::less<>> grants;
    for (const char* op : allowed_operations) grants.emplace(op, std::vector{grant});
    return WindowPermissionTable(std::move(grants));
}

}  // namespace helvo
