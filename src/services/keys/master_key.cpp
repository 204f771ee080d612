#include "services/keys/master_key.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/base64.h"
#include "common/path_id.h"
#include "platform/key_file_protection.h"
#include "platform/known_folders.h"
#include "services/diagnostics/log.h"

namespace helvo::services::keys {
namespace fs = std::filesystem;
namespace log = services::diagnostics;

std::string_view key_state_name(KeyState state) {
    switch (state) {
        case KeyState::Present: return "Present";
        case KeyState::AllSourcesMissing: return "AllSourcesMissing";
        case KeyState::KeyringUnavailable: return "KeyringUnavailable";
        case KeyState::Corrupt: return "Corrupt";
    }
    return "Corrupt";
}

namespace {

std::string user_part(UserId user) { return user ? std::string(*user) : std::string("default"); }

// How the credentials folder names a user's files: the user id (or "default") between a prefix and a suffix.
struct KeyFileName {
    std::string_view prefix;
    std::string_view suffix;
    std::string of(UserId user) const { return std::string(prefix) + user_part(user) + std::string(suffix); }
};
constexpr KeyFileName primary_key_file{".master-", ".primary"};
constexpr KeyFileName backup_key_file{".master-", ".backup"};
constexpr KeyFileName canary_file{".canary-", ".enc"};

// The user as diagnostics write it: None, or Some("id") with quotes and backslashes escaped.
std::string user_for_diagnostics(UserId user) {
    if (!user) return "None";
    std::string out = "Some(\"";
    for (char c : *user) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\")";
}

// A key read from the store: its Base64 text decoded to exactly 32 bytes.
CryptoResult<SecretBytes> decode_stored_key(std::string& text, UserId user) {
    auto decoded = base64_decode(text);
    wipe(text);
    if (!decoded) {
        return std::unexpected(CryptoError::keyring_corrupt(fmt::format(
            "keychain entry base64 decode fail: {}, user={}", decoded.error(), user_for_diagnostics(user))));
    }
    SecretBytes key(std::move(*decoded));
    if (key.size() != key_size) {
        return std::unexpected(CryptoError::keyring_corrupt(
            fmt::format("keychain entry yanlış uzunlukta (32 byte değil), user={}", user_for_diagnostics(user))));
    }
    return key;
}

bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

CryptoError io_error(const std::error_code& ec) { return CryptoError::io(os_error_text(ec)); }

// Writes bytes all-or-nothing into the private credentials folder.
CryptoResult<void> write_private(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (auto dir = platform::ensure_private_dir(path.parent_path()); !dir) {
        return std::unexpected(CryptoError::io(dir.error()));
    }
    if (auto written = write_file_atomic(path, bytes, AtomicWriteOptions{.owner_only = true}); !written) {
        return std::unexpected(io_error(written.error()));
    }
    return {};
}

// The whole file, or the system's error.
std::expected<std::vector<std::uint8_t>, std::error_code> read_file(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    wipe(buf, sizeof buf);
    if (failed) {
        wipe(bytes);
        return std::unexpected(std::error_code(err, std::generic_category()));
    }
    return bytes;
}

// How a load ends when every source is empty: a normal load creates the device key; a key check must not.
enum class LoadMode { normal, key_check };

CryptoResult<SecretBytes> load_key(UserId user, LoadMode mode, bool& no_key_found) {
    no_key_found = false;
    if (auto ok = check_user(user); !ok) return std::unexpected(ok.error());
    auto store = keyring_handle();
    const std::string account = keyring_account(user);
    const KeyFilePaths paths = key_file_paths(user);

    auto primary = read_key_file(paths.primary);
    auto backup = read_key_file(paths.backup);
    if (primary) {
        if (!backup) (void)write_key_file(paths.backup, primary->view(), false);
        return std::move(*primary);
    }
    if (backup) {
        // A primary of the wrong length stays as it is: the key keeps coming from the backup.
        (void)write_key_file(paths.primary, backup->view(), false);
        return std::move(*backup);
    }

    auto stored = store->get_secret(master_key_service, account);
    if (!stored) {
        return std::unexpected(CryptoError::keyring_unavailable(
            fmt::format("{} (user={})", stored.error().display(), user_for_diagnostics(user))));
    }
    if (*stored) {
        auto key = decode_stored_key(**stored, user);
        if (!key) return key;
        (void)write_key_file(paths.primary, key->view(), false);
        (void)write_key_file(paths.backup, key->view(), false);
        return key;
    }
    if (user) {
        no_key_found = true;
        return std::unexpected(CryptoError::of(CryptoErrorKind::KeyNotProvisioned));
    }

    // The device key of older versions: moved into the three places, then deleted.
    const fs::path legacy = legacy_key_path();
    if (exists_at(legacy)) {
        auto bytes = read_file(legacy);
        if (bytes && bytes->size() == key_size) {
            SecretBytes key(std::move(*bytes));
            if (auto stored_ok = store_master_key(*store, account, paths.primary, paths.backup, key.view(),
                                                  CanaryWrite::keep_existing);
                !stored_ok) {
                return std::unexpected(stored_ok.error());  // the legacy file stays for the next attempt
            }
            std::error_code ec;
            fs::remove(legacy, ec);
            return key;
        }
        if (!bytes) {
            // It may hold the key the data was sealed with: neither delete it nor bury it under a new key.
            return std::unexpected(
                CryptoError::io(fmt::format("{}: {}", legacy.string(), os_error_text(bytes.error()))));
        }
        wipe(*bytes);
        std::error_code ec;
        fs::remove(legacy, ec);  // the wrong length: it holds no key
    }

    if (mode == LoadMode::key_check) {
        no_key_found = true;
        return std::unexpected(CryptoError::of(CryptoErrorKind::CanaryMismatch));
    }
    auto key = generate_master_key(*store, account, paths.primary, paths.backup, CanaryWrite::keep_existing);
    if (key) log::warn(log_target, "{}", device_key_generated_log);
    return key;
}

}  // namespace

fs::path credentials_dir() { return platform::helvo_roaming_dir() / "credentials"; }

fs::path ensure_credentials_dir() {
    fs::path dir = credentials_dir();
    (void)platform::ensure_private_dir(dir);
    return dir;
}

CryptoResult<void> check_user(UserId user) {
    if (!user) return {};
    if (auto ok = check_user_id(*user, key_file_user_ids()); !ok) {
        return std::unexpected(CryptoError::invalid_data(ok.error()));
    }
    return {};
}

std::vector<std::string> key_file_user_ids() {
    std::vector<std::string> users;
    std::error_code ec;
    for (fs::directory_iterator it(credentials_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const KeyFileName& form : {primary_key_file, backup_key_file, canary_file}) {
            if (name.size() <= form.prefix.size() + form.suffix.size() || !name.starts_with(form.prefix) ||
                !name.ends_with(form.suffix)) {
                continue;
            }
            std::string user = name.substr(form.prefix.size(), name.size() - form.prefix.size() - form.suffix.size());
            if (is_user_id(user) && std::find(users.begin(), users.end(), user) == users.end()) {
                users.push_back(std::move(user));
            }
        }
    }
    return users;
}

std::string keyring_account(UserId user) { return user ? "user:" + std::string(*user) : std::string("default"); }

KeyFilePaths key_file_paths(UserId user) {
    const fs::path dir = credentials_dir();
    return {dir / primary_key_file.of(user), dir / backup_key_file.of(user)};
}

fs::path canary_path(UserId user) { return credentials_dir() / canary_file.of(user); }

fs::path legacy_key_path() { return credentials_dir() / ".key"; }

std::optional<SecretBytes> read_key_file(const fs::path& path) {
    auto stored = read_file(path);
    if (!stored) return std::nullopt;
    auto key = platform::unprotect_key_file_bytes(*stored);
    wipe(*stored);
    if (!key) return std::nullopt;
    SecretBytes secret(std::move(*key));
    if (secret.size() != key_size) return std::nullopt;
    return secret;
}

CryptoResult<void> write_key_file(const fs::path& path, std::span<const std::uint8_t> key, bool overwrite) {
    if (!overwrite && exists_at(path)) return {};
    auto sealed = platform::protect_key_file_bytes(key);
    if (!sealed) return std::unexpected(CryptoError::io(sealed.error()));
    auto written = write_private(path, *sealed);
    wipe(*sealed);
    return written;
}

CryptoResult<SecretBytes> load_master_key(UserId user) {
    bool no_key_found = false;
    return load_key(user, LoadMode::normal, no_key_found);
}

CryptoResult<SecretBytes> device_master_key() {
    auto key = load_master_key(std::nullopt);
    if (key && key->size() != key_size) return std::unexpected(CryptoError::invalid_data("master key not 32 bytes"));
    return key;
}

CryptoResult<void> store_master_key(CredentialStore& store, std::string_view account, const fs::path& primary,
                                    const fs::path& backup, std::span<const std::uint8_t> key, CanaryWrite canary) {
    if (key.size() != key_size) return std::unexpected(CryptoError::invalid_data("master key not 32 bytes"));
    std::string text = base64_encode(key);
    auto set = store.set_secret(master_key_service, account, text);
    wipe(text);
    if (!set) return std::unexpected(CryptoError::io(set.error().display()));
    if (auto r = write_key_file(primary, key, true); !r) return r;
    if (auto r = write_key_file(backup, key, true); !r) return r;

    UserId user;
    if (account.starts_with("user:")) user = account.substr(5);
    const fs::path check = canary_path(user);
    if (canary == CanaryWrite::keep_existing && exists_at(check)) return {};
    return write_canary(check, key);
}

CryptoResult<SecretBytes> generate_master_key(CredentialStore& store, std::string_view account, const fs::path& primary,
                                              const fs::path& backup, CanaryWrite canary) {
    SecretBytes key(key_size);
    if (auto r = fill_random(key.mutable_view()); !r) return std::unexpected(r.error());
    if (auto r = store_master_key(store, account, primary, backup, key.view(), canary); !r) {
        return std::unexpected(r.error());
    }
    return key;
}

CryptoResult<void> write_canary(const fs::path& path, std::span<const std::uint8_t> key) {
    if (key.size() != key_size) return std::unexpected(CryptoError::invalid_data("canary write: key 32 byte değil"));
    auto blob = encrypt_engine_blob(key, bytes_of(canary_plaintext));
    if (!blob) return std::unexpected(blob.error());
    return write_private(path, *blob);
}

CryptoResult<bool> verify_canary(UserId user) {
    if (auto ok = check_user(user); !ok) return std::unexpected(ok.error());
    const fs::path path = canary_path(user);
    if (!exists_at(path)) return false;
    auto contents = read_file(path);
    if (!contents) return std::unexpected(io_error(contents.error()));

    bool no_key_found = false;
    auto key = load_key(user, LoadMode::key_check, no_key_found);
    // A key-check file with no key anywhere is a mismatch: the data it vouches for cannot be opened.
    if (!key) return std::unexpected(no_key_found ? CryptoError::of(CryptoErrorKind::CanaryMismatch) : key.error());
    auto plain = decrypt_engine_blob(key->view(), *contents);
    if (plain && equal_secret(plain->view(), bytes_of(canary_plaintext))) return true;
    return std::unexpected(CryptoError::of(CryptoErrorKind::CanaryMismatch));
}

KeyState probe_key_state(UserId user) {
    // Callers check ids first; an id that slips through must not look like an empty slot to be filled.
    if (!check_user(user)) return KeyState::Corrupt;
    const KeyFilePaths paths = key_file_paths(user);
    if (read_key_file(paths.primary) || read_key_file(paths.backup)) return KeyState::Present;
    auto stored = keyring_handle()->get_secret(master_key_service, keyring_account(user));
    if (!stored) return KeyState::KeyringUnavailable;
    if (!*stored) return KeyState::AllSourcesMissing;
    return decode_stored_key(**stored, user) ? KeyState::Present : KeyState::Corrupt;
}

CryptoResult<std::pair<std::string, bool>> decrypt_with_any_key(std::span<const std::uint8_t> blob,
                                                                std::span<const std::string> user_ids) {
    auto device = device_master_key();
    if (!device) return std::unexpected(device.error());
    auto with_device = decrypt_blob(device->view(), blob);
    if (with_device) return std::pair{std::move(*with_device), false};
    for (const std::string& id : user_ids) {
        if (!check_user(id)) continue;
        const KeyFilePaths paths = key_file_paths(id);
        auto key = read_key_file(paths.primary);
        if (!key) key = read_key_file(paths.backup);
        if (!key) continue;
        if (auto text = decrypt_blob(key->view(), blob)) return std::pair{std::move(*text), true};
    }
    return std::unexpected(with_device.error());
}

CryptoResult<std::vector<std::uint8_t>> encrypt_with_device_key(std::string_view text) {
    auto device = device_master_key();
    if (!device) return std::unexpected(device.error());
    return encrypt_blob(device->view(), text);
}

}  // namespace helvo::services::keys
