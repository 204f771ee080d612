#include "services/consultation/watchdog.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "services/consultation/silent_login.h"
#include "services/diagnostics/log.h"
#include "events.h"
#include "services/keys/crypto.h"
#include "services/keys/keyring.h"
#include "task_pool.h"

namespace helvo::services::consultation {
namespace {

using Clock = std::chrono::steady_clock;
namespace log = diagnostics;

constexpr std::chrono::milliseconds reauth_tell_timeout{30'000};

struct Outcome {
    bool success = false;
    std::string message;
    std::optional<std::string> code;
};

Outcome failure(std::string message) { return {false, std::move(message), std::nullopt}; }

// One attempt as it was started: its number for the page, its id in the state, and whose login and session.
struct Attempt {
    std::uint32_t number = 0;
    std::uint64_t id = 0;
    std::optional<std::string> user;
    std::string account_id;
};

void emit_reauth_event(const ReauthDeps& deps, const Attempt& attempt, std::string_view name, nlohmann::json payload) {
    payload["userId"] = attempt.user ? nlohmann::json(*attempt.user) : nlohmann::json();
    if (deps.events) (void)deps.events->emit(name, payload);
}

void tell(const ReauthDeps& deps, std::string type, nlohmann::json payload) {
    if (deps.tell) deps.tell(std::move(type), std::move(payload));
}

void mute(const ReauthDeps& deps, const std::string& account_id, bool muted) {
    if (deps.mute) deps.mute(account_id, muted);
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

// Whether the attempt is still the one under way. Lock held.
bool current(const WatchdogState& state, const Attempt& attempt) {
    return state.in_progress && state.attempt_id == attempt.id;
}

// Settles the attempt's outcome under the state's lock, then tells the page. An attempt that ended with its user
// tells nobody; a login it still made is closed again.
void settle(const ReauthDeps& deps, const Attempt& attempt, const Outcome& outcome) {
    enum class Said { success, credential, doctors, failed, exhausted } said = Said::failed;
    std::uint64_t wait = 0;
    std::uint32_t attempts = 0;
    bool stale = false;
    {
        auto state = deps.store->lock_watchdog();
        stale = !current(*state, attempt);
        if (!stale) {
            state->in_progress = false;
            const std::string_view code = outcome.code ? std::string_view(*outcome.code) : std::string_view();
            if (outcome.success) {
                state->credential_error_latched = false;
                state->attempts = 0;
                state->doctors_unavailable_count = 0;
                state->cooldown_until.reset();
                if (attempt.user) state->opened_for = std::pair{*attempt.user, attempt.account_id};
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
    }
    if (stale) {
        if (outcome.success) tell(deps, "session.close", {{"accountId", attempt.account_id}});
        mute(deps, attempt.account_id, false);
        return;
    }
    switch (said) {
        case Said::success:
            emit_reauth_event(deps, attempt, "session:reauth_success", {{"attempt", attempt.number}});
            break;
        case Said::credential:
            emit_reauth_event(deps, attempt, "session:reauth_credential_error",
                              {{"code", *outcome.code}, {"error", outcome.message}});
            break;
        case Said::doctors:
            emit_reauth_event(deps, attempt, "session:reauth_doctors_unavailable",
                              {{"error", outcome.message}, {"nextRetrySecs", wait}});
            break;
        case Said::failed:
            emit_reauth_event(deps, attempt, "session:reauth_failed",
                              {{"attempt", attempt.number},
                               {"error", outcome.message},
                               {"maxAttempts", reauth_max_attempts},
                               {"nextRetrySecs", wait}});
            break;
        case Said::exhausted:
            emit_reauth_event(deps, attempt, "session:reauth_exhausted",
                              {{"attempts", attempts}, {"lastError", outcome.message}});
            break;
    }
}

// Just before the attach goes out: whether the attempt is still under way and its user still served. An attempt
// whose user left without the hand-over ends here, silently; otherwise the attach counts as sent.
bool about_to_attach(const ReauthDeps& deps, const Attempt& attempt) {
    const auto served = deps.current_user ? deps.current_user() : std::nullopt;
    auto state = deps.store->lock_watchdog();
    if (!current(*state, attempt)) return false;
    if (served != attempt.user) {
        state->in_progress = false;
        return false;
    }
    state->attach_sent = true;
    // This user's own login is heard of, whatever an attempt of a user who left went on to do.
    mute(deps, attempt.account_id, false);
    return true;
}

// Steps that read the credential store and the accounts file; they block, so they run off the pool. Either the
// attempt fails here, or the request goes out and its answer settles the attempt.
void read_and_attach(const ReauthDeps& deps, const Attempt& attempt, const std::string& base_url) {
    // As the page's automatic login: only a login the user saved, with an account record of theirs, read from that
    // user's own folder and entries, whoever is served by the time they are read.
    const std::string not_theirs = "Kayıtlı HBYS hesabı oturum açan kullanıcıya ait değil — otomatik giriş yapılmadı";
    if (!attempt.user) return settle(deps, attempt, failure(not_theirs));
    auto& store = *deps.credentials;
    const services::HbysOwner owner = services::hbys_owner(*attempt.user);
    services::adopt_legacy_hbys_secrets(store, owner);
    auto user = store.get_secret(services::hbys_service, services::hbys_active_account(owner.user_id));
    if (!user) return settle(deps, attempt, failure(fmt::format("keyring read: {}", user.error().display())));
    if (!*user) return settle(deps, attempt, failure("Kayıtlı HBYS hesabı yok (keychain boş)"));
    const std::string username = **user;

    const auto accounts = deps.load_accounts(owner.dir);
    const auto account = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const services::HbysAccount& a) { return a.username == username; });
    if (account == accounts.end()) {
        return settle(deps, attempt, failure(fmt::format("Hesap meta'sı bulunamadı: {}", username)));
    }
    if (!account->owner_user_id || *account->owner_user_id != owner.user_id) {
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
    nlohmann::json payload = attach_payload(attempt.account_id, base_url, login);
    if (!about_to_attach(deps, attempt)) return;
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

std::function<void(std::string, nlohmann::json)> tell_over(std::shared_ptr<engine::SidecarManager> sidecar) {
    return [sidecar = std::move(sidecar)](std::string type, nlohmann::json payload) {
        if (!sidecar) return;
        // Off the caller's thread: a write to the engine can wait on the thread that reads it.
        shared_task_pool().spawn([sidecar, type = std::move(type), payload = std::move(payload)]() mutable {
            engine::engine_request_async(
                *sidecar, type, std::move(payload), reauth_tell_timeout, [type](engine::EngineReply reply) {
                    if (!reply) {
                        log::warn(consultation_log_target, "[watchdog] {} başarısız: {}", type, reply.error().text());
                    }
                });
        });
    };
}

std::function<void(const std::string&, bool)> mute_over(std::shared_ptr<engine::SidecarManager> sidecar) {
    return [sidecar = std::move(sidecar)](const std::string& account_id, bool muted) {
        if (!sidecar) return;
        if (muted) {
            sidecar->mute_session(account_id);
        } else {
            sidecar->unmute_session(account_id);
        }
    };
}

void run_silent_reauth(const ReauthDeps& deps, const std::string& account_id, const std::string& base_url,
                       const std::string& reason) {
    if (!deps.store) return;
    Attempt attempt;
    attempt.user = deps.current_user ? deps.current_user() : std::nullopt;
    attempt.account_id = account_id;
    {
        auto state = deps.store->lock_watchdog();
        if (state->in_progress || state->credential_error_latched ||
            (state->cooldown_until && *state->cooldown_until > deps.clock()) ||
            state->attempts >= reauth_max_attempts) {
            return;
        }
        state->in_progress = true;
        state->attach_sent = false;
        state->attempt_account = account_id;
        attempt.id = ++state->attempt_id;
        attempt.number = state->attempts + 1;
    }
    emit_reauth_event(deps, attempt, "session:reauth_started",
                      {{"attempt", attempt.number}, {"maxAttempts", reauth_max_attempts}, {"reason", reason}});
    if (!deps.credentials) {
        const auto missing = keys::KeyringError::backend("kimlik deposu yok");
        settle(deps, attempt, failure(fmt::format("keyring read: {}", missing.display())));
        return;
    }
    auto work = [deps, attempt, base_url] {
        try {
            read_and_attach(deps, attempt, base_url);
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

void hand_over_watchdog(const ReauthDeps& deps) {
    if (!deps.store) return;
    std::optional<std::string> cancel;
    std::optional<std::pair<std::string, std::string>> opened;
    {
        auto state = deps.store->lock_watchdog();
        if (state->in_progress) {
            if (state->attach_sent) cancel = state->attempt_account;
            state->in_progress = false;
        }
        ++state->attempt_id;
        opened = std::exchange(state->opened_for, std::nullopt);
    }
    clear_watchdog(*deps.store);
    if (cancel) {
        mute(deps, *cancel, true);
        tell(deps, "session.attach.cancel", {{"accountId", *cancel}});
    }
    if (opened) tell(deps, "session.close", {{"accountId", opened->second}});
}

void hand_over_watchdog(ConsultationService& store) {
    if (auto hooks = store.watchdog_hooks(); hooks.hand_over) {
        hooks.hand_over();
    } else {
        clear_watchdog(store);
    }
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
    hooks.hand_over = [weak, shared] {
        ReauthDeps deps = shared;
        deps.store = weak.lock();
        if (deps.store) hand_over_watchdog(deps);
    };
    deps.store->set_watchdog_hooks(std::move(hooks));
}

}  // namespace helvo::services::consultation
