#pragma once
// Key files: copies of master keys kept beside the credential store, in the credentials folder.
//
// Linux: a key file holds the raw key bytes; what protects them is the file's mode (0600) and its folder's (0700),
// both set again on every write. Windows: the bytes are sealed with DPAPI for the signed-in user before they are
// written, so a copied file is useless on another account or machine.
// Pure apart from the file system; safe from any thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace helvo::platform {

// The bytes to write into a key file for `key`.
std::expected<std::vector<std::uint8_t>, std::string> protect_key_file_bytes(std::span<const std::uint8_t> key);

// The key held by a key file's contents. Fails for contents this user cannot open.
std::expected<std::vector<std::uint8_t>, std::string> unprotect_key_file_bytes(std::span<const std::uint8_t> stored);

// Creates `dir` with its missing parents and makes `dir` itself reachable by its owner only. The error is the
// system's text.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace helvo::platform
