#include "commands/marketplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/atomic_file.h"
#include "common/base64.h"
#include "services/engine/launch.h"
#include "services/packages/marketplace.h"
#include "services/packages/package_dirs.h"
#include "services/packages/packages.h"
#include "services/engine/restart.h"

namespace helvo::commands {

namespace packages = services::packages;

namespace {

namespace fs = std::filesystem;

constexpr const char* home_missing = "Home dizini bulunamadı";

struct DecodedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::span<const packages::PublisherKey> trusted_keys(const CommandContext& ctx) {
    if (ctx.state != nullptr && ctx.state->publisher_keys) return *ctx.state->publisher_keys;
    return packages::builtin_publisher_keys();
}

// A file name places its file inside the package folder: no "..", no leading "/", no "\", no drive designation,
// no NUL (the system would cut the name there).
bool safe_file_name(std::string_view name) {
    return name.find("..") == std::string_view::npos && !name.starts_with('/') &&
           name.find('\\') == std::string_view::npos && !packages::is_drive_designation(name) &&
           name.find('\0') == std::string_view::npos;
}

// Every name checked and every value decoded before the store is touched.
std::expected<std::vector<DecodedFile>, std::string> decode_files(const std::map<std::string, std::string>& files) {
    for (const auto& [name, value] : files) {
        if (!safe_file_name(name)) return std::unexpected("Güvensiz dosya yolu: " + name);
    }
    std::vector<DecodedFile> decoded;
    decoded.reserve(files.size());
    for (const auto& [name, value] : files) {
        auto bytes = base64_decode(value);
        if (!bytes) return std::unexpected(name + " base64 çözülemedi: " + bytes.error());
        decoded.push_back({name, std::move(*bytes)});
    }
    return decoded;
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(os_error_text(std::error_code(errno, std::system_category())));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            int error = errno;
            ::close(fd);
            return std::unexpected(os_error_text(std::error_code(error, std::system_category())));
        }
        done += static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) return std::unexpected(os_error_text(std::error_code(errno, std::system_category())));
    return {};
}

// Writes the package into a fresh folder beside its place in the store and swaps it in.
std::expected<void, std::string> write_package(const fs::path& package_dir, const std::vector<DecodedFile>& files) {
    std::error_code ec;
    fs::create_directories(package_dir.parent_path(), ec);
    if (ec) return std::unexpected(os_error_text(ec));
    auto staging = packages::staging_dir_beside(package_dir);
    if (!staging) return std::unexpected(staging.error());
    packages::FolderCleanup cleanup(*staging);
    fs::create_directory(*staging, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    for (const DecodedFile& file : files) {
        const fs::path target = *staging / file.name;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(os_error_text(ec));
        if (auto written = write_new_file(target, file.bytes); !written) {
            return std::unexpected(file.name + " yazılamadı: " + written.error());
        }
    }
    if (auto swapped = packages::swap_in_package(*staging, package_dir); !swapped) {
        if (swapped.error().step == packages::SwapError::Step::move_aside) {
            return std::unexpected("Eski paket silinemedi: " + os_error_text(swapped.error().error));
        }
        return std::unexpected(os_error_text(swapped.error().error));
    }
    cleanup.release();
    return {};
}

}  // namespace

std::optional<std::string> check_package_artifact(const nlohmann::json& value) {
    auto read = packages::read_package_artifact(value);
    if (read) return std::nullopt;
    return read.error();
}

CommandOutcome cmd_marketplace_install(CommandContext& ctx) {
    const std::string automation_id = ctx.args.text("automationId");
    auto root = packages::automations_root();
    if (!root) return fail_message(home_missing);
    if (auto checked = packages::check_path_component(automation_id); !checked) return fail_message(checked.error());
    auto artifact = packages::read_package_artifact(ctx.args.value("artifact"));
    if (!artifact) return fail_message(artifact.error());  // the dispatcher has read it already
    if (!packages::verify_package_signature(*artifact, trusted_keys(ctx))) {
        return fail_message("Paket imzası doğrulanamadı (kurcalanmış veya güvenilmeyen yayıncı).");
    }
    if (auto refusal = packages::minimum_version_refusal(artifact->files, services::helvo_app_version))
        return fail_message(*refusal);
    auto files = decode_files(artifact->files);
    if (!files) return fail_message(files.error());
    if (auto written = write_package(*root / automation_id, *files); !written) return fail_message(written.error());
    (void)services::engine::apply_package_change(ctx.state->sidecar, ctx.state->consultation, automation_id);
    return answer_json(nlohmann::json(automation_id));
}

CommandOutcome cmd_marketplace_uninstall(CommandContext& ctx) {
    const std::string automation_id = ctx.args.text("automationId");
    auto root = packages::automations_root();
    if (!root) return fail_message(home_missing);
    if (auto checked = packages::check_path_component(automation_id); !checked) return fail_message(checked.error());
    const fs::path package_dir = *root / automation_id;
    std::error_code ec;
    if (fs::symlink_status(package_dir, ec).type() != fs::file_type::not_found && !ec) {
        auto resolved_root = fs::canonical(*root, ec);
        if (ec) return fail_message(os_error_text(ec));
        auto resolved = fs::canonical(package_dir, ec);
        if (ec) return fail_message(os_error_text(ec));
        if (!packages::path_within(resolved, resolved_root)) return fail_message("Paket dizini beklenen konumda değil");
        fs::remove_all(resolved, ec);
        if (ec) return fail_message("Silinemedi: " + os_error_text(ec));
    }
    (void)services::engine::apply_package_change(ctx.state->sidecar, ctx.state->consultation, automation_id);
    return answer_null();
}

CommandOutcome cmd_marketplace_verify(CommandContext& ctx) {
    auto artifact = packages::read_package_artifact(ctx.args.value("artifact"));
    if (!artifact) return fail_message(artifact.error());
    return answer_json(nlohmann::json(packages::verify_package_signature(*artifact, trusted_keys(ctx))));
}

}  // namespace helvo::commands
