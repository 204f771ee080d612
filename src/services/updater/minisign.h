#pragma once
// Release signatures: a public-key file and a detached signature file in the minisign format, verified with
// Ed25519. Both reach the program as base64 of the whole file text.
//
//   public-key file: "untrusted comment: ..." / base64("Ed" + key id (8 bytes) + public key (32 bytes))
//   signature file:  "untrusted comment: ..." / base64(algorithm (2 bytes) + key id (8) + signature (64))
//                    "trusted comment: <text>" / base64(global signature (64))
//
// Algorithm "ED" signs the BLAKE2b-512 digest of the file, the older "Ed" the file itself. The global signature
// covers the signature bytes followed by the trusted comment's text, so the comment cannot be swapped either.
// Everything here is pure and safe from any thread.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace helvo::services::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class Algorithm { legacy, prehashed };  // "Ed", "ED"

struct Signature {
    Algorithm algorithm = Algorithm::prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// From the base64 of a public-key file. The error says what is wrong with it.
std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file);

// From the base64 of a signature file.
std::expected<Signature, std::string> read_signature(std::string_view base64_file);

// The value of the trusted comment's field `name` ("file" or "version"): minisign writes its comment as fields
// "name:value" apart by tabs ("timestamp:1765000000\tfile:helvo-0.9.0.pkg\thashed"); a blank parts fields too.
// Nothing when no field has that name; the first one when several do.
std::optional<std::string> trusted_comment_field(const Signature& signature, std::string_view name);

// Key id as the files' comments write it: the 8 bytes as a little-endian number in upper-case hex.
std::string key_id_text(const KeyId& id);

// Checks the signature of the file at `path`: the key ids must match, the file's signature and the global signature
// must both hold. The error says which check failed (or why the file could not be read).
std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& path);

// The same for bytes in memory.
std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& signature, std::string_view data);

}  // namespace helvo::services::updater
