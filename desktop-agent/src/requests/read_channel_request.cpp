#include "requests/read_channel_request.h"

#include <algorithm>
#include <utility>

#include "requests/agent_state.h"
#include "requests/attach.h"
#include "common/time_math.h"
#include "drive/channel.h"
#include "drive/export_wait.h"
#include "core/filter.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

namespace {

constexpr uint64_t channel_budget_margin_ms = 10000;

}  // namespace

std::chrono::milliseconds read_channel_budget(const ChannelRequest& request) {
    const uint64_t ms =
        time_math::add_ms(time_math::add_ms(request.timeout_ms.value_or(default_channel_timeout_ms),
                                            request.manual_timeout_ms.value_or(default_manual_timeout_ms)),
                          channel_budget_margin_ms);
    // Held where the worker's nanosecond time-out can still count it.
    constexpr auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max());
    return std::min(time_math::from_ms(ms), limit);
}

std::expected<nlohmann::json, AgentError> run_read_channel_job(Agent& agent, DriveEnv env,
                                                               std::chrono::milliseconds budget,
                                                               ChannelRequest request) {
    DriveJob job = [request = std::move(request)](Backend& backend, DriveEnv job_env) mutable {
        return read_channel_job(std::move(job_env), std::move(request), backend);
    };
    return run_drive_job(agent, std::move(env), std::move(job), budget);
}

std::expected<nlohmann::json, AgentError> handle_drive_read_channel(Agent& agent, const nlohmann::json& payload) {
    auto request = read_channel_request(payload);
    if (!request) {
        return std::unexpected(AgentError::make(
            ErrorCode::BadRequest, "Kanal isteği okunamadı: " + truncate_chars(request.error(), max_reason_chars)));
    }
    if (auto valid = check_channel_request(*request); !valid) return std::unexpected(std::move(valid.error()));
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    const bool clipboard = request->channel.uses_clipboard();
    // Both the package (in its request) and whoever started the agent must have allowed the clipboard.
    if (clipboard && !(request->allow_clipboard && agent.allow_clipboard)) {
        return std::unexpected(AgentError::make(ErrorCode::ClipboardNotAllowed, clipboard_not_allowed_message));
    }
    if (agent.drive->stopped.load()) return stopped_outcome();
    if (const auto* export_file = std::get_if<Channel::ExportFile>(&request->channel.value)) {
        return wait_export_file(agent.drive->stopped, *export_file, request->timeout_ms);
    }
    auto env = make_drive_env(agent, request->allow_input);
    if (!env) return std::unexpected(std::move(env.error()));
    const std::chrono::milliseconds budget = read_channel_budget(*request);
    if (clipboard) {
        auto history = worker_call(*agent.worker, clipboard_history_check_timeout, clipboard_history_job(env->pid));
        if (!history) return std::unexpected(std::move(history.error()));
        if (*history)
            return std::unexpected(AgentError::make(ErrorCode::ClipboardHistoryOn, clipboard_history_on_message));
    }
    return run_read_channel_job(agent, std::move(*env), budget, std::move(*request));
}

}  // namespace helvo::agent
