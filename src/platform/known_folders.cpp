#include "platform/known_folders.h"

#include <cstdlib>

namespace helvo::platform {

namespace {

std::optional<std::filesystem::path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() {
    if (auto xdg = absolute_from_env("XDG_CONFIG_HOME")) return xdg;
    if (auto home = absolute_from_env("HOME")) return *home / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> profile_dir() { return absolute_from_env("HOME"); }

std::filesystem::path temp_dir() {
    if (auto tmp = absolute_from_env("TMPDIR")) return *tmp;
    return "/tmp";
}

std::filesystem::path helvo_roaming_dir() {
    if (auto roaming = roaming_app_data_dir()) return *roaming / "helvo";
    return std::filesystem::path(".config") / "helvo";
}

}  // namespace helvo::platform
