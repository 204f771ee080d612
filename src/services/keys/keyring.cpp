#include "services/keys/keyring.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "common/utf8.h"

namespace helvo::services::keys {

std::string KeyringError::display() const {
    if (kind == Kind::NotFound) return "kayıt bulunamadı";
    return "keyring backend hatası: " + text;
}

namespace {

// Pairs whose call has started and not ended. Allocated once and never freed: detached workers may still release
// their pair while the process is exiting.
struct PendingCalls {
    std::mutex mutex;
    std::set<std::string> keys;
};

PendingCalls& pending_keyring_calls() {
    static auto* calls = new PendingCalls;
    return *calls;
}

void release_pair(const std::string& key) {
    auto& pending = pending_keyring_calls();
    std::lock_guard lock(pending.mutex);
    pending.keys.erase(key);
}

// The limits of the Windows credential record, held on every platform so an entry that works here works there.
// Lengths in UTF-8 bytes except the value, which counts its UTF-16 encoding.
constexpr std::size_t max_account = 513;
constexpr std::size_t max_target = 32767;
constexpr std::size_t max_value_utf16_bytes = 2560;

std::string over_limit(std::string_view attribute, std::size_t limit) {
    return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

std::optional<std::string> check_entry(std::string_view service, std::string_view account) {
    if (account.size() > max_account) return over_limit("username", max_account);
    const std::size_t target = account.size() + 1 + service.size();  // "<account>.<service>"
    if (target > max_target) return over_limit("target", max_target);
    return std::nullopt;
}

std::optional<std::string> check_value(std::string_view value) {
    std::u16string units = utf8::to_utf16(value);
    const std::size_t bytes = units.size() * 2;
    OPENSSL_cleanse(units.data(), bytes);
    if (bytes > max_value_utf16_bytes) return over_limit("password encoded as UTF-16", max_value_utf16_bytes);
    return std::nullopt;
}

// What the caller and its worker share. The worker fills `answer` once; `abandoned` tells it that the caller gave
// up, so freeing the pair falls to the worker.
template <class T>
struct Call {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool abandoned = false;
    std::optional<KeyringResult<T>> answer;
};

void wipe_answer(std::optional<KeyringResult<std::optional<std::string>>>& answer) {
    if (answer && answer->has_value() && answer->value())
        OPENSSL_cleanse((*answer)->value().data(), (*answer)->value().size());
}
void wipe_answer(std::optional<KeyringResult<void>>&) {}

template <class T>
KeyringResult<T> run_call(std::string_view service, std::string_view account, std::chrono::milliseconds timeout,
                          std::function<KeyringResult<T>()> body) {
    std::string key = fmt::format("{}/{}", service, account);
    {
        auto& pending = pending_keyring_calls();
        std::lock_guard lock(pending.mutex);
        if (!pending.keys.insert(key).second) return std::unexpected(KeyringError::backend(std::string(busy_text)));
    }

    auto call = std::make_shared<Call<T>>();
    try {
        std::thread([call, key, body = std::move(body)]() mutable {
            std::optional<KeyringResult<T>> answer;
            try {
                answer = body();
            } catch (...) {
                // A worker that dies sends nothing; its caller reports the time-out text.
            }
            body = nullptr;  // drop the copies of service, account and value before the pair is freed
            bool free_pair = false;
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
                if (call->abandoned) {
                    free_pair = true;
                    wipe_answer(answer);
                } else {
                    call->answer = std::move(answer);
                }
            }
            call->done_cv.notify_all();
            if (free_pair) release_pair(key);
        }).detach();
    } catch (const std::system_error& e) {
        release_pair(key);
        return std::unexpected(
            KeyringError::backend(fmt::format("keychain işçi iş parçacığı başlatılamadı: {}", e.what())));
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(call->mutex);
    if (!call->done_cv.wait_until(lock, deadline, [&] { return call->done; })) {
        call->abandoned = true;  // the worker frees the pair when it ends
        return std::unexpected(KeyringError::backend(std::string(timeout_text)));
    }
    std::optional<KeyringResult<T>> answer = std::move(call->answer);
    lock.unlock();
    release_pair(key);
    if (!answer) return std::unexpected(KeyringError::backend(std::string(timeout_text)));
    return std::move(*answer);
}

std::shared_mutex slot_mutex;
std::shared_ptr<CredentialStore>& slot() {
    static auto* handle = new std::shared_ptr<CredentialStore>;
    return *handle;
}

}  // namespace

OsKeyring::OsKeyring(std::shared_ptr<platform::CredentialBackend> backend, std::chrono::milliseconds timeout)
    : backend_(std::move(backend)), timeout_(timeout) {}

KeyringResult<void> OsKeyring::set_secret(std::string_view service, std::string_view account, std::string_view value) {
    struct Copy {
        std::string service, account, value;
        ~Copy() { OPENSSL_cleanse(value.data(), value.size()); }
    };
    auto copy = std::make_shared<Copy>(Copy{std::string(service), std::string(account), std::string(value)});
    return run_call<void>(service, account, timeout_, [backend = backend_, copy]() -> KeyringResult<void> {
        if (auto e = check_entry(copy->service, copy->account)) return std::unexpected(KeyringError::backend(*e));
        if (auto e = check_value(copy->value)) return std::unexpected(KeyringError::backend(*e));
        auto r = backend->write(copy->service, copy->account, copy->value);
        if (!r) return std::unexpected(KeyringError::backend(r.error()));
        return {};
    });
}

KeyringResult<std::optional<std::string>> OsKeyring::get_secret(std::string_view service, std::string_view account) {
    using Result = KeyringResult<std::optional<std::string>>;
    return run_call<std::optional<std::string>>(
        service, account, timeout_,
        [backend = backend_, s = std::string(service), a = std::string(account)]() -> Result {
            if (auto e = check_entry(s, a)) return std::unexpected(KeyringError::backend(*e));
            auto r = backend->read(s, a);
            if (!r) return std::unexpected(KeyringError::backend(r.error()));
            return std::move(*r);
        });
}

KeyringResult<void> OsKeyring::delete_secret(std::string_view service, std::string_view account) {
    return run_call<void>(
        service, account, timeout_,
        [backend = backend_, s = std::string(service), a = std::string(account)]() -> KeyringResult<void> {
            if (auto e = check_entry(s, a)) return std::unexpected(KeyringError::backend(*e));
            auto r = backend->remove(s, a);
            if (!r) return std::unexpected(KeyringError::backend(r.error()));
            return {};
        });
}

std::shared_ptr<CredentialStore> init_keyring() {
    return init_keyring(std::make_shared<OsKeyring>(platform::make_platform_credential_backend()));
}

std::shared_ptr<CredentialStore> init_keyring(std::shared_ptr<CredentialStore> store) {
    std::unique_lock lock(slot_mutex);
    slot() = store;
    return store;
}

std::shared_ptr<CredentialStore> keyring_handle() {
    std::shared_lock lock(slot_mutex);
    if (!slot()) {
        std::fputs("crypto::init_keyring lib setup'ta çağrılmalı\n", stderr);
        std::abort();
    }
    return slot();
}

}  // namespace helvo::services::keys
