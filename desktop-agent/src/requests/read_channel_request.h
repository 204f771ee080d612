#pragma once
// drive.readChannel: copies data out of the attached application through one read channel. The handler reads and
// checks the channel request, enforces the clipboard permissions and the clipboard-history guard, waits for an
// exported file itself, and hands the other channels to the worker as one drive job.
//
// Threading: the handler runs on the request loop (the export wait blocks it; the stdin reader still raises the
// stop flag); the channel job runs on the worker thread.

#include <chrono>
#include <expected>

#include <nlohmann/json.hpp>

#include "drive/channel_request.h"
#include "drive/outcomes.h"
#include "requests/drive_requests.h"
#include "core/protocol.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::chrono::seconds clipboard_history_check_timeout{5};

// timeoutMs + manualTimeoutMs + 10 s, absent ones at their defaults (10 s and 120 s); saturates at the longest
// time-out the worker can wait.
std::chrono::milliseconds read_channel_budget(const ChannelRequest& request);

// Runs the channel job on the worker as the only drive job in flight, with the budget; a time-out and a vanished
// target become outcomes, and the outcome's summary is recorded (run_drive_job).
std::expected<nlohmann::json, AgentError> run_read_channel_job(Agent& agent, DriveEnv env,
                                                               std::chrono::milliseconds budget,
                                                               ChannelRequest request);

// The refusals, in order: the request unreadable ("Kanal isteği okunamadı: " + the reason cut to 200 characters),
// the checks across fields, NOT_ATTACHED (also for exportFile), CLIPBOARD_NOT_ALLOWED, then the stop flag (the
// STOPPED outcome), the export wait, the DriveEnv, the clipboard-history check (CLIPBOARD_HISTORY_ON), the job.
std::expected<nlohmann::json, AgentError> handle_drive_read_channel(Agent& agent, const nlohmann::json& payload);

}  // namespace helvo::agent
