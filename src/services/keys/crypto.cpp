#include "services/keys/crypto.h"

#include <climits>
#include <memory>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "common/random.h"
#include "common/utf8.h"

namespace helvo::services::keys {

std::string CryptoError::display() const {
    switch (kind) {
        case CryptoErrorKind::Io: return "IO error: " + detail;
        case CryptoErrorKind::Cipher: return "Cipher error: " + detail;
        case CryptoErrorKind::InvalidData: return "Invalid data: " + detail;
        case CryptoErrorKind::KeyringUnavailable:
            return "Keychain erişilemiyor: " + detail +
                   ". KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin "
                   "(gnome-keyring/Keychain/Credential Manager).";
        case CryptoErrorKind::KeyringCorrupt:
            return "Keychain'deki master key bozuk: " + detail +
                   ". KEY ÜRETİLMEDİ — keychain entry'i manuel onarın veya silin.";
        case CryptoErrorKind::CanaryMismatch:
            return "Master key data ile uyumsuz (canary decryption fail). Veriye dokunulmadı — kullanıcı kararı "
                   "gerekli.";
        case CryptoErrorKind::RestoreRefused:
            return "Cihazda zaten geçerli bir anahtar var — yedekten geri yükleme reddedildi "
                   "(mevcut anahtarın üstüne yazılmaz).";
        case CryptoErrorKind::KeyNotProvisioned:
            return "Bu kullanıcı için anahtar bulunamadı ve otomatik üretilmedi — yedekten geri yükleme veya açık "
                   "provision gerekli.";
    }
    return "Invalid data: " + detail;
}

void wipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

bool equal_secret(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        wipe(bytes_);
        bytes_ = other.bytes_;
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe(bytes_);
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

CryptoResult<void> fill_random(std::span<std::uint8_t> out) {
    if (auto filled = helvo::fill_random(out); !filled)
        return std::unexpected(CryptoError::cipher(filled.error().message));
    return {};
}

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CryptoError cipher_failure() { return CryptoError::cipher(std::string(cipher_failure_text)); }

// A fresh context per call: no cipher state survives from one call to the next.
CryptoResult<CipherCtx> new_context(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                    bool encrypt) {
    if (key.size() != key_size || nonce.size() != gcm_nonce_size) return std::unexpected(cipher_failure());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::unexpected(cipher_failure());
    const int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
                           : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    if (ok != 1) return std::unexpected(cipher_failure());
    return ctx;
}

// GCM caps one message at 2^36 - 32 bytes; OpenSSL's update takes an int length, so feed it in chunks.
constexpr std::size_t chunk = 1u << 30;
constexpr std::uint64_t gcm_max_plaintext = (std::uint64_t{1} << 36) - 32;

// Seals `plaintext` into `ciphertext` (same length) and `tag`.
CryptoResult<void> seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                        std::span<const std::uint8_t> plaintext, std::uint8_t* ciphertext, std::uint8_t* tag) {
    if (plaintext.size() > gcm_max_plaintext) return std::unexpected(cipher_failure());
    auto ctx = new_context(key, nonce, true);
    if (!ctx) return std::unexpected(ctx.error());
    std::size_t done = 0;
    while (done < plaintext.size()) {
        const std::size_t n = std::min(chunk, plaintext.size() - done);
        int out_len = 0;
        if (EVP_EncryptUpdate(ctx->get(), ciphertext + done, &out_len, plaintext.data() + done, static_cast<int>(n)) !=
            1) {
            return std::unexpected(cipher_failure());
        }
        done += n;
    }
    int final_len = 0;
    if (EVP_EncryptFinal_ex(ctx->get(), ciphertext + done, &final_len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(gcm_tag_size), tag) != 1) {
        return std::unexpected(cipher_failure());
    }
    return {};
}

// Opens into a buffer of the final size; on any failure the partial plaintext is wiped and nothing is returned.
CryptoResult<SecretBytes> open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                               std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag) {
    auto ctx = new_context(key, nonce, false);
    if (!ctx) return std::unexpected(ctx.error());
    SecretBytes plain(ciphertext.size());
    std::uint8_t* out = plain.mutable_view().data();
    std::size_t done = 0;
    while (done < ciphertext.size()) {
        const std::size_t n = std::min(chunk, ciphertext.size() - done);
        int out_len = 0;
        if (EVP_DecryptUpdate(ctx->get(), out + done, &out_len, ciphertext.data() + done, static_cast<int>(n)) != 1) {
            return std::unexpected(cipher_failure());
        }
        done += n;
    }
    std::uint8_t tag_copy[gcm_tag_size];
    std::copy(tag.begin(), tag.end(), tag_copy);
    int final_len = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(gcm_tag_size), tag_copy) != 1 ||
        EVP_DecryptFinal_ex(ctx->get(), out + done, &final_len) != 1) {
        return std::unexpected(cipher_failure());  // `plain` wipes itself
    }
    return plain;
}

}  // namespace

CryptoResult<std::vector<std::uint8_t>> encrypt_blob_with_nonce(std::span<const std::uint8_t> key,
                                                                std::span<const std::uint8_t> nonce_field,
                                                                std::string_view plaintext) {
    if (nonce_field.size() != crypto_blob_nonce_field) return std::unexpected(cipher_failure());
    std::vector<std::uint8_t> blob(crypto_blob_overhead + plaintext.size());
    std::copy(nonce_field.begin(), nonce_field.end(), blob.begin());
    auto sealed = seal(key, nonce_field.first(gcm_nonce_size), bytes_of(plaintext), blob.data() + crypto_blob_overhead,
                       blob.data() + crypto_blob_nonce_field);
    if (!sealed) return std::unexpected(sealed.error());
    return blob;
}

CryptoResult<std::vector<std::uint8_t>> encrypt_blob(std::span<const std::uint8_t> key, std::string_view plaintext) {
    std::uint8_t nonce_field[crypto_blob_nonce_field];
    if (auto r = fill_random(nonce_field); !r) return std::unexpected(r.error());
    return encrypt_blob_with_nonce(key, nonce_field, plaintext);
}

CryptoResult<std::string> decrypt_blob(std::span<const std::uint8_t> key, std::span<const std::uint8_t> blob) {
    if (blob.size() < crypto_blob_overhead) return std::unexpected(CryptoError::invalid_data("blob too short"));
    auto plain = open(key, blob.first(gcm_nonce_size), blob.subspan(crypto_blob_overhead),
                      blob.subspan(crypto_blob_nonce_field, gcm_tag_size));
    if (!plain) return std::unexpected(plain.error());
    const std::string_view text(reinterpret_cast<const char*>(plain->view().data()), plain->size());
    const std::size_t valid = utf8::valid_prefix_length(text);
    if (valid != text.size()) {
        return std::unexpected(
            CryptoError::invalid_data(fmt::format("invalid utf-8 sequence starting at byte {}", valid)));
    }
    return std::string(text);
}

CryptoResult<std::vector<std::uint8_t>> encrypt_engine_blob_with_nonce(std::span<const std::uint8_t> key,
                                                                       std::span<const std::uint8_t> nonce,
                                                                       std::span<const std::uint8_t> plaintext) {
    if (nonce.size() != gcm_nonce_size) return std::unexpected(cipher_failure());
    std::vector<std::uint8_t> blob(engine_blob_overhead + plaintext.size());
    blob[0] = engine_blob_version;
    std::copy(nonce.begin(), nonce.end(), blob.begin() + 1);
    std::uint8_t* ciphertext = blob.data() + 1 + gcm_nonce_size;
    auto sealed = seal(key, nonce, plaintext, ciphertext, ciphertext + plaintext.size());
    if (!sealed) return std::unexpected(sealed.error());
    return blob;
}

CryptoResult<std::vector<std::uint8_t>> encrypt_engine_blob(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> plaintext) {
    std::uint8_t nonce[gcm_nonce_size];
    if (auto r = fill_random(nonce); !r) return std::unexpected(r.error());
    return encrypt_engine_blob_with_nonce(key, nonce, plaintext);
}

CryptoResult<SecretBytes> decrypt_engine_blob(std::span<const std::uint8_t> key, std::span<const std::uint8_t> blob) {
    // The length is checked before the version byte, so a short blob reports its length whatever it starts with.
    if (blob.size() < engine_blob_overhead) return std::unexpected(CryptoError::invalid_data("engine blob çok kısa"));
    if (blob[0] != engine_blob_version) {
        return std::unexpected(
            CryptoError::invalid_data(fmt::format("geçersiz engine blob header: 0x{:02x}", blob[0])));
    }
    const std::size_t ciphertext_size = blob.size() - engine_blob_overhead;
    return open(key, blob.subspan(1, gcm_nonce_size), blob.subspan(1 + gcm_nonce_size, ciphertext_size),
                blob.last(gcm_tag_size));
}

}  // namespace helvo::services::keys
