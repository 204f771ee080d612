// Files and folders for the package store's tests: writing a file with its folders, listing a tree, and an install's
// outcome as one text.
#pragma once

#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "../helvo_core/test_support.h"

namespace helvo::testing {

// Writes a file, making its folders first.
inline void put_file(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, content);
}

// The id, or the error marked as one, so that a failed install shows its text.
inline std::string install_outcome(const std::expected<std::string, std::string>& installed) {
    return installed ? *installed : "error: " + installed.error();
}

// Every path below `dir`, relative, folders ending in "/"; empty when `dir` does not exist.
inline std::set<std::string> files_under(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::set<std::string> out;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string rel = entry.path().lexically_relative(dir).string();  // a link is named, not followed
        out.insert(entry.is_directory() && !entry.is_symlink() ? rel + "/" : rel);
    }
    return out;
}

}  // namespace helvo::testing
