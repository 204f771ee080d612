#include "services/packages/package_dirs.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "common/path_id.h"
#include "common/utf8.h"
#include "platform/known_folders.h"

namespace helvo::services::packages {

namespace {

std::string error_text(const std::error_code& ec) { return fmt::format("{} (os error {})", ec.message(), ec.value()); }

bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_safe_id(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), is_key_char) && !is_windows_device_name(id);
}

bool path_within(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

std::expected<std::filesystem::path, std::string> package_dir_in_root(const std::filesystem::path& root,
                                                                      std::string_view id) {
    if (!is_safe_id(id)) return std::unexpected("Güvensiz paket id: " + shown_id(id));
    std::filesystem::path joined = root / std::string(id);
    std::error_code ec;
    auto status = std::filesystem::status(joined, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return joined;  // not there yet

    auto resolved_root = std::filesystem::canonical(root, ec);
    if (ec) return std::unexpected(fmt::format("Kök dizin çözülemedi: {}", error_text(ec)));
    auto resolved = std::filesystem::canonical(joined, ec);
    if (ec) return std::unexpected(fmt::format("Hedef dizin çözülemedi: {}", error_text(ec)));
    if (!path_within(resolved, resolved_root)) {
        return std::unexpected(std::string("Paket dizini beklenen konumda değil"));
    }
    return resolved;
}

std::expected<std::filesystem::path, std::string> state_root() {
    auto profile = platform::profile_dir();
    if (!profile) return std::unexpected(std::string("Home dizini bulunamadı."));
    return *profile / ".config/helvo/dev-state";
}

std::expected<std::filesystem::path, std::string> state_dir_for(std::string_view automation_id) {
    auto root = state_root();
    if (!root) return std::unexpected(root.error());
    return package_dir_in_root(*root, automation_id);
}

bool checkpoint_key(std::string_view name) {
    constexpr std::string_view suffix = ".json";
    constexpr std::string_view prefix = "checkpoint-";
    if (name.size() < 5 || !name.ends_with(suffix)) return false;
    if (name.size() == 15) return name == "checkpoint.json";
    if (name.size() < 16 || !name.starts_with(prefix)) return false;
    std::string_view key = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return !key.empty() && std::all_of(key.begin(), key.end(), is_key_char);
}

std::vector<std::filesystem::path> list_checkpoints(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return found;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code entry_ec;
        auto status = it->symlink_status(entry_ec);
        if (entry_ec || status.type() != std::filesystem::file_type::regular) continue;
        if (checkpoint_key(utf8::decode_lossy(it->path().filename().native()))) found.push_back(it->path());
    }
    return found;
}

std::string file_stem_text(const std::filesystem::path& path) {
    return utf8::decode_lossy(path.filename().stem().native());
}

bool is_drive_designation(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

}  // namespace helvo::services::packages
