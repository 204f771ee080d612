#include "services/cloud_store.h"

#include <system_error>

#include <openssl/evp.h>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/path_id.h"
#include "common/typed_json.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "services/keys/master_key.h"
#include "services/user_data/data_dir.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::services {

namespace fs = std::filesystem;
namespace log = diagnostics;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;

namespace {

template <class T, std::string T::*Member>
typed_json::Result<void> read_text_field(const Reader& reader, const Node& node, T& record) {
    return typed_json::assign(reader.string(node), record.*Member);
}

const Field<StoredAuthTokens> kTokenFields[] = {
    {"accessToken", read_text_field<StoredAuthTokens, &StoredAuthTokens::access_token>},
    {"refreshToken", read_text_field<StoredAuthTokens, &StoredAuthTokens::refresh_token>},
    {"accessExpiresAt", read_text_field<StoredAuthTokens, &StoredAuthTokens::access_expires_at>},
    {"refreshExpiresAt", read_text_field<StoredAuthTokens, &StoredAuthTokens::refresh_expires_at>},
};

const Field<CachedProfile> kProfileFields[] = {
    {"id", read_text_field<CachedProfile, &CachedProfile::id>},
    {"email", read_text_field<CachedProfile, &CachedProfile::email>},
    {"firstName", read_text_field<CachedProfile, &CachedProfile::first_name>},
    {"lastName", read_text_field<CachedProfile, &CachedProfile::last_name>},
};

// Repeated names are left to the record reader, which refuses them only for the record's own keys.
template <class T>
std::expected<T, std::string> read_from_text(std::string_view text, std::string_view name,
                                             std::span<const Field<T>> fields) {
    auto node = json::parse_tree(text);
    if (!node) return std::unexpected(node.error().describe());
    return typed_json::read_record<T>(Reader(text), *node, name, fields, T{});
}

template <class T>
std::expected<T, std::string> read_from_value(const nlohmann::json& value, std::string_view name,
                                              std::span<const Field<T>> fields) {
    return typed_json::read_record<T>(Reader(), typed_json::node_from_json(value), name, fields, T{});
}

// Writes a cloud file (or a marker) all-or-nothing and reports nothing: a last-user, profile or marker file that
// cannot be written only means the store is asked again, or the value is not remembered. The files are kept
// owner-only: the profile holds a name and an e-mail address.
void write_cloud_file_atomic(const fs::path& path, std::string_view bytes) {
    keys::ensure_credentials_dir();
    (void)write_file_atomic(path, bytes, AtomicWriteOptions{.owner_only = true});
}

void write_file_with_marker(const fs::path& path, std::string_view bytes) {
    write_cloud_file_atomic(path, bytes);
    write_cloud_file_atomic(keychain_marker_path(path), "1");
}

void clear_token_file(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    write_cloud_file_atomic(keychain_marker_path(path), "1");
}

// The file's text without white space at either end; nothing when missing, unreadable, not UTF-8 or blank.
std::optional<std::string> read_trimmed_file(const fs::path& path) {
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes || !utf8::is_valid(*bytes)) return std::nullopt;
    const std::string_view trimmed = unicode::trim_white_space(*bytes);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Moves an older version's entry into `path` the first time the file is asked for, and never again.
std::optional<std::string> migrate_keyring_entry(keys::CredentialStore& store, const fs::path& path,
                                                 std::string_view account) {
    const fs::path marker = keychain_marker_path(path);
    if (user_data::exists_at(marker)) return std::nullopt;
    // Written before the store is asked, so that whatever the store does the move is tried only once.
    write_cloud_file_atomic(marker, "1");
    auto entry = store.get_secret(legacy_cloud_service, account);
    if (!entry) {
        log::warn(cloud_log_target, "[cloud] eski keychain kaydı okunamadı, göç atlandı ({})", entry.error().display());
        return std::nullopt;
    }
    if (!*entry) return std::nullopt;
    write_cloud_file_atomic(path, **entry);
    return std::move(**entry);
}

}  // namespace

nlohmann::ordered_json cached_profile_json(const CachedProfile& p) {
    return {{"id", p.id}, {"email", p.email}, {"firstName", p.first_name}, {"lastName", p.last_name}};
}

StoredAuthTokens::~StoredAuthTokens() {
    keys::wipe(access_token);
    keys::wipe(refresh_token);
}

std::expected<StoredAuthTokens, std::string> read_stored_auth_tokens(std::string_view text) {
    return read_from_text<StoredAuthTokens>(text, "StoredAuthTokens", kTokenFields);
}
std::expected<StoredAuthTokens, std::string> read_stored_auth_tokens(const nlohmann::json& value) {
    return read_from_value<StoredAuthTokens>(value, "StoredAuthTokens", kTokenFields);
}
std::expected<CachedProfile, std::string> read_cached_profile(std::string_view text) {
    return read_from_text<CachedProfile>(text, "CachedProfile", kProfileFields);
}
std::expected<CachedProfile, std::string> read_cached_profile(const nlohmann::json& value) {
    return read_from_value<CachedProfile>(value, "CachedProfile", kProfileFields);
}

nlohmann::ordered_json stored_auth_tokens_json(const StoredAuthTokens& t) {
    return {{"accessToken", t.access_token},
            {"refreshToken", t.refresh_token},
            {"accessExpiresAt", t.access_expires_at},
            {"refreshExpiresAt", t.refresh_expires_at}};
}

std::string stored_auth_tokens_text(const StoredAuthTokens& tokens) {
    auto value = stored_auth_tokens_json(tokens);
    std::string text = json::write_compact_lossy(value);
    for (auto& [key, member] : value.items()) keys::wipe(member.get_ref<std::string&>());
    return text;
}

std::string cached_profile_text(const CachedProfile& profile) {
    return json::write_compact_lossy(cached_profile_json(profile));
}

std::optional<std::string> check_stored_auth_tokens(const nlohmann::json& value) {
    auto read = read_stored_auth_tokens(value);
    if (read) return std::nullopt;
    return read.error();
}

std::optional<std::string> check_cached_profile(const nlohmann::json& value) {
    auto read = read_cached_profile(value);
    if (read) return std::nullopt;
    return read.error();
}

std::string_view TokenStoreError::kind_name() const {
    switch (kind) {
        case Kind::KeyStore: return "keyringUnavailable";
        case Kind::Corrupt: return "unreadable";
        case Kind::Io: return "io";
        case Kind::RefusedId: return "refusedId";
    }
    return "io";
}

std::string TokenStoreError::display() const {
    switch (kind) {
        case Kind::KeyStore: return "anahtar deposuna erişilemiyor: " + text;
        case Kind::Corrupt: return "kayıtlı oturum okunamadı: " + text;
        case Kind::Io: return "oturum dosyası G/Ç hatası: " + text;
        case Kind::RefusedId: return text;
    }
    return text;
}

nlohmann::ordered_json TokenStoreError::to_json() const { return {{"kind", kind_name()}, {"message", display()}}; }

TokenStoreError token_error_from_crypto(const keys::CryptoError& error) {
    switch (error.kind) {
        case keys::CryptoErrorKind::Io: return TokenStoreError::io(error.detail);
        case keys::CryptoErrorKind::KeyringUnavailable: return TokenStoreError::key_store(error.detail);
        default: return TokenStoreError::corrupt(error.display());
    }
}

fs::path token_file_path(std::string_view user_id) { return user_data::user_data_dir(user_id) / "cloud-tokens.enc"; }

fs::path last_user_path() { return keys::credentials_dir() / ".cloud-last-user"; }

std::string reduced_profile_id(std::string_view user_id) {
    std::string out;
    for (std::size_t pos = 0; pos < user_id.size();) {
        const auto step = utf8::next(user_id, pos);
        if (step.code_point == U'-' || step.code_point == U'_' || unicode::is_alphanumeric(step.code_point)) {
            out.append(user_id.substr(pos, step.length));
        }
        pos += step.length;
    }
    return out;
}

fs::path cloud_profile_path(std::string_view user_id) {
    if (reduced_profile_id(user_id) == user_id) {
        return keys::credentials_dir() / (".cloud-profile-" + std::string(user_id) + ".json");
    }
    // The earlier form cut every id to the characters above, so that "a.b" and "ab" shared one file: an id with
    // any other character is named by a digest of the whole id behind "~", which no id of the first kind holds.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string name = ".cloud-profile-~";
    if (EVP_Digest(user_id.data(), user_id.size(), digest, &length, EVP_sha256(), nullptr) == 1) {
        static constexpr char hex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < length; ++i) {
            name += hex[digest[i] >> 4];
            name += hex[digest[i] & 0x0F];
        }
    }
    return keys::credentials_dir() / (name + ".json");
}

fs::path keychain_marker_path(const fs::path& path) {
    return path.parent_path() / (path.filename().string() + std::string(keychain_marker_suffix));
}

std::expected<void, TokenStoreError> save_tokens(std::string_view user_id, const StoredAuthTokens& tokens) {
    std::string text = stored_auth_tokens_text(tokens);
    auto sealed = keys::encrypt_with_device_key(text);
    keys::wipe(text);
    if (!sealed) return std::unexpected(token_error_from_crypto(sealed.error()));
    auto written = write_file_atomic(token_file_path(user_id), std::span<const std::uint8_t>(*sealed),
                                     AtomicWriteOptions{.owner_only = true});
    if (!written) return std::unexpected(TokenStoreError::io(os_error_text(written.error())));
    return {};
}

void mark_tokens_migrated(std::string_view user_id) {
    const fs::path file = token_file_path(user_id);
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    write_cloud_file_atomic(keychain_marker_path(file), "1");
}

std::expected<void, TokenStoreError> cloud_save_tokens(std::string_view user_id, const StoredAuthTokens& tokens) {
    // The id becomes a folder name: "../x" would write outside the data root.
    if (auto ok = check_user_id(user_id, user_data::stored_user_ids()); !ok)
        return std::unexpected(TokenStoreError::refused_id(ok.error()));
    if (auto saved = save_tokens(user_id, tokens); !saved) return saved;
    mark_tokens_migrated(user_id);
    return {};
}

std::expected<std::optional<StoredAuthTokens>, TokenStoreError> cloud_load_tokens(keys::CredentialStore& store,
                                                                                  std::string_view user_id) {
    if (auto ok = check_user_id(user_id, user_data::stored_user_ids()); !ok)
        return std::unexpected(TokenStoreError::refused_id(ok.error()));
    const fs::path file = token_file_path(user_id);
    const fs::path marker = keychain_marker_path(file);

    if (user_data::exists_at(file)) {
        auto bytes = user_data::read_file_bytes(file);
        if (!bytes) return std::unexpected(TokenStoreError::io(os_error_text(bytes.error())));
        const std::string users[] = {std::string(user_id)};
        auto opened = keys::decrypt_with_any_key(keys::bytes_of(*bytes), users);
        if (!opened) return std::unexpected(token_error_from_crypto(opened.error()));
        auto tokens = read_stored_auth_tokens(std::string_view(opened->first));
        keys::wipe(opened->first);
        if (!tokens) return std::unexpected(TokenStoreError::corrupt("token JSON parse: " + tokens.error()));
        if (opened->second) {
            // Sealed by an older version under the user's own key: the device key takes over, so the file opens
            // before the user's key is on this machine. A failed rewrite is tried again at the next read.
            if (auto resealed = save_tokens(user_id, *tokens); !resealed) {
                log::warn(cloud_log_target, "[cloud] token dosyası göçü yazılamadı: {}", resealed.error().display());
            } else {
                log::info(cloud_log_target, "[cloud] token dosyası cihaz anahtarına taşındı (K-087)");
            }
        }
        if (!user_data::exists_at(marker)) mark_tokens_migrated(user_id);
        return std::optional<StoredAuthTokens>(std::move(*tokens));
    }
    if (user_data::exists_at(marker)) return std::optional<StoredAuthTokens>();

    // First request since an older version: the marker goes first, so the move is tried once whatever happens.
    mark_tokens_migrated(user_id);
    auto entry = store.get_secret(legacy_cloud_service, user_id);
    if (!entry || !*entry) return std::optional<StoredAuthTokens>();
    auto tokens = read_stored_auth_tokens(std::string_view(**entry));
    keys::wipe(**entry);
    if (!tokens) return std::unexpected(TokenStoreError::corrupt("token JSON parse: " + tokens.error()));
    if (auto saved = save_tokens(user_id, *tokens); !saved) return std::unexpected(saved.error());
    (void)store.delete_secret(legacy_cloud_service, user_id);
    log::info(cloud_log_target, "[cloud] token deposu keychain → şifreli dosyaya taşındı");
    return std::optional<StoredAuthTokens>(std::move(*tokens));
}

std::expected<void, std::string> cloud_clear_tokens(std::string_view user_id) {
    if (auto ok = check_user_id(user_id, user_data::stored_user_ids()); !ok) return ok;
    const fs::path file = token_file_path(user_id);
    if (user_data::exists_at(file)) {
        std::error_code error;
        fs::remove(file, error);
        if (error) return std::unexpected("keyring backend hatası: " + os_error_text(error));
    }
    mark_tokens_migrated(user_id);
    return {};
}

void cloud_remember_last_user(std::string_view user_id) { write_file_with_marker(last_user_path(), user_id); }

std::optional<std::string> cloud_get_last_user(keys::CredentialStore& store) {
    const fs::path path = last_user_path();
    if (auto found = read_trimmed_file(path)) return found;
    return migrate_keyring_entry(store, path, legacy_last_user_account);
}

void cloud_clear_last_user() { clear_token_file(last_user_path()); }

std::optional<std::string> remembered_user() { return read_trimmed_file(last_user_path()); }

std::expected<void, std::string> cloud_save_profile(std::string_view user_id, const CachedProfile& profile) {
    if (auto ok = check_user_id(user_id, user_data::stored_user_ids()); !ok) return ok;
    if (profile.id != user_id) return std::unexpected(std::string(profile_not_theirs_text));
    write_file_with_marker(cloud_profile_path(user_id), cached_profile_text(profile));
    return {};
}

std::optional<CachedProfile> cloud_load_profile(keys::CredentialStore& store, std::string_view user_id) {
    if (!check_user_id(user_id, user_data::stored_user_ids())) return std::nullopt;
    const fs::path path = cloud_profile_path(user_id);
    auto text = read_trimmed_file(path);
    if (!text) text = migrate_keyring_entry(store, path, "profile:" + std::string(user_id));
    if (!text) return std::nullopt;
    auto profile = read_cached_profile(std::string_view(*text));
    // A file the earlier form shared between ids may hold another user's profile: it is not this user's.
    if (!profile || profile->id != user_id) return std::nullopt;
    return std::move(*profile);
}

void cloud_clear_profile(std::string_view user_id) {
    if (!check_user_id(user_id, user_data::stored_user_ids())) return;
    clear_token_file(cloud_profile_path(user_id));
}

}  // namespace helvo::services
