#include "services/updater/minisign.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "common/base64.h"
#include "services/packages/marketplace.h"

namespace helvo::services::updater {

namespace {

constexpr std::size_t key_bytes = 2 + 8 + 32;
constexpr std::size_t signature_bytes = 2 + 8 + 64;
constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The file's lines without their CR/LF endings.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return out;
}

std::expected<std::vector<std::string>, std::string> file_lines(std::string_view base64_file, std::string_view what) {
    auto decoded = base64_decode(trim(base64_file));
    if (!decoded) return std::unexpected(fmt::format("{} is not valid base64: {}", what, decoded.error()));
    return lines_of(std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
}

std::expected<std::vector<std::uint8_t>, std::string> decode_line(std::string_view line, std::size_t size,
                                                                  std::string_view what) {
    auto bytes = base64_decode(trim(line));
    if (!bytes) return std::unexpected(fmt::format("{} is not valid base64: {}", what, bytes.error()));
    if (bytes->size() != size) {
        return std::unexpected(fmt::format("{} has {} bytes instead of {}", what, bytes->size(), size));
    }
    return bytes;
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string errno_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// Calls `take` with the file's bytes piece by piece.
template <class Take>
std::expected<void, std::string> read_pieces(const std::filesystem::path& path, Take&& take) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(fmt::format("cannot read the package: {}", errno_text(errno)));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return std::unexpected(fmt::format("cannot read the package: {}", errno_text(code)));
        }
        if (got == 0) break;
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return {};
}

std::expected<void, std::string> check_key_id(const PublicKey& key, const Signature& signature) {
    if (key.key_id != signature.key_id) {
        return std::unexpected(fmt::format("the signature's key id {} is not the trusted key's {}",
                                           key_id_text(signature.key_id), key_id_text(key.key_id)));
    }
    return {};
}

std::expected<void, std::string> check_global(const PublicKey& key, const Signature& signature) {
    std::string signed_part(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    signed_part += signature.trusted_comment;
    if (!packages::ed25519_verify(key.key, signed_part, signature.global_signature)) {
        return std::unexpected(std::string("the global signature over the trusted comment does not hold"));
    }
    return {};
}

std::expected<void, std::string> check_message(const PublicKey& key, const Signature& signature,
                                               std::string_view message) {
    if (!packages::ed25519_verify(key.key, message, signature.signature)) {
        return std::unexpected(std::string("the package's signature does not hold"));
    }
    return check_global(key, signature);
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    std::string out;
    for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
    return out;
}

std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file) {
    auto lines = file_lines(base64_file, "the public key");
    if (!lines) return std::unexpected(lines.error());
    if (lines->size() < 2 || !lines->at(0).starts_with(untrusted_prefix)) {
        return std::unexpected(std::string("the public key is not a minisign public-key file"));
    }
    auto bytes = decode_line(lines->at(1), key_bytes, "the public key");
    if (!bytes) return std::unexpected(bytes.error());
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::unexpected(std::string("the public key's algorithm is not Ed25519"));
    }
    PublicKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

std::expected<Signature, std::string> read_signature(std::string_view base64_file) {
    auto lines = file_lines(base64_file, "the signature");
    if (!lines) return std::unexpected(lines.error());
    if (lines->size() < 4 || !lines->at(0).starts_with(untrusted_prefix) || !lines->at(2).starts_with(trusted_prefix)) {
        return std::unexpected(std::string("the signature is not a minisign signature file"));
    }
    auto bytes = decode_line(lines->at(1), signature_bytes, "the signature");
    if (!bytes) return std::unexpected(bytes.error());
    Signature signature;
    if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
        signature.algorithm = Algorithm::prehashed;
    } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
        signature.algorithm = Algorithm::legacy;
    } else {
        return std::unexpected(std::string("the signature's algorithm is unknown"));
    }
    std::copy_n(bytes->begin() + 2, 8, signature.key_id.begin());
    std::copy_n(bytes->begin() + 10, 64, signature.signature.begin());
    signature.trusted_comment = lines->at(2).substr(trusted_prefix.size());
    auto global = decode_line(lines->at(3), 64, "the global signature");
    if (!global) return std::unexpected(global.error());
    std::copy(global->begin(), global->end(), signature.global_signature.begin());
    return signature;
}

std::optional<std::string> trusted_comment_field(const Signature& signature, std::string_view name) {
    const std::string_view comment = signature.trusted_comment;
    std::size_t start = 0;
    while (start <= comment.size()) {
        const std::size_t end = std::min(comment.find_first_of("\t ", start), comment.size());
        const std::string_view field = comment.substr(start, end - start);
        if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
            return std::string(field.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& signature, std::string_view data) {
    if (auto ids = check_key_id(key, signature); !ids) return ids;
    if (signature.algorithm == Algorithm::legacy) return check_message(key, signature, data);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1) {
        return std::unexpected(std::string("BLAKE2b-512 is not available"));
    }
    return check_message(key, signature, std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& path) {
    if (auto ids = check_key_id(key, signature); !ids) return ids;
    if (signature.algorithm == Algorithm::legacy) {
        std::string whole;
        if (auto read = read_pieces(path, [&](std::string_view piece) { whole.append(piece); }); !read) return read;
        return check_message(key, signature, whole);
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) {
        return std::unexpected(std::string("BLAKE2b-512 is not available"));
    }
    bool hashed = true;
    auto read = read_pieces(path, [&](std::string_view piece) {
        hashed = hashed && EVP_DigestUpdate(ctx.get(), piece.data(), piece.size()) == 1;
    });
    if (!read) return read;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!hashed || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        return std::unexpected(std::string("BLAKE2b-512 could not be computed"));
    }
    return check_message(key, signature, std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

}  // namespace helvo::services::updater
