#include "requests/drive_requests.h"

#include <utility>

#include "requests/agent_state.h"
#include "core/logging.h"
#include "requests/attach.h"
#include "drive/step.h"
#include "drive/go_home.h"
#include "drive/validate.h"
#include "core/filter.h"

namespace helvo::agent {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds per_step_margin = 5s;
constexpr std::chrono::milliseconds go_home_margin = 10s;

// Clears the busy flag however the call ends.
struct BusyGuard {
    DriveControl& drive;
    ~BusyGuard() { drive.busy.exchange(false); }
};

nlohmann::json failure_outcome(DriveCode code, bool system, nlohmann::json detail) {
    return {
        {"ok", false},
        {"reason", drive_code_str(code)},
        {"system", system},
        {"message", drive_code_message(code)},
        {"detail", std::move(detail)},
        {"interruptions", nlohmann::json::array()},
        {"data", {{"confirmations", nlohmann::json::array()}}},
    };
}

nlohmann::json member_or_null(const nlohmann::json& outcome, const char* key) {
    if (!outcome.is_object()) return nullptr;
    const auto found = outcome.find(key);
    return found == outcome.end() ? nlohmann::json(nullptr) : *found;
}

}  // namespace

std::expected<DriveEnv, AgentError> make_drive_env(const Agent& agent, bool allow_input) {
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    DriveEnv env;
    env.target = (*target)->profile;
    env.pid = (*target)->pid;
    env.drive = agent.drive;
    env.writer = agent.writer;
    env.events = agent.events;
    if (!agent.allow_input) {
        env.input_blocked_by = "launch-flag";
    } else if (!allow_input) {
        env.input_blocked_by = "request";
    } else if (agent.observation && agent.observation->live()) {
        env.input_blocked_by = "observation";
    }
    return env;
}

std::expected<nlohmann::json, AgentError> run_drive_job(Worker& worker, DriveEnv env, DriveJob job,
                                                        std::chrono::nanoseconds budget) {
    const std::shared_ptr<DriveControl> drive = env.drive;
    if (drive->busy.load()) return std::unexpected(bad_request(std::string(drive_busy_message)));
    const std::shared_ptr<std::atomic<bool>> cancelled = env.cancelled;
    std::expected<nlohmann::json, AgentError> result;
    {
        drive->busy.exchange(true);
        BusyGuard guard{*drive};
        result = worker_call(worker, budget,
                             [env = std::move(env), job = std::move(job)](Backend& backend) mutable
                             -> std::expected<nlohmann::json, AgentError> { return job(backend, std::move(env)); });
    }
    if (!result) {
        switch (result.error().code) {
            case ErrorCode::TargetGone:
                result = failure_outcome(DriveCode::TARGET_GONE, true, nlohmann::json::object());
                break;
            case ErrorCode::Timeout:
                // The abandoned job may come back from its hung call: it stops at its next wait.
                cancelled->store(true);
                drive->wake();
                result = failure_outcome(DriveCode::TIMEOUT, false, {{"why", "job-timeout"}});
                break;
            default: return result;
        }
    }
    drive->record({
        {"ok", member_or_null(*result, "ok")},
        {"reason", member_or_null(*result, "reason")},
        {"rung", member_or_null(*result, "rung")},
    });
    return result;
}

std::expected<nlohmann::json, AgentError> run_drive_job(Agent& agent, DriveEnv env, DriveJob job,
                                                        std::chrono::nanoseconds budget) {
    return run_drive_job(*agent.worker, std::move(env), std::move(job), budget);
}

std::chrono::milliseconds step_budget(const StepRequest& step) {
    return std::chrono::milliseconds(step.timeout_ms.value_or(default_step_timeout_ms)) +
           std::chrono::milliseconds(step.manual_timeout_ms.value_or(default_manual_timeout_ms)) + per_step_margin;
}

std::chrono::milliseconds go_home_budget(const GoHomeRequest& request) {
    // Validated steps keep each term small, so the sum cannot overflow.
    std::chrono::milliseconds budget = go_home_margin;
    for (const StepRequest& step : request.path) budget += step_budget(step);
    return budget;
}

DriveJob drive_step_job(StepRequest step) {
    return [step = std::move(step)](Backend& backend, DriveEnv env) -> std::expected<nlohmann::json, AgentError> {
        if (!backend.process_alive(env.pid))
            return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_message));
        const SteadyClock::time_point start = SteadyClock::now();
        StepRun run = new_step_run(backend, std::move(env));
        const StepOutcome outcome = run_step(run, step);
        return step_report(outcome, run, start);
    };
}

DriveJob go_home_job(GoHomeRequest request) {
    return [request = std::move(request)](Backend& backend, DriveEnv env) -> std::expected<nlohmann::json, AgentError> {
        return run_go_home(backend, std::move(env), request);
    };
}

std::expected<nlohmann::json, AgentError> handle_drive_step(Agent& agent, const nlohmann::json& payload) {
    auto step = read_step_request(payload);
    if (!step) return std::unexpected(bad_request("Adım okunamadı: " + truncate_chars(step.error(), max_reason_chars)));
    if (auto valid = validate_step_request(*step); !valid) return std::unexpected(std::move(valid.error()));
    if (auto target = require_target(agent); !target) return std::unexpected(target.error());
    if (agent.drive->stopped.load()) return stopped_outcome();
    auto env = make_drive_env(agent, step->allow_input);
    if (!env) return std::unexpected(std::move(env.error()));
    const auto budget = step_budget(*step);
    return run_drive_job(agent, std::move(*env), drive_step_job(std::move(*step)), budget);
}

std::expected<bool, AgentError> check_go_home_request(GoHomeRequest& request) {
    if (request.path.size() > max_go_home_steps) {
        return std::unexpected(bad_request("path en çok 20 adım olabilir."));
    }
    if (request.home_state.has_value() == request.home_at.has_value()) {
        return std::unexpected(bad_request("goHome homeState ya da homeAt'ten tam birini taşımalı."));
    }
    bool input_asked = request.allow_input;
    for (StepRequest& step : request.path) {
        if (!step.mode) step.mode = request.mode;
        if (auto valid = validate_step_request(step); !valid) return std::unexpected(std::move(valid.error()));
        input_asked = input_asked || step.allow_input;
    }
    return input_asked;
}

std::expected<nlohmann::json, AgentError> handle_drive_go_home(Agent& agent, const nlohmann::json& payload) {
    auto request = read_go_home_request(payload);
    if (!request) {
        return std::unexpected(bad_request("goHome okunamadı: " + truncate_chars(request.error(), max_reason_chars)));
    }
    auto input_asked = check_go_home_request(*request);
    if (!input_asked) return std::unexpected(std::move(input_asked.error()));
    if (auto target = require_target(agent); !target) return std::unexpected(target.error());
    if (agent.drive->stopped.load()) return stopped_outcome();
    auto env = make_drive_env(agent, *input_asked);
    if (!env) return std::unexpected(std::move(env.error()));
    const auto budget = go_home_budget(*request);
    return run_drive_job(agent, std::move(*env), go_home_job(std::move(*request)), budget);
}

std::expected<nlohmann::json, AgentError> handle_drive_resume(Agent& agent) {
    if (agent.drive->busy.load()) {
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, "Sürüş adımı bitmeden devam edilemez."));
    }
    agent.drive->stopped.exchange(false);
    log_info("helvo_desktop_agent::agent", "sürüş yeniden açıldı (drive.resume)");
    return nlohmann::json{{"stopped", false}};
}

nlohmann::json handle_drive_status(const Agent& agent) {
    const DriveControl& drive = *agent.drive;
    const auto last = drive.last();
    return {
        {"stopped", drive.stopped.load()},
        {"busy", drive.busy.load()},
        {"steps", drive.steps.load()},
        {"last", last ? *last : nlohmann::json(nullptr)},
        {"inputAllowed", agent.allow_input},
        {"clipboardAllowed", agent.allow_clipboard},
        {"hotkeyRegistered", hotkey_registered()},
    };
}

std::expected<nlohmann::json, AgentError> handle_drive_stop(Agent& agent) {
    agent.drive->raise_stop();
    log_warn("helvo_desktop_agent::agent", "sürüş durduruldu (drive.stop)");
    return nlohmann::json{{"stopped", true}};
}

}  // namespace helvo::agent
