#include "services/engine/launch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "common/utf8.h"
#include "services/diagnostics/log.h"
#include "services/user_data/output_roots.h"

namespace helvo::services::engine {

namespace fs = std::filesystem;
namespace log = services::diagnostics;

namespace {

using LogLevel = log::Level;

void launch_log(LogLevel level, const std::string& message) {
    if (log::log_enabled(level, sidecar_log_target)) log::log_record(level, sidecar_log_target, message);
}

bool has_metadata(const fs::path& path) {
    std::error_code ec;
    (void)fs::status(path, ec);
    return !ec;
}

std::optional<fs::path> current_executable() {
    std::error_code ec;
    auto path = fs::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) return std::nullopt;
    return path;
}

bool is_reserved_device_name(std::string_view component) {
    std::string stem(component.substr(0, component.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (auto& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

bool is_plain_component(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (utf8::to_utf16(component).size() > 255) return false;
    if (component.back() == '.' || component.back() == ' ') return false;
    for (unsigned char c : component) {
        if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return !is_reserved_device_name(component);
}

}  // namespace

std::vector<fs::path> engine_resource_candidates(const std::optional<fs::path>& host_resource_dir,
                                                 const std::optional<fs::path>& executable) {
    std::vector<fs::path> candidates;
    if (host_resource_dir) {
        candidates.push_back(*host_resource_dir / "resources");
        candidates.push_back(*host_resource_dir);
    }
    if (executable) {
        fs::path folder = executable->parent_path();
        candidates.push_back(folder / "resources");
        candidates.push_back(folder);
        if (folder.has_parent_path() && folder.parent_path() != folder) {
            fs::path parent = folder.parent_path();
            candidates.push_back(parent / "Resources");
            auto stem = executable->stem().string();
            if (!stem.empty() && utf8::is_valid(stem)) {
                candidates.push_back(parent / "lib" / stem / "resources");
            }
        }
    }
    return candidates;
}

std::optional<fs::path> find_engine_resource_dir_among(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (has_metadata(candidate / engine_node_binary)) return candidate;
    }
    launch_log(LogLevel::error,
               fmt::format("bundled node binary '{}' bulunamadı; denenen yollar:", engine_node_binary));
    for (const auto& candidate : candidates)
        launch_log(LogLevel::error, fmt::format("  candidate: {}", path_text(candidate)));
    return std::nullopt;
}

std::optional<fs::path> find_engine_resource_dir(const SidecarHost* host) {
    std::optional<fs::path> host_dir;
    if (host && host->resource_dir) host_dir = host->resource_dir();
    return find_engine_resource_dir_among(engine_resource_candidates(host_dir, current_executable()));
}

std::string strip_extended_length_prefix(const std::string& text) {
    // \\?\ followed by a drive letter and a colon.
    if (text.size() < 6 || !text.starts_with("\\\\?\\") || !std::isalpha(static_cast<unsigned char>(text[4])) ||
        text[5] != ':' || !utf8::is_valid(text))
        return text;
    if (utf8::to_utf16(text).size() > 260) return text;
    std::string_view rest = std::string_view(text).substr(6);
    if (!rest.empty() && rest.front() != '\\') return text;  // "C:file" is relative to the drive's folder
    std::size_t begin = 1;
    while (begin <= rest.size()) {
        std::size_t end = rest.find('\\', begin);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view component = rest.substr(begin, end - begin);
        if (!(component.empty() && end == rest.size()) && !is_plain_component(component)) return text;
        begin = end + 1;
    }
    return text.substr(4);
}

std::optional<fs::path> desktop_agent_path(const fs::path& resource_dir) {
    fs::path agent = resource_dir / desktop_agent_binary;
    std::error_code ec;
    if (!fs::exists(agent, ec)) return std::nullopt;
    return fs::path(strip_extended_length_prefix(agent.string()));
}

void warn_non_ascii_path(std::string_view key, std::string_view value) {
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c >= 128; })) {
        launch_log(LogLevel::warn, fmt::format("non-ASCII char in {} path: {}", key, value));
    }
}

std::string path_text(const fs::path& path) { return utf8::decode_lossy(path.string()); }

Environment engine_environment(const fs::path& resource_dir) {
    Environment env;
    env["NODE_PATH"] = path_text(resource_dir / "node_modules");
    env["PLAYWRIGHT_BROWSERS_PATH"] = path_text(resource_dir / "chromium");
    env["HELVO_APP_VERSION"] = std::string(helvo_app_version);
    if (auto root = user_data::primary_output_root()) env["HELVO_OUTPUT_ROOT"] = path_text(*root);
    return env;
}

void launch_engine_from(const SidecarHost& host, const std::shared_ptr<SidecarManager>& manager,
                        const fs::path& resource_dir) {
    launch_log(LogLevel::info, fmt::format("resource dir resolved → {}", path_text(resource_dir)));
    std::string program = path_text(resource_dir / engine_node_binary);
    std::string script = path_text(resource_dir / engine_script_name);
    warn_non_ascii_path("node_bin", program);
    warn_non_ascii_path("engine_js", script);

    Environment env = engine_environment(resource_dir);
    if (auto agent = desktop_agent_path(resource_dir)) {
        std::string agent_text = path_text(*agent);
        warn_non_ascii_path("desktop_agent", agent_text);
        env["HELVO_DESKTOP_AGENT"] = agent_text;
    } else {
        launch_log(LogLevel::info, fmt::format("masaüstü ajanı bu kurulumda yok ({})", desktop_agent_binary));
    }

    auto spawned = spawn_engine(host, *manager, program, {script}, env);
    if (spawned) {
        launch_log(LogLevel::info, "spawn ok — pipes hot");
    } else {
        launch_log(LogLevel::error, fmt::format("spawn failed: {}", spawned.error().text()));
    }
}

void launch_engine(const SidecarHost& host, const std::shared_ptr<SidecarManager>& manager) {
    auto dir = find_engine_resource_dir(&host);
    if (!dir) {
        launch_log(LogLevel::error,
                   "bundled node binary not found in any candidate resource directory; aborting spawn");
        return;
    }
    launch_engine_from(host, manager, *dir);
}

}  // namespace helvo::services::engine
