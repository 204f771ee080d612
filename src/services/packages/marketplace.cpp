#include "services/packages/marketplace.h"
#include "services/packages/package_dirs.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/rfc3339.h"
#include "common/typed_json.h"
#include "common/utf8.h"

namespace helvo::services::packages {

namespace {

using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

// ---- tokens

struct EvpKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct EvpMdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// A token segment: strict base64url without fill, then a JSON object in which no member name repeats.
std::optional<nlohmann::json> decode_json_segment(std::string_view segment) {
    auto bytes = base64url_decode(segment);
    if (!bytes) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto value = json::parse(text, json::ReadOptions{.max_depth = 128, .duplicate_keys = json::DuplicateKeys::refuse});
    if (!value || !value->is_object()) return std::nullopt;
    return std::move(*value);
}

// "iss" and "aud": a text must be `wanted`, an array of texts must hold it; absent or of another kind passes.
bool claim_allows(const nlohmann::json& claims, const char* name, std::string_view wanted) {
    auto it = claims.find(name);
    if (it == claims.end()) return true;
    if (it->is_string()) return it->get_ref<const std::string&>() == wanted;
    if (it->is_array() && std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_string(); })) {
        return std::any_of(it->begin(), it->end(),
                           [&](const auto& v) { return v.template get_ref<const std::string&>() == wanted; });
    }
    return true;
}

// The token's `h` claim when its header, signature, issuer and audience hold.
std::optional<std::string> verified_hash_claim(std::string_view token, std::span<const std::uint8_t> public_key) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;

    auto header = decode_json_segment(token.substr(0, first));
    if (!header) return std::nullopt;
    auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || alg->get_ref<const std::string&>() != "EdDSA") return std::nullopt;

    auto signature = base64url_decode(token.substr(second + 1));
    if (!signature || !ed25519_verify(public_key, token.substr(0, second), *signature)) return std::nullopt;

    auto claims = decode_json_segment(token.substr(first + 1, second - first - 1));
    if (!claims) return std::nullopt;
    if (!claim_allows(*claims, "iss", "helvo-publisher") || !claim_allows(*claims, "aud", "helvo-package")) {
        return std::nullopt;
    }
    auto h = claims->find("h");
    if (h == claims->end() || !h->is_string()) return std::nullopt;
    return h->get<std::string>();
}

std::string hex_lower(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

}  // namespace

bool ed25519_verify(std::span<const std::uint8_t> public_key, std::string_view message,
                    std::span<const std::uint8_t> signature) {
    if (public_key.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, EvpKeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

const PublisherKeyTable& builtin_publisher_keys() {
    static const PublisherKeyTable keys = {
        {"pub-prod-1", "wheopkwfv9lMcXeGmbYyZL86KizlqbFExLIidnl7G_g", "2026-07-27T00:00:00.000Z", std::nullopt},
        {"pub-dev-1", "nweCWMqZA1_LvbYcdBvYNQuL3vGYuu1SI9MCSyQJfkw", "2020-01-01T00:00:00.000Z",
         "2026-10-31T23:59:59.000Z"},
    };
    return keys;
}

std::string content_hash(const std::map<std::string, std::string>& files) {
    std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    for (const auto& [name, value] : files) {  // std::map orders names by their bytes
        ok = ok && EVP_DigestUpdate(ctx.get(), name.data(), name.size()) == 1 &&
             EVP_DigestUpdate(ctx.get(), "\n", 1) == 1 &&
             EVP_DigestUpdate(ctx.get(), value.data(), value.size()) == 1 && EVP_DigestUpdate(ctx.get(), "\n", 1) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1;
    if (!ok) return {};  // matches no artifact's hash
    return hex_lower({digest, length});
}

std::optional<std::int64_t> parse_key_time(std::string_view text) {
    auto parsed = parse_rfc3339(text);
    if (!parsed) return std::nullopt;
    return parsed->unix_millis();
}

bool is_plain_package_file_name(std::string_view name) {
    if (name.empty() || !utf8::is_valid(name)) return false;
    if (name.starts_with('/') || is_drive_designation(name)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') return false;
        // U+0080..U+009F are 0xC2 0x80..0x9F in UTF-8.
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;
    }
    for (std::size_t begin = 0;;) {
        const std::size_t end = name.find('/', begin);
        const std::string_view step =
            name.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (step.empty() || step == "." || step == "..") return false;
        if (end == std::string_view::npos) return true;
        begin = end + 1;
    }
}

bool verify_package_signature(const PackageArtifact& artifact, std::span<const PublisherKey> keys,
                              std::int64_t now_ms) {
    // Before hashing: the hash cannot tell a name with a line feed from two files.
    for (const auto& [name, value] : artifact.files) {
        if (!is_plain_package_file_name(name)) return false;
    }
    if (content_hash(artifact.files) != artifact.content_hash) return false;
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&](const PublisherKey& k) { return k.key_id == artifact.signer_key_id; });
    if (key == keys.end()) return false;
    if (auto from = parse_key_time(key->valid_from); from && *from > now_ms) return false;
    if (key->valid_until) {
        if (auto until = parse_key_time(*key->valid_until); until && *until < now_ms) return false;
    }
    auto public_key = base64url_decode(key->public_key);
    if (!public_key) return false;
    auto h = verified_hash_claim(artifact.signature, *public_key);
    return h && *h == artifact.content_hash;
}

bool verify_package_signature(const PackageArtifact& artifact, std::span<const PublisherKey> keys) {
    return verify_package_signature(artifact, keys, utc_now().unix_millis());
}

std::array<std::uint64_t, 3> parse_version(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {0, 0, 0};
    text = text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
    while (text.starts_with('v')) text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));
    std::array<std::uint64_t, 3> out{0, 0, 0};
    for (std::size_t part = 0; part < 3 && !text.empty(); ++part) {
        const auto dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        std::uint64_t value = 0;
        bool ok = !piece.empty();
        for (char c : piece) {
            if (c < '0' || c > '9' || value > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) {
                ok = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        out[part] = ok ? value : 0;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

std::optional<std::string> minimum_version_refusal(const std::map<std::string, std::string>& files,
                                                   std::string_view app_version) {
    auto manifest = files.find("manifest.json");
    if (manifest == files.end()) return std::nullopt;
    auto bytes = base64_decode(manifest->second);
    if (!bytes) return std::nullopt;
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value || !value->is_object()) return std::nullopt;
    auto wanted = value->find("minPlatformVersion");
    if (wanted == value->end() || !wanted->is_string()) return std::nullopt;
    const std::string& required = wanted->get_ref<const std::string&>();
    if (parse_version(app_version) >= parse_version(required)) return std::nullopt;
    return fmt::format("Bu iş akışı Helvo {} veya üstünü ister; kurulu sürüm {}. Helvo'yu güncelleyip tekrar yükleyin.",
                       required, app_version);
}

// ---- records

namespace {

Result<void> read_files(const Reader& reader, const Node& node, PackageArtifact& out) {
    if (!node.is_object()) return std::unexpected(reader.wrong_type(node, "a map"));
    for (const auto& member : node.members) {
        auto value = reader.string(member.node());
        if (!value) return std::unexpected(value.error());
        out.files[member.key] = std::move(*value);
    }
    return {};
}

template <std::string PackageArtifact::*Member>
Result<void> read_text(const Reader& reader, const Node& node, PackageArtifact& out) {
    return typed_json::assign(reader.string(node), out.*Member);
}

constexpr typed_json::Field<PackageArtifact> artifact_fields[] = {
    {"files", read_files},
    {"contentHash", read_text<&PackageArtifact::content_hash>},
    {"signature", read_text<&PackageArtifact::signature>},
    {"signerKeyId", read_text<&PackageArtifact::signer_key_id>},
};

struct KeyEntry {
    PublisherKey key;
};

template <std::string PublisherKey::*Member>
Result<void> read_key_text(const Reader& reader, const Node& node, KeyEntry& out) {
    return typed_json::assign(reader.string(node), out.key.*Member);
}

Result<void> read_key_until(const Reader& reader, const Node& node, KeyEntry& out) {
    if (node.is_null()) {
        out.key.valid_until.reset();
        return {};
    }
    return typed_json::assign(reader.string(node), out.key.valid_until);
}

constexpr typed_json::Field<KeyEntry> key_fields[] = {
    {"keyId", read_key_text<&PublisherKey::key_id>},
    {"publicKey", read_key_text<&PublisherKey::public_key>},
    {"validFrom", read_key_text<&PublisherKey::valid_from>},
    {"validUntil", read_key_until},
};

}  // namespace

std::expected<PackageArtifact, std::string> read_package_artifact(const nlohmann::json& value) {
    return typed_json::read_record<PackageArtifact>(Reader(), typed_json::node_from_json(value), "PackageArtifact",
                                                    artifact_fields, PackageArtifact{});
}

std::expected<PublisherKeyTable, std::string> read_publisher_key_table(std::string_view text) {
    auto document = typed_json::parse_document(text, 127);
    if (!document) return std::unexpected(document.error());
    Reader reader(text);
    auto entries = reader.sequence<KeyEntry>(*document, [](const Reader& r, const Node& node) {
        return typed_json::read_record<KeyEntry>(r, node, "PublisherKey", key_fields, KeyEntry{});
    });
    if (!entries) return std::unexpected(entries.error());
    PublisherKeyTable table;
    for (auto& entry : *entries) {
        auto raw = base64url_decode(entry.key.public_key);
        if (!raw || raw->size() != 32) {
            return std::unexpected(fmt::format("publicKey of {} is no 32-byte base64url key", entry.key.key_id));
        }
        if (!parse_key_time(entry.key.valid_from)) {
            return std::unexpected(fmt::format("validFrom of {} does not read", entry.key.key_id));
        }
        if (entry.key.valid_until && !parse_key_time(*entry.key.valid_until)) {
            return std::unexpected(fmt::format("validUntil of {} does not read", entry.key.key_id));
        }
        table.push_back(std::move(entry.key));
    }
    return table;
}

}  // namespace helvo::services::packages
