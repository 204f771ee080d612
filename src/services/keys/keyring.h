#pragma once
// The credential store as the rest of the program sees it: store, read and delete a text value named by a service
// and an account, without ever hanging the caller for long and without opening a second permission window.
//
// Every call runs the platform store on a fresh detached worker thread while the caller waits at most
// keyring_timeout (45 s). At most one call per service/account pair is in flight in the whole process: a second
// call for the same pair is refused at once. A pair whose caller gave up stays blocked until that call's worker
// ends (answered or not), so a store that is still showing a window is not asked again meanwhile.
//
// Threading: CredentialStore operations may be called from any thread, concurrently. init_keyring/keyring_handle
// may be called from any thread; the slot they share is read-write locked.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.h"

namespace helvo::services::keys {

struct KeyringError {
    enum class Kind { NotFound, Backend };
    Kind kind;
    std::string text;  // Backend only

    std::string display() const;
    bool operator==(const KeyringError&) const = default;

    static KeyringError backend(std::string text) { return {Kind::Backend, std::move(text)}; }
};

template <class T>
using KeyringResult = std::expected<T, KeyringError>;

inline constexpr std::string_view busy_text = "keychain izin penceresi zaten açık — yanıtlanmayı bekliyor";
inline constexpr std::string_view timeout_text = "keychain zaman aşımı (izin penceresi yanıtlanmadı?)";
inline constexpr int keyring_timeout_secs = 45;

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual KeyringResult<void> set_secret(std::string_view service, std::string_view account,
                                           std::string_view value) = 0;
    // No value when no entry exists; a missing entry is never an error.
    virtual KeyringResult<std::optional<std::string>> get_secret(std::string_view service,
                                                                 std::string_view account) = 0;
    // Success also when there was no entry.
    virtual KeyringResult<void> delete_secret(std::string_view service, std::string_view account) = 0;
};

// The one implementation: the call protocol above over a platform store.
class OsKeyring : public CredentialStore {
public:
    explicit OsKeyring(std::shared_ptr<platform::CredentialBackend> backend,
                       std::chrono::milliseconds timeout = std::chrono::seconds(keyring_timeout_secs));

    KeyringResult<void> set_secret(std::string_view service, std::string_view account, std::string_view value) override;
    KeyringResult<std::optional<std::string>> get_secret(std::string_view service, std::string_view account) override;
    KeyringResult<void> delete_secret(std::string_view service, std::string_view account) override;

private:
    std::shared_ptr<platform::CredentialBackend> backend_;
    std::chrono::milliseconds timeout_;
};

// Puts a new OsKeyring over the machine's store into the process-wide slot (replacing any handle there) and
// returns it. Start-up calls it once before anything touches the store.
std::shared_ptr<CredentialStore> init_keyring();
// The same over a given store, for tests and tools.
std::shared_ptr<CredentialStore> init_keyring(std::shared_ptr<CredentialStore> store);
// The handle in the slot. Calling it before init_keyring is a programming error: the program stops.
std::shared_ptr<CredentialStore> keyring_handle();

}  // namespace helvo::services::keys
