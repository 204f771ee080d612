#pragma once
// The silent re-login after the engine reported a lost HBYS session during a poll: the signed-in user's active HBYS
// account's user name and password from that user's own credential-store entries, its candidate doctors from the
// user's saved accounts, and one "session.attach" with a silent-login payload. Only a login the signed-in user
// saved is used: on a shared workstation the next clinician's lost session is never logged in again with the
// previous clinician's hospital login, whatever names the next one's accounts file holds. The shared WatchdogState
// (in the consultation store) lets one attempt run at a time, stops after 3 ordinary failures in a row, makes each
// failure wait longer before the next attempt, waits longer still when no doctor was available, and stops
// altogether once the HBYS refused the account; a good poll clears it. Every step is told to the page as a
// `session:reauth_*` event that names the attempt's user in `userId`.
//
// An attempt is the user's it was started for: it reads that user's folder and entries, and a change of user ends
// it (hand_over_watchdog). An attempt whose user is no longer served sends nothing; once its attach went out the
// engine is asked to cancel it, the page hears nothing more of that account's session until the attach has
// answered (or a new attach is sent), nothing of the answer is told to anybody, and a session it opened is closed
// again. A session the re-login opened is closed too when its user leaves.
//
// Threading: run_silent_reauth may be called from any thread and returns at once. The state's lock is held only
// for the gate and for settling the outcome. The credential reads (each up to the keyring's time-out) run on a
// thread of their own and the engine's reply completes the attempt from its reader, so an attempt never holds a
// pool thread while it waits. The password is wiped once the request is written and never logged.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/hbys_accounts.h"
#include "services/consultation/consultation.h"
#include "services/engine/bridge.h"

namespace helvo {
class EventEmitter;
}
namespace helvo::services::keys {
class CredentialStore;
}

namespace helvo::services::consultation {

inline constexpr std::uint32_t reauth_max_attempts = 3;
inline constexpr std::uint64_t reauth_backoff_secs[] = {30, 120, 600};
inline constexpr std::uint64_t reauth_doctor_backoff_secs[] = {900, 1800, 3600};
inline constexpr std::chrono::seconds reauth_attach_timeout{300};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// What one attempt works with. The defaults are the program's own; tests replace the engine, the clock and where
// the blocking reads run.
struct ReauthDeps {
    std::shared_ptr<ConsultationService> store;  // the watchdog state
    std::shared_ptr<keys::CredentialStore> credentials;
    std::shared_ptr<EventEmitter> events;
    // Sends "session.attach" with the payload and calls `done` once with the engine's answer; must not block.
    std::function<void(nlohmann::json payload, engine::EngineCompletion done)> attach;
    // Sends another engine request whose answer nobody waits for ("session.attach.cancel", "session.close"); must
    // not block.
    std::function<void(std::string type, nlohmann::json payload)> tell;
    // Keeps the page from hearing of an account's session (true) or lets it hear again (false).
    std::function<void(const std::string& account_id, bool muted)> mute;
    // The saved accounts of a user's folder.
    std::function<std::vector<services::HbysAccount>(const std::filesystem::path& dir)> load_accounts =
        [](const std::filesystem::path& dir) { return services::load_hbys_accounts(dir); };
    // The signed-in user (the owner an account must have); none without it.
    std::function<std::optional<std::string>()> current_user;
    MonotonicClock clock = [] { return std::chrono::steady_clock::now(); };
    // Runs work that blocks (the credential reads); by default a thread of its own.
    std::function<void(std::move_only_function<void()>)> run_blocking;
};

// The attach request over the engine bridge, with the 300 s time-out.
std::function<void(nlohmann::json, engine::EngineCompletion)> attach_over(
    std::shared_ptr<engine::SidecarManager> sidecar);
// Other requests over the engine bridge, sent from the task pool; a failure is logged.
std::function<void(std::string, nlohmann::json)> tell_over(std::shared_ptr<engine::SidecarManager> sidecar);
// The engine bridge's silence on an account's session events.
std::function<void(const std::string&, bool)> mute_over(std::shared_ptr<engine::SidecarManager> sidecar);

// One attempt at most, then the task ends; never retries by itself.
void run_silent_reauth(const ReauthDeps& deps, const std::string& account_id, const std::string& base_url,
                       const std::string& reason);

// After a good poll: no waiting, counters 0, latch off (an attempt under way stays under way).
void clear_watchdog(ConsultationService& store);

// A change of user: the leaving user's attempt ends (see the top of this file), the session a re-login opened for
// them is closed, and the state is cleared as after a good poll.
void hand_over_watchdog(const ReauthDeps& deps);
// The same through the hooks install_watchdog put in the store (only clearing when none are installed).
void hand_over_watchdog(ConsultationService& store);

// Plugs the re-login and the clearing into the poller's hooks. The hooks keep the store only weakly.
void install_watchdog(const ReauthDeps& deps);

}  // namespace helvo::services::consultation
