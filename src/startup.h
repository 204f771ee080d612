#pragma once
// helvo's start-up: everything the commands need, prepared once on the main thread in a fixed order, before the
// window exists. The window itself is started by the caller (helvo's entry) once start_services has answered;
// helvo-bridge runs the same sequence without a window.
//
// Order, each step only after the one before: removal of the temporary files that killed writers left behind;
// crash marker and the start-up line (then the count of removed temporaries); the engine bridge (not
// started); the configuration; the credential store; the clean-up of secrets that older versions left in
// config.json and the credentials folder; the check of the device key (a mismatch refuses the start); the
// consultation and alarm services; the run-report queue; the installation secret; the application state.
//
// The crash marker `.running` in the log folder is written at start and removed only by a normal exit, so a run
// that was killed, crashed or refused to start is reported by the next one.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_state.h"
#include "common/atomic_file.h"
#include "events.h"
#include "services/keys/install_id.h"
#include "services/updater/updater.h"

namespace helvo {

namespace platform {
class WindowHost;
}
namespace services {
class ConfigStore;
}
namespace services::keys {
class CredentialStore;
}

inline constexpr std::string_view startup_log_target = "helvo_lib";
inline constexpr std::string_view migration_log_target = "helvo_lib::services::config";
inline constexpr std::string_view updater_log_target = services::updater::log_target;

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
void remove_legacy_hbys_accounts(const std::filesystem::path& config_file, services::keys::CredentialStore& store);

// Deletes "*.enc" entries directly in `credentials_dir`, except the key-check files (".canary-*"). Never recursive;
// failures are ignored.
void remove_legacy_credential_files(const std::filesystem::path& credentials_dir);

// Moves a stored e-mail password (with a user name) into the credential store and clears it from the
// configuration. A failed store write is logged and leaves the password where it was.
void move_email_password(services::ConfigStore& config, services::keys::CredentialStore& store);

// Writes or checks the device key's key-check file. A mismatch answers the stop; other failures are logged.
std::optional<StartupStop> check_default_key();

// Where helvo keeps its files, among them every file it writes all-or-nothing (write_file_atomic,
// write_new_file_atomic): each such folder lies down to some levels below one of these roots. Each root is looked
// through for temporaries of writers that are gone down to `every_start` levels at every start, and down to
// `after_crash` levels after a run that left the crash marker (none: not then). A writer of a new kind of folder adds
// its row here.
inline constexpr std::size_t every_level = 64;
struct AtomicWritePlace {
    std::filesystem::path root;
    std::optional<std::size_t> every_start;
    std::optional<std::size_t> after_crash;
};
std::vector<AtomicWritePlace> atomic_write_places();

// Removes the temporaries that writers ended between creating and renaming one left in atomic_write_places() (see
// remove_stale_atomic_temps), and the folders of killed package installs in the temporary folder and the two
// package stores (see remove_stale_package_temps); answers how many. Runs before start-up writes anything.
std::size_t remove_stale_temporaries(const StaleTempOptions& options = {});

// The end of a run that ends in order, as the last thing before the process ends: the atomic writes under way finish
// (at most two seconds; none begins after, see end_atomic_writes), then the crash marker goes. A write still under
// way by then keeps the marker, so that the next start looks through every place.
void remove_crash_marker_after_writes();

// Hooks for tests and tools; the defaults are what helvo uses.
struct StartupSeams {
    // Installs the process-wide credential-store handle and answers it (default: the machine's store).
    std::function<std::shared_ptr<services::keys::CredentialStore>()> install_credential_store;
    // Seconds since 1970 (names of set-aside files).
    std::function<std::int64_t()> now_seconds;
};

inline constexpr std::string_view install_id_header = "X-Helvo-Install-Id";

// What the updater facility is given before the window opens: the headers it sends with every request.
struct UpdaterBuilder {
    std::vector<std::pair<std::string, std::string>> headers;
};

// Adds X-Helvo-Install-Id with `id`; an error text when the value cannot travel as an HTTP header value.
std::expected<UpdaterBuilder, std::string> add_install_id_header(UpdaterBuilder builder, std::string_view id);

struct StartedApp {
    std::shared_ptr<AppState> state;
    // The page's event path; the window host (or helvo-bridge) gives it its sink.
    std::shared_ptr<EventEmitter> events;
    services::keys::InstallSecret install_secret{};
    // The id the updater sends as X-Helvo-Install-Id.
    std::string updater_install_id;
    // Filled by run_app just before the window: with the install-id header, or without it when that failed.
    UpdaterBuilder updater;
};

// Runs the start-up sequence up to the window. Call once, on the main thread.
std::expected<StartedApp, StartupStop> start_services(const StartupSeams& seams = {});

// What the set-up hook needs besides the started services. Threading: setup_app runs on the window host's UI
// thread (helvo) or the main thread (helvo-bridge).
struct SetupHookOptions {
    // The window host whose "main" window gets the icon; none in helvo-bridge.
    platform::WindowHost* windows = nullptr;
    std::function<std::optional<std::filesystem::path>()> resource_dir;
    // Where the long-running start-up tasks run, each under its name ("alarm_ticker", "launch_engine"); the
    // shared task pool unless a test says otherwise.
    std::function<void(std::string_view name, std::move_only_function<void()> task)> spawn;
};

// The set-up hook, run once when the windows exist: the main window's icon, then the alarm ticker, then the
// engine launch, both started without waiting. Never fails: an icon that cannot be set is a warning.
void setup_app(const StartedApp& app, const SetupHookOptions& options);

// The updater's builder with the install-id header; on failure a warning and a builder without it.
UpdaterBuilder updater_with_install_id(std::string_view install_id);

// The update commands' host: the endpoint and key given, the builder's headers, the staging folder, the page's
// events, and the engine stopped as the clean-up before an installation. Its restart is left to the caller (the
// window host in helvo; helvo-bridge ends instead).
std::shared_ptr<commands::UpdaterHost> make_updater_host(const StartedApp& app, std::string endpoint,
                                                         std::string public_key);

// helvo's normal start: start_services, the updater's header, then `open_window` (which runs the window until the
// program ends and answers its exit status, or a stop when the window application cannot be built), then the
// exit's clean-up. A refused start writes its text to standard error and answers its status, leaving the crash
// marker in place.
int run_app(const std::function<std::expected<int, StartupStop>(StartedApp&)>& open_window,
            const StartupSeams& seams = {});

inline constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;
inline constexpr int context_panic_status = 101;

// Runs `work` on a thread of its own with an 8 MiB stack and waits for it (helvo builds its application context
// there: its tables are large). A thread that cannot be made is a stop; an exception escaping `work` writes one
// line to standard error and ends the process with status 101.
std::optional<StartupStop> run_on_large_stack(const std::function<void()>& work);

}  // namespace helvo
