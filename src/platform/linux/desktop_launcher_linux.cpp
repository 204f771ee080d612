#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop_launcher.h"

namespace helvo::platform {

namespace {

bool found_in_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string candidate = std::string(dir) + "/" + std::string(program);
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

// The freedesktop opener when the desktop has one; GLib's opener otherwise (present wherever the web view is).
LauncherCommand default_launcher() {
    if (found_in_path("xdg-open")) return {"xdg-open", {}, true};
    return {"gio", {"open"}, true};
}

}  // namespace helvo::platform
