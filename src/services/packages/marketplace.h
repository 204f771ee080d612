#pragma once
// Signed marketplace packages: an artifact carries every file of a package (base64), a content hash over them and
// a publisher's token (a compact JSON Web Signature with EdDSA) that names the same hash. Only keys of the
// publisher key table are trusted, each within its validity.
//
// Everything here is pure apart from reading the clock where no time is given; safe from any thread.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::packages {

// One trusted package-signing key. `public_key` is the Ed25519 key as 43 characters of base64url without fill;
// the bounds are RFC 3339 texts, both inclusive; no `valid_until` means no end.
struct PublisherKey {
    std::string key_id;
    std::string public_key;
    std::string valid_from;
    std::optional<std::string> valid_until;
    bool operator==(const PublisherKey&) const = default;
};

using PublisherKeyTable = std::vector<PublisherKey>;

// The keys built into the program (public halves only).
const PublisherKeyTable& builtin_publisher_keys();

// A key table from JSON: an array of {keyId, publicKey, validFrom, validUntil (text or null)}. The error says
// what is wrong. Read by helvo-bridge alone, for tests that sign with keys of their own.
std::expected<PublisherKeyTable, std::string> read_publisher_key_table(std::string_view text);

struct PackageArtifact {
    std::map<std::string, std::string> files;  // path inside the package -> standard base64 of the bytes
    std::string content_hash;
    std::string signature;
    std::string signer_key_id;
};

// Reads the page's artifact: an object (or array in field order) with `files` (object of texts), `contentHash`,
// `signature` and `signerKeyId`, each required once; other members are ignored. The error is the argument
// reader's detail text.
std::expected<PackageArtifact, std::string> read_package_artifact(const nlohmann::json& value);

// Whether `signature` is the Ed25519 signature of `message` under the 32-byte `public_key`.
bool ed25519_verify(std::span<const std::uint8_t> public_key, std::string_view message,
                    std::span<const std::uint8_t> signature);

// SHA-256 as 64 lower-case hex digits over, for each file name in ascending byte order: the name, "\n", the
// base64 text as written, "\n".
std::string content_hash(const std::map<std::string, std::string>& files);

// Whether a name in `files` can stand for exactly one file of the package: not empty, valid UTF-8, no control
// character (C0, DEL, C1), no backslash, not absolute (no leading "/", no drive designation), and no step that
// is empty, "." or "..". The content hash joins names and values with line feeds, so a name holding one could
// pose as several signed files; such an artifact is refused before its hash is computed.
bool is_plain_package_file_name(std::string_view name);

// Whether the artifact is unaltered and signed by a key of `keys` that is valid at `now_ms` (milliseconds since
// 1970); every file name must be plain (is_plain_package_file_name). Never fails: every fault gives false.
bool verify_package_signature(const PackageArtifact& artifact, std::span<const PublisherKey> keys, std::int64_t now_ms);
bool verify_package_signature(const PackageArtifact& artifact, std::span<const PublisherKey> keys);

// Major, minor, patch of a version text: blanks trimmed, leading "v"s dropped, a "-" or "+" suffix cut off; a part
// that is not a run of digits fitting 64 bits, or is missing, counts as 0.
std::array<std::uint64_t, 3> parse_version(std::string_view text);

// An RFC 3339 text as milliseconds since 1970; nothing when it does not read.
std::optional<std::int64_t> parse_key_time(std::string_view text);

// When the artifact's manifest.json asks for a newer application than `app_version`: the text that says so.
// Nothing in every other case (no manifest, not base64, not a JSON object, no text minPlatformVersion, new enough).
std::optional<std::string> minimum_version_refusal(const std::map<std::string, std::string>& files,
                                                   std::string_view app_version);

}  // namespace helvo::services::packages
