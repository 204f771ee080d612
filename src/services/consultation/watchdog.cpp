#include "services/consultation/watchdog.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "services/consultation/silent_login.h"
#include "events.h"
#include "services/keys/crypto.h"
#include "services/keys/keyring.h"
#include "task_pool.h"

namespace helvo::services::consultation {
namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    bool success = false;
    std::string message;
    std::optional<std::string> code;
};

Outcome failure(std::string message) { return {false, std::move(message), std::nullopt}; }

void emit_reauth_event(const ReauthDeps& deps, std::string_view name, const nlohmann::json& payload) {
    if (deps.events) (void)deps.events->emit(name, payload);
}

std::uint32_t saturating_increment(std::uint32_t n) {
    return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

Outcome outcome_of(const engine::EngineReply& reply) {
    if (!reply) return failure(fmt::format("session.attach: {}", reply.error().text()));
    const std::optional<nlohmann::json>& payload = *reply;
    if (payload && payload->is_object()) {
        if (auto it = payload->find("success"); it != payload->end() && *it == true) return {true, {}, {}};
        Outcome out = failure("Otomatik giriş başarısız");
        if (auto it = payload->find("error"); it != payload->end() && it->is_string()) {
            out.message = it->get<std::string>();
        }
        if (auto it = payload->find("code"); it != payload->end() && it->is_string()) out.code = it->get<std::string>();
        return out;
    }
    return failure("Otomatik giriş başarısız");
}

// Settles the attempt's outcome under the state's lock, then tells the page.
void settle(const ReauthDeps& deps, std::uint32_t attempt, const Outcome& outcome) {
    enum class Said { success, credential, doctors, failed, exhausted } said;
    std::uint64_t wait = 0;
    std::uint32_t attempts = 0;
    {
        auto state = deps.store->lock_watchdog();
        state->in_progress = false;
        const std::string_view code = outcome.code ? std::string_view(*outcome.code) : std::string_view();
        if (outcome.success) {
            state->credential_error_latched = false;
            state->attempts = 0;
            state->doctors_unavailable_count = 0;
            state->cooldown_until.reset();
            said = Said::success;
        } else if (outcome.code && (code == "AUTH_ACCOUNT_LOCKED" || code == "AUTH_INVALID_CREDENTIALS")) {
            state->credential_error_latched = true;
            said = Said::credential;
        } else if (outcome.code && (code == "AUTH_DOCTOR_NOT_FOUND" || code == "AUTH_ALL_DOCTORS_UNAVAILABLE")) {
            wait = reauth_doctor_backoff_secs[std::min<std::uint32_t>(state->doctors_unavailable_count, 2)];
            state->doctors_unavailable_count = saturating_increment(state->doctors_unavailable_count);
            state->cooldown_until = deps.clock() + std::chrono::seconds(wait);
            said = Said::doctors;
        } else {
            state->attempts = saturating_increment(state->attempts);
            attempts = state->attempts;
            wait = reauth_backoff_secs[std::min<std::uint32_t>(attempts - 1, 2)];
            state->cooldown_until = deps.clock() + std::chrono::seconds(wait);
            said = attempts >= reauth_max_attempts ? Said::exhausted : Said::failed;
        }
    }
    switch (said) {
        case Said::success: emit_reauth_event(deps, "session:reauth_success", {{"attempt", attempt}}); break;
        case Said::credential:
            emit_reauth_event(deps, "session:reauth_credential_error",
                              {{"code", *outcome.code}, {"error", outcome.message}});
            break;
        case Said::doctors:
            emit_reauth_event(deps, "session:reauth_doctors_unavailable",
                              {{"error", outcome.message}, {"nextRetrySecs", wait}});
            break;
        case Said::failed:
            emit_reauth_event(deps, "session:reauth_failed",
                              {{"attempt", attempt},
                               {"error", outcome.message},
                               {"maxAttempts", reauth_max_attempts},
                               {"nextRetrySecs", wait}});
            break;
        case Said::exhausted:
            emit_reauth_event(deps, "session:reauth_exhausted",
                              {{"attempts", attempts}, {"lastError", outcome.message}});
            break;
    }
}

// Steps that read the credential store and the accounts file; they block, so they run off the pool. Either the
// attempt fails here, or the request goes out and its answer settles the attempt.
void read_and_attach(const ReauthDeps& deps, std::uint32_t attempt, const std::string& account_id,
                     const std::string& base_url) {
    // As the page's automatic login: only a login the signed-in user saved, with an account record of theirs.
    const std::string not_theirs = "Kayıtlı HBYS hesabı oturum açan kullanıcıya ait değil — otomatik giriş yapılmadı";
    const auto signed_in = deps.current_user ? deps.current_user() : std::nullopt;
    if (!signed_in) return settle(deps, attempt, failure(not_theirs));
    auto& store = *deps.credentials;
    const services::HbysOwner owner = services::hbys_owner(*signed_in);
    services::adopt_legacy_hbys_secrets(store, owner);
    auto user = store.get_secret(services::hbys_service, services::hbys_active_account(owner.user_id));
    if (!user) return settle(deps, attempt, failure(fmt::format("keyring read: {}", user.error().display())));
    if (!*user) return settle(deps, attempt, failure("Kayıtlı HBYS hesabı yok (keychain boş)"));
    const std::string username = **user;

    const auto accounts = deps.load_accounts();
    const auto account = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const services::HbysAccount& a) { return a.username == username; });
    if (account == accounts.end()) {
        return settle(deps, attempt, failure(fmt::format("Hesap meta'sı bulunamadı: {}", username)));
    }
    if (!account->owner_user_id || *account->owner_user_id != *signed_in) {
        return settle(deps, attempt, failure(not_theirs));
    }
    if (account->candidate_doctors.empty()) {
        return settle(deps, attempt, failure("Hesap meta'sında aday doktor listesi boş — otomatik giriş yapılamaz"));
    }

    auto password = store.get_secret(services::hbys_service, services::hbys_password_account(owner.user_id, username));
    if (!password) return settle(deps, attempt, failure(fmt::format("keyring read: {}", password.error().display())));
    if (!*password) return settle(deps, attempt, failure(fmt::format("Şifre keychain'de yok: {}", username)));

    SilentLoginPayload login;
    login.username = username;
    login.password = **password;
    keys::wipe(**password);  // the payload's copy is wiped by its own destructor
    login.candidate_doctors = account->candidate_doctors;
    login.organizasyon_id = account->organizasyon_id;
    // nlohmann's objects keep their keys in ascending order, at every level.
    nlohmann::json payload = attach_payload(account_id, base_url, login);
    deps.attach(std::move(payload), [deps, attempt](engine::EngineReply reply) mutable {
        // The engine's reader must not wait on the settling (a lock and an event): it runs on the pool.
        shared_task_pool().spawn(
            [deps = std::move(deps), attempt, outcome = outcome_of(reply)] { settle(deps, attempt, outcome); });
    });
}

}  // namespace

std::function<void(nlohmann::json, engine::EngineCompletion)> attach_over(
    std::shared_ptr<engine::SidecarManager> sidecar) {
    return [sidecar = std::move(sidecar)](nlohmann::json payload, engine::EngineCompletion done) {
        if (!sidecar) {
            done(std::unexpected(engine::SidecarError::not_running()));
            return;
        }
        engine::engine_request_async(*sidecar, "session.attach", std::move(payload),
                                     std::chrono::duration_cast<std::chrono::milliseconds>(reauth_attach_timeout),
                                     std::move(done));
    };
}

void run_silent_reauth(const ReauthDeps& deps, const std::string& account_id, const std::string& base_url,
                       const std::string& reason) {
    if (!deps.store) return;
    std::uint32_t attempt = 0;
    {
        auto state = deps.store->lock_watchdog();
        if (state->in_progress || state->credential_error_latched ||
            (state->cooldown_until && *state->cooldown_until > deps.clock()) ||
            state->attempts >= reauth_max_attempts) {
            return;
        }
        state->in_progress = true;
        attempt = state->attempts + 1;
    }
    emit_reauth_event(deps, "session:reauth_started",
                      {{"attempt", attempt}, {"maxAttempts", reauth_max_attempts}, {"reason", reason}});
    if (!deps.credentials) {
        const auto missing = keys::KeyringError::backend("kimlik deposu yok");
        settle(deps, attempt, failure(fmt::format("keyring read: {}", missing.display())));
        return;
    }
    auto work = [deps, attempt, account_id, base_url] {
        try {
            read_and_attach(deps, attempt, account_id, base_url);
        } catch (const std::exception& e) {
            settle(deps, attempt, failure(e.what()));
        }
    };
    if (deps.run_blocking) {
        deps.run_blocking(std::move(work));
    } else {
        std::thread(std::move(work)).detach();
    }
}

void clear_watchdog(ConsultationService& store) {
    auto state = store.lock_watchdog();
    state->cooldown_until.reset();
    state->attempts = 0;
    state->doctors_unavailable_count = 0;
    state->credential_error_latched = false;
}

void install_watchdog(const ReauthDeps& deps) {
    if (!deps.store) return;
    std::weak_ptr<ConsultationService> weak = deps.store;
    ReauthDeps shared = deps;
    shared.store.reset();  // the store holds the hooks: they must not hold it
    WatchdogHooks hooks;
    hooks.clear = [weak] {
        if (auto store = weak.lock()) clear_watchdog(*store);
    };
    hooks.reauth = [weak, shared](const std::string& account_id, const std::string& base_url,
                                  const std::string& reason) {
        ReauthDeps deps = shared;
        deps.store = weak.lock();
        if (deps.store) run_silent_reauth(deps, account_id, base_url, reason);
    };
    deps.store->set_watchdog_hooks(std::move(hooks));
}

}  // namespace helvo::services::consultation
