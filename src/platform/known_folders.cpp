#include "platform/known_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace helvo::platform {

namespace {

std::optional<std::filesystem::path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs file: lines `XDG_DOWNLOAD_DIR="$HOME/Downloads"`, where the
// value is quoted and may only start with $HOME; anything else is ignored, as the XDG user-dirs tools do.
std::optional<std::filesystem::path> download_dir_from_user_dirs(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    std::optional<std::filesystem::path> found;
    for (std::string line; std::getline(in, line);) {
        std::string_view rest(line);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.starts_with(key)) continue;
        rest.remove_prefix(key.size());
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.remove_suffix(1);
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') continue;
        rest = rest.substr(1, rest.size() - 2);
        std::string value;
        if (rest.starts_with("$HOME")) {
            auto home = absolute_from_env("HOME");
            if (!home) continue;
            value = home->string() + std::string(rest.substr(5));
        } else {
            value = std::string(rest);
        }
        std::filesystem::path path = std::filesystem::path(value).lexically_normal();
        if (!path.is_absolute()) continue;
        // A download folder set to the home folder itself means "none" to the user-dirs tools.
        auto home = absolute_from_env("HOME");
        if (home && (path / "") == (home->lexically_normal() / "")) continue;
        found = path;
    }
    return found;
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

std::optional<std::filesystem::path> downloads_dir() {
    if (auto xdg = absolute_from_env("XDG_DOWNLOAD_DIR")) return xdg;
    if (auto roaming = roaming_app_data_dir()) {
        if (auto from_file = download_dir_from_user_dirs(*roaming / "user-dirs.dirs")) return from_file;
    }
    if (auto home = profile_dir()) return *home / "Downloads";
    return std::nullopt;
}

std::optional<std::filesystem::path> save_dialog_dir() {
    std::error_code ec;
    if (auto downloads = downloads_dir(); downloads && std::filesystem::is_directory(*downloads, ec)) return downloads;
    if (auto home = profile_dir(); home && std::filesystem::is_directory(*home, ec)) return home;
    return std::nullopt;
}

std::filesystem::path helvo_roaming_dir() {
    if (auto roaming = roaming_app_data_dir()) return *roaming / "helvo";
    return std::filesystem::path(".config") / "helvo";
}

}  // namespace helvo::platform
