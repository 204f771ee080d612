#pragma once
// Folders of automation packages and their resume checkpoints: the folder of a package id inside a store root
// (never outside it), the engine's state folder of an automation, and the checkpoint files in it.
// Nothing here keeps state or takes a lock.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services::packages {

// One or more ASCII letters, digits, '-' or '_', and no name Windows keeps for a device (CON, nul, COM1…).
bool is_safe_id(std::string_view id);

// True when `path` is `root` or lies below it, compared component by component (both as given: resolve them
// first when links or ".." may be involved).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The folder of `id` in `root`. A folder that does not exist yet is returned as joined; an existing one is
// resolved and must still lie inside the resolved root (so a link leading out is refused).
// Whether a name starts with a drive designation ("C:"), which makes it absolute on Windows.
bool is_drive_designation(std::string_view text);

std::expected<std::filesystem::path, std::string> package_dir_in_root(const std::filesystem::path& root,
                                                                      std::string_view id);

// The profile folder's ".config/helvo/dev-state", where the engine keeps its resume checkpoints.
std::expected<std::filesystem::path, std::string> state_root();

// package_dir_in_root of the state root and the automation id.
std::expected<std::filesystem::path, std::string> state_dir_for(std::string_view automation_id);

// "checkpoint.json", or "checkpoint-" + one or more ASCII letters, digits, '-' or '_' + ".json".
bool checkpoint_key(std::string_view file_name);

// Full paths of the checkpoint files in the folder, in listing order; folders and links are passed over.
// Empty when the folder is missing or cannot be listed.
std::vector<std::filesystem::path> list_checkpoints(const std::filesystem::path& folder);

// The file name without its last extension (a leading dot is no extension), as UTF-8 text.
std::string file_stem_text(const std::filesystem::path& path);

}  // namespace helvo::services::packages
