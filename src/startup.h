#pragma once
// helvo's start-up: everything the commands need, prepared once on the main thread in a fixed order, before the
// window exists. The window itself is started by the caller (helvo's entry) once start_services has answered;
// helvo-bridge runs the same sequence without a window.
//
// Order, each step only after the one before: crash marker and the start-up line; the engine bridge (not
// started); the configuration; the credential store; the clean-up of secrets that older versions left in
// config.json and the credentials folder; the check of the device key (a mismatch refuses the start); the
// consultation and alarm services; the run-report queue; the installation secret; the application state.
//
// The crash marker `.running` in the log folder is written at start and removed only by a normal exit, so a run
// that was killed, crashed or refused to start is reported by the next one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_state.h"
#include "events.h"
#include "services/install_id.h"

namespace helvo {

namespace keyring {
class CredentialStore;
}
namespace services {
class ConfigStore;
}

inline constexpr std::string_view startup_log_target = "helvo_lib";
inline constexpr std::string_view migration_log_target = "helvo_lib::services::config";
inline constexpr std::string_view updater_log_target = "helvo_lib::commands::updater";

inline constexpr std::string_view legacy_hbys_service = "helvo.hbys";
inline constexpr std::string_view email_password_service = "helvo.email";

inline constexpr std::string_view key_mismatch_warning =
    "[crypto] ⚠ KRİTİK: master key data ile UYUMSUZ (canary fail). Helvo başlatılmadı. Veri sağlam — kullanıcı "
    "kararı gerekli.";
inline constexpr std::string_view key_mismatch_fatal_text =
    "Master key data ile uyumsuz. Hasta verisi GÜVENDE — keychain'i kontrol edin veya ~/.config/helvo/credentials/ "
    "yedeklerinden geri yükleyin. Detaylı çözüm için Helvo destek.";

// The exit status of every refused start (never 0, so scripts and the session see the failure).
inline constexpr int startup_refused_status = 1;

// A start that must not go on: the text goes to standard error, the process ends with the status.
struct StartupStop {
    std::string message;
    int exit_status = startup_refused_status;
};

// log_dir() / ".running"; creates the log folder when it can.
std::filesystem::path running_marker_path();

// Whether the previous run left its marker; then writes the marker anew (empty), ignoring a failure.
bool take_crash_marker();

// The only work a normal exit does: removes the marker, ignoring a failure.
void remove_crash_marker();

// Deletes the credential-store entries of the HBYS accounts listed in the "hbys" object of `config_file` and removes
// "accounts" and "activeAccountId" from it; rewrites the file (two-space indentation) only when one was there.
// Anything unreadable or shaped otherwise is left alone, silently.
void remove_legacy_hbys_accounts(const std::filesystem::path& config_file, keyring::CredentialStore& store);

// Deletes "*.enc" entries directly in `credentials_dir`, except the key-check files (".canary-*"). Never recursive;
// failures are ignored.
void remove_legacy_credential_files(const std::filesystem::path& credentials_dir);

// Moves a stored e-mail password (with a user name) into the credential store and clears it from the
// configuration. A failed store write is logged and leaves the password where it was.
void move_email_password(services::ConfigStore& config, keyring::CredentialStore& store);

// Writes or checks the device key's key-check file. A mismatch answers the stop; other failures are logged.
std::optional<StartupStop> check_default_key();

// Hooks for tests and tools; the defaults are what helvo uses.
struct StartupSeams {
    // Installs the process-wide credential-store handle and answers it (default: the machine's store).
    std::function<std::shared_ptr<keyring::CredentialStore>()> install_credential_store;
    // Seconds since 1970 (names of set-aside files).
    std::function<std::int64_t()> now_seconds;
};

struct StartedApp {
    std::shared_ptr<AppState> state;
    // The page's event path; the window host (or helvo-bridge) gives it its sink.
    std::shared_ptr<EventEmitter> events;
    services::InstallSecret install_secret{};
    // The id the updater sends as X-Helvo-Install-Id.
    std::string updater_install_id;
};

// Runs the start-up sequence up to the window. Call once, on the main thread.
std::expected<StartedApp, StartupStop> start_services(const StartupSeams& seams = {});

// What the window host's ready hook does: starts the engine launch on the task pool (the window's own part, its
// icon, belongs to the host). Never fails; does not wait.
void setup_app(const StartedApp& app, const std::function<std::optional<std::filesystem::path>()>& resource_dir);

// helvo's normal start: start_services, then `open_window` (which runs the window until the program ends and
// answers its exit status), then the exit's clean-up. A refused start writes its text to standard error and
// answers its status, leaving the crash marker in place.
int run_app(const std::function<int(StartedApp&)>& open_window, const StartupSeams& seams = {});

}  // namespace helvo
