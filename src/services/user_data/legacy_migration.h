#pragma once
// The one-time copy of the older shared store into a user's folder.
//
// Before data folders were kept per user, the engine wrote patients/, runs/ and .index/ straight into the data
// root, sealing files under the device key when it sealed them at all. After sign-in the page asks for that store
// to be copied into users/<id>, every file sealed again under that user's own key; a marker file then keeps the
// copy from being repeated for that user. The older store itself is never changed, so every other user gets a copy
// of their own on their first call.
//
// The copy never follows a link (a link, at any level, is skipped like any other entry that is neither a folder
// nor a regular file), never replaces a file the user's folder already has, and writes each file all or nothing.
// Failures go into the report's errors; nothing is logged. No lock: the user comes from the argument only.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/keys/crypto.h"

namespace helvo::services::user_data {

inline constexpr std::string_view legacy_marker_name = ".migrated-from-legacy";
inline constexpr std::string_view legacy_marker_content = "migrated";

struct MigrationReport {
    std::uint64_t migrated_files = 0;  // files copied; a file of zero bytes counts without being written
    bool skipped_existing = false;     // the marker was there and nothing was done
    bool legacy_data_present = false;  // patients/, runs/ or .index/ exists in the data root
    std::vector<std::string> errors;   // in the order met

    // {migrated_files, skipped_existing, legacy_data_present, errors}, in that order.
    nlohmann::ordered_json to_json() const;
};

std::filesystem::path legacy_marker_path(std::string_view user_id);

// The 32-byte key of a user (the device key for no user); a key of another length is InvalidData
// "master key not 32 bytes".
keys::CryptoResult<keys::SecretBytes> user_master_key(std::optional<std::string_view> user_id);

// Copies one folder tree (see the header), adding to the report.
void migrate_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                  std::span<const std::uint8_t> legacy_key, std::span<const std::uint8_t> user_key,
                  MigrationReport& report);

// Removes every folder under `folder`, and `folder` itself, that holds no file (directly or below). Links are
// neither followed nor removed. Reports nothing.
void prune_empty_dirs(const std::filesystem::path& folder);

// The whole copy for one user. An id that cannot be one folder name answers "Geçersiz kimlik: {id}" and touches
// nothing; every other failure is an entry of the report's errors.
std::expected<MigrationReport, std::string> migrate_legacy_data_for_user(std::string_view user_id);

}  // namespace helvo::services::user_data
