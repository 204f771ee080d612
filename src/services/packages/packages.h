#pragma once
// The store of installed automation packages: one folder per package id below the profile's
// ".config/helvo/automations", each holding the package's `manifest.json`, its `index.js` and whatever else it
// ships. Packages come from a folder, a `.hlv` file (a ZIP archive) or a signed marketplace artifact; the engine
// runs them and keeps resume checkpoints of interrupted runs in its state folder.
//
// A package that replaces an installed one is first made complete in a fresh folder beside it and then swapped in
// (old and new exchanged, or old renamed aside and new renamed in; then old deleted), so that a failure never
// leaves the package deleted or half written. Temporary folders are removed after success and after every
// failure, and those of a killed process at the next start.
//
// Nothing here keeps state or takes a lock; two changes of the same package at the same moment are not
// coordinated (the last rename wins). Every failure is the text the page shows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"

namespace helvo::services::packages {

// The profile folder's ".config/helvo/automations"; nothing without a profile folder. Not created here.
std::optional<std::filesystem::path> automations_root();

// A package id that becomes one folder name in the store: not empty, one ordinary path component (no "/", "\",
// "..", ".", drive designation or root), and no control characters. Fails with "Güvensiz paket id: {id}".
std::expected<void, std::string> check_path_component(std::string_view id);

// What copy_dir_recursive makes of a link in the source.
enum class SourceLinks {
    follow,  // the file it points to is copied (a dangling link or a link to a folder fails)
    keep,    // a link of the same text is made (an installed package copied as it stands)
};

// Copies `source` into `target` (created with every missing level): folders that are not links recursively,
// links as `links` says, everything else as a file over a file of the same name. A link already at a target name
// is never written through. Folders (not links) whose names are exactly one of `skipped_folders` are passed over
// at any depth. The first failure stops the copy and is returned as the system's text; what was copied stays.
std::expected<void, std::string> copy_dir_recursive(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    std::span<const std::string_view> skipped_folders = {},
                                                    SourceLinks links = SourceLinks::follow);

// ---- manifest.json

// The manifest's `id` when the document is an object with a text `id`.
std::optional<std::string> manifest_id(const nlohmann::json& manifest);

// The manifest as the lists show it, members in this order: `id`, `name` ("(adı yok)"), `version` ("0.0.0"),
// `description` (""), `icon` (null), `output` (null), `configSchema` (only when present); defaults in brackets
// apply to a member that is missing or not text. `id` is the given one.
nlohmann::ordered_json manifest_summary(const nlohmann::json& manifest, const std::string& id);

// The whole file as UTF-8 text. Failures: the system's text, or "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

// The manifest of a package folder, read strictly as UTF-8 JSON. Failures: the system's text when the file cannot
// be read (also for invalid UTF-8), else "manifest.json geçersiz JSON.".
std::expected<nlohmann::json, std::string> read_manifest_file(const std::filesystem::path& manifest_path);

// ---- swap-in install

// Where a package is made complete before it replaces the installed one: a fresh name in the same folder as
// `package_dir` (so the final rename stays on one volume), never a valid package id.
std::expected<std::filesystem::path, std::string> staging_dir_beside(const std::filesystem::path& package_dir);

struct SwapError {
    enum class Step { move_aside, move_in };
    Step step;
    std::error_code error;
};

// Puts the complete folder `staged` (beside `package_dir`) in place of `package_dir`: an installed package is
// exchanged with `staged` in one step where the file system allows it, else renamed aside before `staged` is
// renamed in; then the old one is deleted (a failure to delete it is ignored). When the new one cannot be renamed
// in, the old one is put back.
std::expected<void, SwapError> swap_in_package(const std::filesystem::path& staged,
                                               const std::filesystem::path& package_dir);

// Removes a folder with its content when it goes out of scope, unless released; failures are ignored.
class FolderCleanup {
public:
    explicit FolderCleanup(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderCleanup();
    FolderCleanup(const FolderCleanup&) = delete;
    FolderCleanup& operator=(const FolderCleanup&) = delete;
    void release() { folder_.clear(); }

private:
    std::filesystem::path folder_;
};

// ---- temporaries of killed installs
//
// An install works in folders named "<prefix><pid>-<uuid>": "helvo-hlv-" in the temporary folder (the unpacked
// package file), ".helvo-new-" (the complete new package) and ".helvo-old-" (the replaced one) beside the package
// in its store. A process killed during an install leaves them behind; the next start removes them.

inline constexpr std::string_view package_temp_prefixes[] = {"helvo-hlv-", ".helvo-new-", ".helvo-old-"};

struct PackageTempName {
    std::optional<std::uint64_t> pid;  // none for a name of an older version, "<prefix><uuid>"
};

// The writer of such a folder name; nothing for any other name.
std::optional<PackageTempName> parse_package_temp_name(std::string_view name);

// Removes the install folders directly in `folder` (never below it) whose writer no longer runs, or that are older
// than `options.max_age` (also those named without a writer's id). Only real folders count; links inside them
// are removed, never followed. Answers how many were removed; what cannot be listed or removed is skipped.
std::size_t remove_stale_package_temps(const std::filesystem::path& folder, const StaleTempOptions& options = {});

// ---- package files

// The most a package file may hold: entries, and bytes once unpacked (all entries together).
struct HlvLimits {
    std::uint64_t max_entries = 50'000;
    std::uint64_t max_total_bytes = 512ull * 1024 * 1024;
};

inline constexpr std::string_view hlv_package_format = "hlv-open-v1";

// ---- the five commands

// Installs the package folder `source_dir` into `root`: the installed package's files (when there is one), then
// the top-level regular files of the source over them, are put together beside the package folder and swapped in
// whole (a repeated install merges; a failure or a kill leaves the installed package as it was). Answers the
// package id.
std::expected<std::string, std::string> install_package_folder(const std::optional<std::filesystem::path>& root,
                                                               const std::string& source_dir);

// Installs the package file `hlv_path` into `root`, replacing an installed package of the same id wholesale.
// Unpacks into a fresh folder in `temp_dir` first. Answers the package id.
std::expected<std::string, std::string> install_package_file(const std::optional<std::filesystem::path>& root,
                                                             const std::string& hlv_path,
                                                             const std::filesystem::path& temp_dir,
                                                             const HlvLimits& limits = {});

// Deletes the installed package `automation_id`.
std::expected<void, std::string> delete_package(const std::optional<std::filesystem::path>& root,
                                                const std::string& automation_id);

// Which checkpoint files an operation may see (none given: all of them).
using CheckpointFilter = std::function<bool(const std::filesystem::path& file)>;

// {hasCheckpoint, updatedAt, checkpoints: [{key, updatedAt}]} for the checkpoint files in `state_dir`.
nlohmann::ordered_json resume_state_of(const std::filesystem::path& state_dir, const CheckpointFilter& shown = {});
// The same for the checkpoint files given (a user's own, wherever they wait: checkpoint_owners.h).
nlohmann::ordered_json resume_state_of_files(const std::vector<std::filesystem::path>& files);

// Deletes the checkpoints of `state_dir` whose keys are given (all of them without `keys`); answers how many were
// deleted. Every key is checked before anything is deleted; a checkpoint the filter leaves out is never deleted.
std::expected<std::uint64_t, std::string> clear_checkpoints(const std::filesystem::path& state_dir,
                                                            const std::optional<std::vector<std::string>>& keys,
                                                            const CheckpointFilter& shown = {});
// The same for the checkpoint files given.
std::expected<std::uint64_t, std::string> clear_checkpoint_files(const std::vector<std::filesystem::path>& files,
                                                                 const std::optional<std::vector<std::string>>& keys);

}  // namespace helvo::services::packages
