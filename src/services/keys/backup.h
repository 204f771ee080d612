#pragma once
// Password-protected key backups: the master key sealed in an EngineBlob under a key-encryption key derived from
// the user's password with Argon2id (version 0x13, no secret, no associated data). The page uploads the backup to
// the user's cloud account and restores it on a new machine.
//
// The derivation refuses parameters beyond what any backup we write asks for by a wide margin (1 GiB of memory,
// 64 passes, 64 lanes) before doing any work, so a doctored backup record cannot exhaust the machine.
//
// Functions here take no lock and may run on any thread; restoring blocks on the credential store like the key
// functions do.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/keys/crypto.h"
#include "services/keys/master_key.h"

namespace helvo::services::keys {

// The derivation parameters as stored with a backup; members in their JSON order.
struct KdfParams {
    std::string algo;
    std::uint32_t version = 0;  // not consulted: the derivation always uses Argon2 version 0x13
    std::string salt;           // standard Base64
    std::uint32_t mem_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    std::uint32_t key_len = 0;
};

inline constexpr std::uint32_t backup_mem_kib = 65536;
inline constexpr std::uint32_t backup_iterations = 3;
inline constexpr std::uint32_t backup_parallelism = 1;
inline constexpr std::size_t backup_salt_size = 16;

inline constexpr std::uint32_t max_mem_kib = 1024 * 1024;  // 1 GiB
inline constexpr std::uint32_t max_iterations = 64;
inline constexpr std::uint32_t max_parallelism = 64;

// {algo, version, salt, memKiB, iterations, parallelism, keyLen} in that order.
nlohmann::ordered_json kdf_params_to_json(const KdfParams& params);
// All seven keys are required, others are ignored; a wrong type or a number outside 0..2^32-1 is refused. The error
// is the reader's message, for the dispatcher's "invalid args" text.
std::expected<KdfParams, std::string> kdf_params_from_json(const nlohmann::json& value);

// Argon2id, version 0x13, with every input the algorithm has (secret and associated data are empty for backups).
struct Argon2idInput {
    std::span<const std::uint8_t> password;
    std::span<const std::uint8_t> salt;
    std::span<const std::uint8_t> secret;
    std::span<const std::uint8_t> associated_data;
    std::uint32_t mem_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    std::size_t out_len = 32;
};
// Failures are Cipher "argon2 türetme fail: ..." with the library's description.
CryptoResult<SecretBytes> argon2id(const Argon2idInput& input);

// The 32-byte key-encryption key, checks in this order: algo, keyLen, salt, parameter bounds, derivation.
CryptoResult<SecretBytes> derive_kek(std::string_view password, const KdfParams& params);

// {blob, kdfParams}: the user's master key sealed under a key derived from `password` with fresh salt and nonce.
CryptoResult<nlohmann::ordered_json> build_key_backup(UserId user, std::string_view password);

// Puts the key from a backup into the store, both key files and the key-check file — only when every source of
// the user's key is empty. The error is the text for the page (a CryptoError's display text, or the Base64 text).
std::expected<void, std::string> restore_key_backup(UserId user, std::string_view password, std::string_view blob,
                                                    const KdfParams& params);

}  // namespace helvo::services::keys
