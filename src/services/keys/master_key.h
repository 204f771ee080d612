#pragma once
// Master keys: one 32-byte key per user plus the device key (no user), each kept in three places that are held in
// agreement: the credential store (service helvo.master, the key in Base64), a primary and a backup key file in the
// credentials folder. The key files are read first and the store last; a missing file is re-created from the other
// copy or the store, but the store is only ever written when a key is created, moved from the legacy file or
// restored. A key-check file per key (an EngineBlob of canary_plaintext under that key) proves that the key on this
// machine is the key the data was sealed with.
//
// Rules that protect the data:
//  - a user key is never created implicitly: only provisioning and restoring create one;
//  - a key check never creates a key and never rewrites an existing key-check file, so a mismatch found at one
//    start cannot be papered over by the next;
//  - a key-check file is written all-or-nothing;
//  - user ids pass the user id check (check_user_id) before any file or store access, against the users whose key
//    files are in the credentials folder: a look-alike of one of them would name that user's files and store entry
//    on Windows.
//
// Nothing is cached: every call reads the files (and the store) again. Functions take no lock of their own and may
// run on any thread; they block on file operations and on store calls (up to the keyring time-out each).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/keys/crypto.h"
#include "services/keys/keyring.h"

namespace helvo::services::keys {

// No user means the device key.
using UserId = std::optional<std::string_view>;

inline constexpr std::string_view master_key_service = "helvo.master";
// Fixed forever: existing key-check files are compared with it byte for byte.
inline constexpr std::string_view canary_plaintext = "helvo-anahtar-ok-1";
static_assert(canary_plaintext.size() == 18);

inline constexpr std::string_view device_key_generated_log =
    "[crypto] ⚠ Yeni legacy/default master key üretildi (user_id=None). İlk kurulum olmalı; değilse saha incident "
    "log'una bakın.";
inline constexpr std::string_view log_target = "helvo_lib::services::crypto";

enum class KeyState { Present, AllSourcesMissing, KeyringUnavailable, Corrupt };
std::string_view key_state_name(KeyState state);

// Whether writing a key may replace an existing key-check file: yes when the user asked for the key (provision,
// restore), no when a key appears on the way (legacy move, first device key).
enum class CanaryWrite { replace, keep_existing };

// "credentials" in the program's roaming folder. Not created here.
std::filesystem::path credentials_dir();
// The same folder, created owner-only if missing (a failure is ignored: the writes that follow report it).
std::filesystem::path ensure_credentials_dir();

// Nothing for the device key or a valid id; InvalidData with check_user_id's text otherwise.
CryptoResult<void> check_user(UserId user);
// The users with a key file or key-check file in the credentials folder (the device key's aside).
std::vector<std::string> key_file_user_ids();

std::string keyring_account(UserId user);
struct KeyFilePaths {
    std::filesystem::path primary;
    std::filesystem::path backup;
};
KeyFilePaths key_file_paths(UserId user);
std::filesystem::path canary_path(UserId user);
std::filesystem::path legacy_key_path();

// The key a key file holds, or nothing when it is missing, unreadable or not exactly 32 bytes.
std::optional<SecretBytes> read_key_file(const std::filesystem::path& path);
// Writes a key file all-or-nothing, owner-only. Without `overwrite`, anything already at the path is kept.
CryptoResult<void> write_key_file(const std::filesystem::path& path, std::span<const std::uint8_t> key, bool overwrite);

// The user's key (the device key when no user): primary file, backup file, store, then for the device key only
// the legacy file and finally a new key.
CryptoResult<SecretBytes> load_master_key(UserId user);
CryptoResult<SecretBytes> device_master_key();

// Store entry, primary file, backup file, key-check file; stops at the first failure, earlier steps stay done.
CryptoResult<void> store_master_key(CredentialStore& store, std::string_view account,
                                    const std::filesystem::path& primary, const std::filesystem::path& backup,
                                    std::span<const std::uint8_t> key, CanaryWrite canary = CanaryWrite::replace);
CryptoResult<SecretBytes> generate_master_key(CredentialStore& store, std::string_view account,
                                              const std::filesystem::path& primary, const std::filesystem::path& backup,
                                              CanaryWrite canary = CanaryWrite::replace);

CryptoResult<void> write_canary(const std::filesystem::path& path, std::span<const std::uint8_t> key);
// True: the key-check file opens to canary_plaintext under the key found now. False: there is no key-check file.
// CanaryMismatch: it does not open, or no key is found for a user that has a key-check file.
CryptoResult<bool> verify_canary(UserId user);

// Which sources hold the user's key. Creates and repairs nothing; never fails.
KeyState probe_key_state(UserId user);

// Opens a CryptoBlob with the device key, else with each listed user's key-file key (no store, no repair).
// The flag tells whether a user key opened it. When nothing opens it, the device key's error.
CryptoResult<std::pair<std::string, bool>> decrypt_with_any_key(std::span<const std::uint8_t> blob,
                                                                std::span<const std::string> user_ids);
CryptoResult<std::vector<std::uint8_t>> encrypt_with_device_key(std::string_view text);

}  // namespace helvo::services::keys
