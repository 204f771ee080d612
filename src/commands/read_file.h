#pragma once
// Reading a whole small file, keeping the operating system's error when that fails (the commands answer its text).

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace helvo::commands {

// The file's bytes, or the error of the open or read that failed: services::read_file_bytes (only a regular file
// is read; a folder fails with EISDIR).
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// Whether anything (file, folder, dangling link) is at the path; a path that cannot be looked at counts as nothing.
bool exists_at(const std::filesystem::path& path);

}  // namespace helvo::commands
