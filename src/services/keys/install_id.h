#pragma once
// The installation's identity: a 32-byte random secret kept in the roaming helvo folder, and the ids derived from
// it per purpose (HMAC-SHA-256 of the purpose text, cut to 16 bytes, written as a version 4 UUID). Only derived ids
// leave the machine, never the secret.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/random.h"

namespace helvo::services::keys {

using InstallSecret = std::array<std::uint8_t, 32>;

// The roaming "helvo" folder (".config/helvo" when the roaming folder cannot be found). Not created here.
std::filesystem::path install_dir();

// Present while the first update check after a new secret is still to come; the update check removes it.
std::filesystem::path updater_first_check_path();

// The process-wide secret: read from "install-secret" by the first call, or created there when missing or damaged;
// later calls answer the cached bytes without touching the disk. Concurrent first callers wait for the one that
// loads. Fails only when a secret has to be created and the system's random source fails: the program cannot have
// an identity then and should stop with the error's message. A failure is not cached.
std::expected<InstallSecret, RandomError> load_install_secret();

using RandomFill = std::function<std::expected<void, RandomError>(std::span<std::uint8_t>)>;

// What load_install_secret does on its first call, for the folder and random source given and without the cache:
// a valid 32-byte file is answered as it is; otherwise (missing, unreadable, wrong length — the last logged at
// WARN) a new secret is written owner-only through write_file_atomic, the first-check marker is created and a
// legacy "install-id" file is deleted. A failure to write the secret or the marker is logged and the new secret
// is answered all the same.
std::expected<InstallSecret, RandomError> load_or_create_install_secret(const std::filesystem::path& dir,
                                                                        const RandomFill& fill);

// HMAC-SHA-256(secret, message), first 16 bytes, version 4 and RFC 4122 variant bits set, lower-case UUID text.
std::string install_id_for(const InstallSecret& secret, std::string_view message);

// install_id_for(secret, "usage:" + user_id), the user id taken as it is.
std::string usage_install_id(const InstallSecret& secret, std::string_view user_id);

}  // namespace helvo::services::keys
