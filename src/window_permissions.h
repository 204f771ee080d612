#pragma once
// Which of the window host's built-in operations a page may call, by the label of its window. The program's own
// commands are not in this table: every window may call every one of them.
//
// Threading: built once with the application context, read-only afterwards; safe to read from any thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace helvo {

// Where the calling page was loaded from: the program's own origin (local) or anywhere else (remote).
enum class OriginKind { local, remote };

struct HostCommandGrant {
    OriginKind origin = OriginKind::local;
    std::vector<std::string> window_patterns;   // globs over the whole window label
    std::vector<std::string> webview_patterns;  // unused: no grant names web views
};

// A glob over the whole text: "*" stands for any run of characters (the empty run included); every other
// character matches itself.
bool label_matches(std::string_view pattern, std::string_view label);

class WindowPermissionTable {
public:
    explicit WindowPermissionTable(std::map<std::string, std::vector<HostCommandGrant>, std::less<>> grants)
        : grants_(std::move(grants)) {}

    // `operation` is "<facility>.<operation>", e.g. "window.close".
    bool allows(std::string_view operation, OriginKind origin, std::string_view window_label) const;

    const std::map<std::string, std::vector<HostCommandGrant>, std::less<>>& grants() const { return grants_; }

private:
    std::map<std::string, std::vector<HostCommandGrant>, std::less<>> grants_;
};

// The program's table: one grant, for every window the page opens, over the allowed operations.
WindowPermissionTable default_window_permissions();

}  // namespace helvo
