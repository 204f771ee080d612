#pragma once
// The cloud account store: what keeps a signed-in cloud user across restarts.
//
//   users/<userId>/cloud-tokens.enc        the token pair, sealed under the device key (CryptoBlob)
//   credentials/.cloud-last-user           the id of the last user who signed in, plain text
//   credentials/.cloud-profile-<id>.json   a cached profile per user: an id of letters, digits, "-" and "_" as it is,
//                                          any other as "~" and the SHA-256 of the id in hex (cloud_profile_path)
//
// Older versions kept all three in the credential store (service helvo.cloud.tokens). A file that is asked for and
// absent is filled once from there; a marker beside it (name + ".keychain-migrated") records that the store has
// been asked, and from then on it never is again for that file. Only moved tokens are deleted from the store.
//
// User ids of the token and profile commands become folder and file names: they pass the user id check
// (check_user_id, against user_data::stored_user_ids, so that a look-alike of a stored user never reaches that
// user's files) before any file or store access. Tokens never reach a log.
//
// Threading: nothing here keeps state in memory or takes a lock; every function may run on any thread. Two writers
// of one file each write their own temporary file and the last rename wins. Store calls block up to the keyring
// time-out.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/keys/crypto.h"
#include "services/keys/keyring.h"

namespace helvo::services {

inline constexpr std::string_view cloud_log_target = "helvo_lib::commands::cloud";
inline constexpr std::string_view legacy_cloud_service = "helvo.cloud.tokens";
inline constexpr std::string_view legacy_last_user_account = "_last_user_id";
inline constexpr std::string_view keychain_marker_suffix = ".keychain-migrated";

// The token pair with its two expiry times, kept and answered exactly as the page gave them.
// The texts are wiped when the record goes away.
struct StoredAuthTokens {
    std::string access_token;
    std::string refresh_token;
    std::string access_expires_at;
    std::string refresh_expires_at;

    StoredAuthTokens() = default;
    StoredAuthTokens(const StoredAuthTokens&) = default;
    StoredAuthTokens(StoredAuthTokens&&) = default;
    StoredAuthTokens& operator=(const StoredAuthTokens&) = default;
    StoredAuthTokens& operator=(StoredAuthTokens&&) = default;
    ~StoredAuthTokens();
    bool operator==(const StoredAuthTokens&) const = default;
};

struct CachedProfile {
    std::string id;
    std::string email;
    std::string first_name;
    std::string last_name;
    bool operator==(const CachedProfile&) const = default;
};

// Readers: an object (all four keys required texts, a known key twice refused, others skipped) or an array of the
// four texts. Errors are the reader's texts, placed in `text` when read from text.
std::expected<StoredAuthTokens, std::string> read_stored_auth_tokens(std::string_view text);
std::expected<StoredAuthTokens, std::string> read_stored_auth_tokens(const nlohmann::json& value);
std::expected<CachedProfile, std::string> read_cached_profile(std::string_view text);
std::expected<CachedProfile, std::string> read_cached_profile(const nlohmann::json& value);
// Compact JSON, keys in declared order.
std::string stored_auth_tokens_text(const StoredAuthTokens& tokens);
std::string cached_profile_text(const CachedProfile& profile);
nlohmann::ordered_json stored_auth_tokens_json(const StoredAuthTokens& tokens);
nlohmann::ordered_json cached_profile_json(const CachedProfile& profile);

// The dispatcher's checks of the `tokens` and `profile` arguments.
std::optional<std::string> check_stored_auth_tokens(const nlohmann::json& value);
std::optional<std::string> check_cached_profile(const nlohmann::json& value);

// The token commands' error; the page tells the cases apart by kind(). RefusedId: the user id cannot be a folder
// name or only looks like a stored user's (check_user_id), so nothing can be kept under it; its text is the check's
// own, shown to the user as it is.
struct TokenStoreError {
    enum class Kind { KeyStore, Corrupt, Io, RefusedId };
    Kind kind;
    std::string text;

    std::string_view kind_name() const;      // "keyringUnavailable", "unreadable", "io", "refusedId"
    std::string display() const;             // prefix + text (RefusedId: the text alone)
    nlohmann::ordered_json to_json() const;  // {kind, message}
    bool operator==(const TokenStoreError&) const = default;

    static TokenStoreError key_store(std::string t) { return {Kind::KeyStore, std::move(t)}; }
    static TokenStoreError corrupt(std::string t) { return {Kind::Corrupt, std::move(t)}; }
    static TokenStoreError io(std::string t) { return {Kind::Io, std::move(t)}; }
    static TokenStoreError refused_id(std::string t) { return {Kind::RefusedId, std::move(t)}; }
};

// Io and KeyringUnavailable keep their carried text; every other kind becomes Corrupt with the full display text.
TokenStoreError token_error_from_crypto(const keys::CryptoError& error);

// --- Paths -------------------------------------------------------------------------------------------------------

std::filesystem::path token_file_path(std::string_view user_id);
std::filesystem::path last_user_path();
// The user id's letters and digits (Unicode), "-" and "_", in order; everything else dropped.
std::string reduced_profile_id(std::string_view user_id);
// Two ids never share a file.
std::filesystem::path cloud_profile_path(std::string_view user_id);
std::filesystem::path keychain_marker_path(const std::filesystem::path& path);

// --- Store operations --------------------------------------------------------------------------------------------

// Seals the tokens under the device key and writes the user's token file all-or-nothing.
std::expected<void, TokenStoreError> save_tokens(std::string_view user_id, const StoredAuthTokens& tokens);
// Creates the token file's folder and writes its marker; failures are ignored.
void mark_tokens_migrated(std::string_view user_id);

// --- Operations ----------------------------------------------------------------------------------------------------

std::expected<void, TokenStoreError> cloud_save_tokens(std::string_view user_id, const StoredAuthTokens& tokens);
// The tokens, or nothing when none are saved. Moves tokens of an older version's store entry on the first request.
std::expected<std::optional<StoredAuthTokens>, TokenStoreError> cloud_load_tokens(keys::CredentialStore& store,
                                                                                  std::string_view user_id);
// Fails only when an existing token file cannot be removed ("keyring backend hatası: ...") or the id is refused.
std::expected<void, std::string> cloud_clear_tokens(std::string_view user_id);

void cloud_remember_last_user(std::string_view user_id);
std::optional<std::string> cloud_get_last_user(keys::CredentialStore& store);
void cloud_clear_last_user();

// The user remembered for the next start, as its file holds it (an older version's store entry is not looked at).
std::optional<std::string> remembered_user();

// A profile is kept under its own user's id: one whose `id` is another's is refused with this text, nothing written.
inline constexpr std::string_view profile_not_theirs_text = "Profil başka bir kullanıcıya ait; kaydedilmedi.";

// Ids pass the user id check (the check's text; a refused one loads nothing and clears nothing). A profile is
// answered only when its `id` is the user's.
std::expected<void, std::string> cloud_save_profile(std::string_view user_id, const CachedProfile& profile);
std::optional<CachedProfile> cloud_load_profile(keys::CredentialStore& store, std::string_view user_id);
void cloud_clear_profile(std::string_view user_id);

}  // namespace helvo::services
