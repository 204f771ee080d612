#pragma once
// The constant description of the application that the window host is given at start-up: identity, the main
// window, the content security policies, the updater and shell settings, the window permissions and the page.
//
// Threading: built once by generate_context, then read-only; safe to read from any thread.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"
#include "window_permissions.h"

namespace helvo {

// The cloud account service's built-in base address: the configuration default, the page's production address and
// the content security policy all use this one value.
inline constexpr std::string_view cloud_service_url = "https://helvo.invalid";

// The update server's address; the updater fills in the three placeholders before each request.
inline constexpr std::string_view update_endpoint =
    "https://updates.helvo.invalid/releases/latest?target={{target}}-{{arch}}&current={{current_version}}";

// The update-signature public key: a minisign public-key file (comment line, key line) in base64. The matching
// secret key is kept by whoever signs releases, never in this repository.
inline constexpr std::string_view update_public_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzkxMkE3REFFREZENDMxNApSV1FVUS8zdDJxY1N5UmFGRGZLbWlRbEJiSlBp"
    "L3V6Y0NDZm9lUHhaR1B5M3ZYYTNWTWFHWGR1eQo=";

// The scheme and host the embedded page is served under; "helvo://localhost" is the application's own origin.
inline constexpr std::string_view app_scheme = "helvo";
inline constexpr std::string_view app_origin = "helvo://localhost";

// The label of the main window: the one the page's clinician works in. Closing it ends the program.
inline constexpr std::string_view main_window_label = "main";

struct SemanticVersion {
    unsigned major = 0, minor = 0, patch = 0;
    std::string pre_release, build;
};

// Parses "major.minor.patch" with optional "-pre" and "+build" (dot-separated identifiers of letters, digits and
// "-"); nothing on any other text.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: -1, 0 or 1 as `a` ranks below, with or above `b`. Build metadata is not compared.
int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b);

struct BuildInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct WindowSize {
    int width = 0, height = 0;
};

struct WindowSettings {
    std::string label;
    std::string url;  // relative to the application's own origin
    std::string title;
    WindowSize size;
    std::optional<WindowSize> min_size;
    std::optional<WindowSize> max_size;
    bool center = false;
    bool create_at_start = true;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true, shadow = true;
    bool visible = true, focus = true, focusable = true;
    bool fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool content_protected = false, skip_taskbar = false;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool link_previews = true;
    bool javascript_enabled = true;
    bool incognito = false;
};

struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};
using ContentPolicy = std::vector<CspDirective>;

// "name source source; name source; ..." in the directives' order.
std::string content_policy_text(const ContentPolicy& policy);

// The policy with the hashes' sources appended to "script-src" (script hashes) or "style-src" (style hashes).
ContentPolicy add_policy_hashes(ContentPolicy policy, const std::vector<PolicyHash>& hashes);

struct AppContext {
    std::string identifier;
    std::string product_name;
    std::string version;
    std::vector<WindowSettings> windows;
    ContentPolicy production_policy;
    ContentPolicy development_policy;
    std::string dev_url;
    std::string frontend_dist;
    nlohmann::json plugins;
    BuildInfo build_info;
    const AssetTable* assets = nullptr;
    WindowPermissionTable permissions;
};

ContentPolicy production_content_policy();
ContentPolicy development_content_policy();

// Builds the record from constants; `assets` must outlive it.
AppContext generate_context(const AssetTable& assets);

}  // namespace helvo
