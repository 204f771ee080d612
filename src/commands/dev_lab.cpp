#include "commands/dev_lab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "app_state.h"
#include "common/atomic_file.h"
#include "common/json.h"
#include "common/path_id.h"
#include "platform/known_folders.h"
#include "services/packages/checkpoint_owners.h"
#include "services/packages/package_dirs.h"
#include "services/packages/packages.h"
#include "services/engine/restart.h"
#include "services/user_data/storage.h"

namespace helvo::commands {

namespace fs = std::filesystem;
namespace packages = services::packages;
namespace user_data = services::user_data;

namespace {

constexpr std::array<std::string_view, 2> kSkippedFolders = {".git", "node_modules"};

// `dev` must be the JSON value true: a text "true" or a number does not make a developer package.
bool dev_flag_true(const nlohmann::json& manifest) {
    if (!manifest.is_object()) return false;
    auto dev = manifest.find("dev");
    return dev != manifest.end() && dev->is_boolean() && dev->get<bool>();
}

bool hidden_entry_name(const std::string& name) { return name.starts_with('.') || name.starts_with('_'); }

// The folders of `folder` that are not links and whose names do not begin with "." or "_", in listing order.
// A listing that cannot be opened, or an entry that cannot be read, answers the system's text.
std::expected<std::vector<fs::path>, std::string> visible_subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(os_error_text(ec));
        const auto type = it->symlink_status(ec).type();
        if (ec) return std::unexpected(os_error_text(ec));
        if (type != fs::file_type::directory || hidden_entry_name(it->path().filename().native())) continue;
        found.push_back(it->path());
    }
    if (ec) return std::unexpected(os_error_text(ec));
    return found;
}

nlohmann::ordered_json dev_run_entry(const fs::path& run_dir) {
    nlohmann::ordered_json entry;
    entry["runId"] = user_data::path_display(run_dir.filename());
    entry["dir"] = user_data::path_display(run_dir);
    entry["modifiedAt"] = user_data::modified_at_rfc3339(run_dir).value_or("");
    nlohmann::ordered_json meta = nullptr;
    if (auto bytes = user_data::read_file_bytes(run_dir / "_meta.json")) {
        if (auto parsed = json::parse_ordered(*bytes)) meta = std::move(*parsed);
    }
    entry["meta"] = std::move(meta);
    auto files = nlohmann::ordered_json::array();
    for (const user_data::RunFileEntry& file : user_data::list_run_files(run_dir))
        files.push_back(file.is_dir ? file.name + "/" : file.name);
    entry["files"] = std::move(files);
    return entry;
}

}  // namespace

std::expected<fs::path, std::string> dev_lab_root() {
    auto root = user_data::dev_automations_dir();
    if (!root) return std::unexpected(std::string(user_data::home_not_found_text));
    return *root;
}

std::expected<void, std::string> copy_package_tree(const fs::path& source, const fs::path& target) {
    return packages::copy_dir_recursive(source, target, kSkippedFolders);
}

std::optional<nlohmann::ordered_json> dev_package_manifest(const nlohmann::json& manifest) {
    if (!dev_flag_true(manifest)) return std::nullopt;
    auto id = packages::manifest_id(manifest);
    if (!id) return std::nullopt;
    return packages::manifest_summary(manifest, *id);
}

std::expected<DevInstall, std::string> install_dev_package(const std::expected<fs::path, std::string>& root,
                                                           const std::string& source_dir) {
    if (!root) return std::unexpected(root.error());
    const fs::path source(source_dir);
    if (!path_exists(source / "manifest.json")) {
        return std::unexpected(std::string("Seçilen klasörde manifest.json bulunamadı."));
    }
    if (!path_exists(source / "index.js")) return std::unexpected(std::string("Seçilen klasörde index.js bulunamadı."));
    auto manifest = packages::read_manifest_file(source / "manifest.json");
    if (!manifest) return std::unexpected(manifest.error());
    if (!dev_flag_true(*manifest)) {
        return std::unexpected(std::string("Dev Lab paketinde manifest.dev: true zorunludur."));
    }
    auto id = packages::manifest_id(*manifest);
    if (!id) return std::unexpected(std::string("manifest.json'da 'id' alanı bulunamadı."));
    auto target = packages::package_dir_in_root(*root, *id);
    if (!target) return std::unexpected(target.error());

    // The new copy is made complete beside the installed package and then swapped in, so that a copy that fails
    // halfway never leaves the developer without the package they had.
    const std::string copy_failed = "Kopyalama başarısız: ";
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    if (ec) return std::unexpected(copy_failed + os_error_text(ec));
    auto staging = packages::staging_dir_beside(*target);
    if (!staging) return std::unexpected(copy_failed + staging.error());
    packages::FolderCleanup staging_cleanup(*staging);
    if (auto copied = copy_package_tree(source, *staging); !copied)
        return std::unexpected(copy_failed + copied.error());
    if (auto swapped = packages::swap_in_package(*staging, *target); !swapped) {
        const std::string prefix =
            swapped.error().step == packages::SwapError::Step::move_aside ? "Eski paket silinemedi: " : copy_failed;
        return std::unexpected(prefix + os_error_text(swapped.error().error));
    }
    staging_cleanup.release();
    return DevInstall{*id, packages::manifest_summary(*manifest, *id)};
}

std::expected<void, std::string> remove_dev_package(const std::expected<fs::path, std::string>& root,
                                                    const std::string& id) {
    if (!root) return std::unexpected(root.error());
    auto folder = packages::package_dir_in_root(*root, id);
    if (!folder) return std::unexpected(folder.error());
    if (!path_exists(*folder)) return std::unexpected("Paket bulunamadı: " + shown_id(id));
    std::error_code ec;
    fs::remove_all(*folder, ec);
    if (ec) return std::unexpected("Silme başarısız: " + os_error_text(ec));
    return {};
}

std::expected<nlohmann::ordered_json, std::string> list_dev_packages(const std::expected<fs::path, std::string>& root) {
    if (!root) return std::unexpected(root.error());
    auto packages = nlohmann::ordered_json::array();
    if (!path_exists(*root)) return packages;
    auto folders = visible_subfolders(*root);
    if (!folders) return std::unexpected(folders.error());
    for (const fs::path& folder : *folders) {
        auto manifest = packages::read_manifest_file(folder / "manifest.json");
        if (!manifest) continue;
        if (auto summary = dev_package_manifest(*manifest)) packages.push_back(std::move(*summary));
    }
    return packages;
}

std::expected<nlohmann::ordered_json, std::string> list_dev_runs(const std::vector<user_data::RunOutputRoot>& roots,
                                                                 const std::string& package_id) {
    if (!packages::is_safe_id(package_id)) return std::unexpected(std::string("Geçersiz paket id."));
    std::vector<nlohmann::ordered_json> runs;
    for (const user_data::RunOutputRoot& root : roots) {
        const fs::path package_runs = root.path / package_id;
        if (!path_exists(package_runs)) continue;
        auto folders = visible_subfolders(package_runs);
        if (!folders) return std::unexpected(folders.error());
        for (const fs::path& run_dir : *folders) runs.push_back(dev_run_entry(run_dir));
    }
    std::stable_sort(runs.begin(), runs.end(), [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
        return a["modifiedAt"].get_ref<const std::string&>() > b["modifiedAt"].get_ref<const std::string&>();
    });
    auto out = nlohmann::ordered_json::array();
    for (auto& run : runs) out.push_back(std::move(run));
    return out;
}

namespace {

// The user's own checkpoint.json of the package: in its state folder (whatever is there under that name), or set
// aside while others ran the package.
std::optional<fs::path> own_dev_checkpoint(const fs::path& state_dir, const packages::CheckpointUser& user) {
    const fs::path here = state_dir / "checkpoint.json";
    if (path_exists(here) && packages::checkpoint_is_of(state_dir, here, user)) return here;
    if (!user) return std::nullopt;
    const fs::path aside = packages::set_aside_folder(state_dir, *user) / "checkpoint.json";
    if (path_exists(aside)) return aside;
    return std::nullopt;
}

}  // namespace

std::expected<nlohmann::ordered_json, std::string> read_dev_checkpoint(std::string_view package_id,
                                                                       const packages::CheckpointUser& user) {
    auto dir = packages::state_dir_for(package_id);
    if (!dir) return std::unexpected(dir.error());
    const std::optional<fs::path> found = own_dev_checkpoint(*dir, user);
    if (!found) return nlohmann::ordered_json(nullptr);
    const fs::path& file = *found;
    auto text = packages::read_utf8_file(file);
    if (!text) return std::unexpected(text.error());
    auto parsed = json::parse_ordered(*text);
    if (!parsed) return std::unexpected("Checkpoint JSON parse hatası: " + parsed.error().describe());
    return std::move(*parsed);
}

std::expected<void, std::string> clear_dev_lab_checkpoint(std::string_view package_id,
                                                          const packages::CheckpointUser& user) {
    auto dir = packages::state_dir_for(package_id);
    if (!dir) return std::unexpected(dir.error());
    // Nothing of the user's to delete; another user's is kept.
    const std::optional<fs::path> found = own_dev_checkpoint(*dir, user);
    if (!found) return {};
    const std::string path = found->string();
    if (::unlink(path.c_str()) != 0) {
        int code = errno;
        return std::unexpected(fmt::format("Checkpoint silinemedi: {} (os error {})", std::strerror(code), code));
    }
    return {};
}

// ---- commands

CommandOutcome cmd_dev_lab_install_package(CommandContext& ctx) {
    auto installed = install_dev_package(dev_lab_root(), ctx.args.text("sourceDir"));
    if (!installed) return fail_message(installed.error());
    // Waits until the engine has taken the change in (possibly a restart); its outcome is not the page's concern.
    (void)services::engine::apply_package_change(ctx.state->sidecar, ctx.state->consultation, installed->id);
    return answer_json(installed->manifest);
}

CommandOutcome cmd_dev_lab_remove_package(CommandContext& ctx) {
    const std::string id = ctx.args.text("id");
    if (auto removed = remove_dev_package(dev_lab_root(), id); !removed) return fail_message(removed.error());
    (void)services::engine::apply_package_change(ctx.state->sidecar, ctx.state->consultation, id);
    return answer_null();
}

CommandOutcome cmd_dev_lab_list_packages(CommandContext&) {
    auto packages = list_dev_packages(dev_lab_root());
    if (!packages) return fail_message(packages.error());
    return answer_json(*packages);
}

CommandOutcome cmd_dev_lab_list_runs(CommandContext& ctx) {
    auto runs = list_dev_runs(user_data::output_roots(), ctx.args.text("packageId"));
    if (!runs) return fail_message(runs.error());
    return answer_json(*runs);
}

CommandOutcome cmd_dev_lab_get_checkpoint(CommandContext& ctx) {
    auto checkpoint = read_dev_checkpoint(ctx.args.text("packageId"), ctx.served);
    if (!checkpoint) return fail_message(checkpoint.error());
    return answer_json(*checkpoint);
}

CommandOutcome cmd_dev_lab_clear_checkpoint(CommandContext& ctx) {
    auto cleared = clear_dev_lab_checkpoint(ctx.args.text("packageId"), ctx.served);
    if (!cleared) return fail_message(cleared.error());
    return answer_null();
}

}  // namespace helvo::commands
