#include "platform/desktop_launcher.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "common/process.h"

namespace helvo::platform {

namespace {

bool has_control_character(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

bool is_file_uri(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> launcher_target(std::string_view path) {
    if (path.empty()) return std::unexpected(std::string("Açılacak yol boş."));
    if (has_control_character(path)) return std::unexpected(std::string("Yol denetim karakteri içeriyor; açılmadı."));
    if (is_file_uri(path)) return std::string(path);
    std::error_code ec;
    auto absolute = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
    if (ec) return std::unexpected(fmt::format("{} (os error {})", ec.message(), ec.value()));
    return absolute.string();
}

std::expected<void, std::string> open_with_launcher(const LauncherCommand& launcher, std::string_view path,
                                                    std::chrono::milliseconds wait_limit) {
    auto target = launcher_target(path);
    if (!target) return std::unexpected(target.error());

    ProcessSpec spec;
    spec.program = launcher.program;
    spec.args = launcher.args_before_target;
    spec.args.push_back(*target);
    spec.search_path = launcher.search_path;
    spec.stdin_mode = StdioMode::null;
    spec.stdout_mode = StdioMode::null;
    spec.stderr_mode = StdioMode::null;

    auto child = Process::spawn(spec);
    if (!child) return std::unexpected(fmt::format("{} (os error {})", child.error().message, child.error().code));

    auto status = child->wait_for(wait_limit);
    if (!status) {
        child->release();
        return {};
    }
    if (status->success()) return {};
    std::string command_line = launcher.program;
    for (const auto& arg : spec.args) command_line += " " + arg;
    return std::unexpected(fmt::format("Launcher {} failed with {}", command_line, status->describe()));
}

std::expected<void, std::string> open_with_default_application(std::string_view path) {
    return open_with_launcher(default_launcher(), path, std::chrono::seconds(10));
}

}  // namespace helvo::platform
