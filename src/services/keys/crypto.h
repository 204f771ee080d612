#pragma once
// Authenticated encryption of stored data, the key-and-encryption error, and key-material hygiene.
//
// Two AES-256-GCM layouts (32-byte key, 96-bit nonce, 128-bit tag, empty associated data):
//   EngineBlob: 0x01 | nonce(12) | ciphertext | tag(16)                 notes, key checks, key backups, engine files
//   CryptoBlob: nonce field(16, first 12 used) | tag(16) | ciphertext   the stored cloud tokens
// The EngineBlob layout is shared byte for byte with the automation engine, so it must never change.
// Neither the version byte nor the 4 spare nonce bytes are authenticated.
//
// Every function here is pure apart from drawing nonces and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services::keys {

enum class CryptoErrorKind {
    Io,
    Cipher,
    InvalidData,
    KeyringUnavailable,
    KeyringCorrupt,
    CanaryMismatch,
    RestoreRefused,
    KeyNotProvisioned,
};

// The key and encryption error; display() is what the page shows. The first five kinds carry a detail text.
struct CryptoError {
    CryptoErrorKind kind;
    std::string detail;

    std::string display() const;
    bool operator==(const CryptoError&) const = default;

    static CryptoError io(std::string d) { return {CryptoErrorKind::Io, std::move(d)}; }
    static CryptoError cipher(std::string d) { return {CryptoErrorKind::Cipher, std::move(d)}; }
    static CryptoError invalid_data(std::string d) { return {CryptoErrorKind::InvalidData, std::move(d)}; }
    static CryptoError keyring_unavailable(std::string d) {
        return {CryptoErrorKind::KeyringUnavailable, std::move(d)};
    }
    static CryptoError keyring_corrupt(std::string d) { return {CryptoErrorKind::KeyringCorrupt, std::move(d)}; }
    static CryptoError of(CryptoErrorKind kind) { return {kind, {}}; }
};

template <class T>
using CryptoResult = std::expected<T, CryptoError>;

// The one text every failed seal or open reports: it never tells the key, nonce, tag or ciphertext apart.
inline constexpr std::string_view cipher_failure_text = "AES-256-GCM işlemi başarısız (authenticate/decrypt)";

inline constexpr std::size_t key_size = 32;
inline constexpr std::size_t gcm_nonce_size = 12;
inline constexpr std::size_t gcm_tag_size = 16;
inline constexpr std::size_t crypto_blob_nonce_field = 16;
inline constexpr std::size_t crypto_blob_overhead = 32;
inline constexpr std::size_t engine_blob_overhead = 29;
inline constexpr std::uint8_t engine_blob_version = 0x01;

// Overwrites memory with zeros in a way the compiler may not drop.
void wipe(void* data, std::size_t size);
inline void wipe(std::string& s) { wipe(s.data(), s.size()); }
inline void wipe(std::vector<std::uint8_t>& v) { wipe(v.data(), v.size()); }

// Constant-time equality, so comparing key material leaks nothing through timing.
bool equal_secret(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// A byte buffer for key material and passwords: zeroed when destroyed or assigned over. Copies wipe themselves.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::vector<std::uint8_t>&& bytes) : bytes_(std::move(bytes)) {}
    explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
    explicit SecretBytes(std::size_t size) : bytes_(size, 0) {}
    SecretBytes(const SecretBytes&) = default;
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes() { wipe(bytes_); }

    std::span<const std::uint8_t> view() const { return bytes_; }
    std::span<std::uint8_t> mutable_view() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Fills `out` from the operating system's random source. There is no fallback source: a failure is a Cipher error.
CryptoResult<void> fill_random(std::span<std::uint8_t> out);

CryptoResult<std::vector<std::uint8_t>> encrypt_blob(std::span<const std::uint8_t> key, std::string_view plaintext);
CryptoResult<std::string> decrypt_blob(std::span<const std::uint8_t> key, std::span<const std::uint8_t> blob);
CryptoResult<std::vector<std::uint8_t>> encrypt_engine_blob(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> plaintext);
// The plaintext comes back in a SecretBytes because it is often key material (a key backup).
CryptoResult<SecretBytes> decrypt_engine_blob(std::span<const std::uint8_t> key, std::span<const std::uint8_t> blob);

// The same seals with a caller-given nonce, so tests can compare with another implementation byte for byte.
// Production code never picks its own nonce.
CryptoResult<std::vector<std::uint8_t>> encrypt_blob_with_nonce(std::span<const std::uint8_t> key,
                                                                std::span<const std::uint8_t> nonce_field,
                                                                std::string_view plaintext);
CryptoResult<std::vector<std::uint8_t>> encrypt_engine_blob_with_nonce(std::span<const std::uint8_t> key,
                                                                       std::span<const std::uint8_t> nonce,
                                                                       std::span<const std::uint8_t> plaintext);

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace helvo::services::keys
