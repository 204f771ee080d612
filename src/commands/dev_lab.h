#pragma once
// The developer lab: packages put straight from a developer's working folder into a store of their own below the
// profile folder (".config/helvo/dev-automations"), their runs below the output roots, and their main resume
// checkpoint. No signature is checked. Installing and removing tell the engine, which may restart to pick the
// change up. Nothing here keeps state or takes a lock; every failure is the text the page shows.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/packages/checkpoint_owners.h"
#include "services/user_data/output_roots.h"

namespace helvo::commands {

// The profile folder's ".config/helvo/dev-automations"; "Home dizini bulunamadı." without a profile folder.
std::expected<std::filesystem::path, std::string> dev_lab_root();

// Copies a working folder's tree into `target` as copy_dir_recursive does, leaving out every folder named ".git"
// or "node_modules" at any depth (files of those names are copied).
std::expected<void, std::string> copy_package_tree(const std::filesystem::path& source,
                                                   const std::filesystem::path& target);

// The summary of a developer package's manifest: nothing unless it is an object with `dev` the JSON value true
// and a text `id`.
std::optional<nlohmann::ordered_json> dev_package_manifest(const nlohmann::json& manifest);

struct DevInstall {
    std::string id;
    nlohmann::ordered_json manifest;  // the summary the page gets
};

// Puts the package of `source_dir` into `root` in place of an installed one of the same id. Everything is checked
// before anything changes, and the copy is made complete beside the installed package before it replaces it, so a
// failed copy keeps the installed package as it was. The engine is not told here.
std::expected<DevInstall, std::string> install_dev_package(
    const std::expected<std::filesystem::path, std::string>& root, const std::string& source_dir);

// Deletes the package `id` from `root`; "Paket bulunamadı: {id}" when there is none. The engine is not told here.
std::expected<void, std::string> remove_dev_package(const std::expected<std::filesystem::path, std::string>& root,
                                                    const std::string& id);

// The summaries of the packages in `root`, in listing order; folders without a developer manifest are passed over.
std::expected<nlohmann::ordered_json, std::string> list_dev_packages(
    const std::expected<std::filesystem::path, std::string>& root);

// The runs of `package_id` below every root, newest modification first, runs without a time last.
std::expected<nlohmann::ordered_json, std::string> list_dev_runs(
    const std::vector<services::user_data::RunOutputRoot>& roots, const std::string& package_id);

// The main checkpoint of the automation's state folder as written, or null when there is none or it is not `user`'s
// own (another clinician's interrupted run is neither shown nor deleted: services/packages/checkpoint_owners.h).
std::expected<nlohmann::ordered_json, std::string> read_dev_checkpoint(std::string_view package_id,
                                                                       const services::packages::CheckpointUser& user);

// Deletes checkpoint.json of a package's state folder when it is `user`'s own; a missing file, or one of another
// user's, is no failure and stays. Keyed checkpoints stay.
std::expected<void, std::string> clear_dev_lab_checkpoint(std::string_view package_id,
                                                          const services::packages::CheckpointUser& user);

CommandOutcome cmd_dev_lab_install_package(CommandContext& ctx);
CommandOutcome cmd_dev_lab_remove_package(CommandContext& ctx);
CommandOutcome cmd_dev_lab_list_packages(CommandContext& ctx);
CommandOutcome cmd_dev_lab_list_runs(CommandContext& ctx);
CommandOutcome cmd_dev_lab_get_checkpoint(CommandContext& ctx);
CommandOutcome cmd_dev_lab_clear_checkpoint(CommandContext& ctx);

}  // namespace helvo::commands
