#pragma once
// The page's update commands: check_for_update and install_update (both tasks), around the updater of
// services/updater, with the first-check marker, the log lines, the engine's notices and the progress events.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/context.h"
#include "events.h"
#include "services/http_client.h"
#include "services/updater/updater.h"

namespace helvo::commands {

inline constexpr std::string_view first_check_header = "X-Helvo-First-Check";
inline constexpr std::string_view updater_progress_event = "updater://progress";

// What the update commands need of the application; built by start-up, then only read.
// Threading: immutable after start-up; `restart` may be called from any thread.
struct UpdaterHost {
    std::string endpoint;    // update_endpoint, or the bridge's test server
    std::string public_key;  // update_public_key, or the bridge's test key
    std::string current_version;
    services::Headers headers;  // from start-up's builder: X-Helvo-Install-Id
    std::filesystem::path staging_dir;
    std::shared_ptr<EventEmitter> events;
    // The host's clean-up before exit (the engine is stopped), run just before the package is installed.
    std::function<void()> cleanup_before_exit;
    // Restarts the application; does not return.
    std::function<void()> restart;
};

// The updater's configuration for the host's settings, without the first-check header.
services::updater::UpdaterConfig updater_config(const UpdaterHost& host);

// "updates" in the roaming helvo folder.
std::filesystem::path update_staging_dir();

// Answers the offer, null when nothing newer is offered, and an error text when the updater cannot be built or the
// check itself failed (server unreachable, bad answer): a failed check is not reported as "up to date".
CommandOutcome cmd_check_for_update(CommandContext& ctx);
CommandOutcome cmd_install_update(CommandContext& ctx);

// Sends the engine `type` without payload, waits at most 5 s, and only logs the outcome.
void notify_engine(AppState* state, std::string_view type);

}  // namespace helvo::commands
