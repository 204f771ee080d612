#pragma once
// The drive requests that run a job on the target: drive.step and drive.goHome, with what every drive job shares
// (the DriveEnv it takes along, and the runner that keeps one drive job at a time, enforces its budget, turns a
// time-out or a vanished target into an outcome and records the outcome's summary).
//
// Threading: the handlers and the runner run on the request loop; the job itself runs on the worker thread and
// owns its DriveEnv and request.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>

#include <nlohmann/json.hpp>

#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "core/protocol.h"
#include "backend/worker.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view drive_busy_message = "Bir sürüş adımı zaten sürüyor.";
inline constexpr std::size_t max_go_home_steps = 20;
inline constexpr std::size_t max_reason_chars = 200;

// One drive job: runs once on the worker thread with the backend and its own DriveEnv; answers one JSON outcome.
using DriveJob = std::move_only_function<std::expected<nlohmann::json, AgentError>(Backend&, DriveEnv)>;

// The DriveEnv of one request; NOT_ATTACHED without a target. Real input is refused, in this order, when the
// agent was started without --allow-input ("launch-flag"), the request does not allow it ("request"), or an
// observation is running ("observation").
std::expected<DriveEnv, AgentError> make_drive_env(const Agent& agent, bool allow_input);

// Runs `job` on the worker with the budget while no other drive job runs (else BAD_REQUEST, the job dropped).
// `busy` is set for the whole call and cleared on every path. A TARGET_GONE error becomes the TARGET_GONE outcome;
// a TIMEOUT error raises the job's `cancelled` flag and becomes the TIMEOUT outcome; any other error is the
// request's error and nothing is recorded. Every outcome's summary {ok, reason, rung} is recorded.
std::expected<nlohmann::json, AgentError> run_drive_job(Worker& worker, DriveEnv env, DriveJob job,
                                                        std::chrono::nanoseconds budget);
std::expected<nlohmann::json, AgentError> run_drive_job(Agent& agent, DriveEnv env, DriveJob job,
                                                        std::chrono::nanoseconds budget);

// The budget of one step: timeoutMs + manualTimeoutMs + 5 s, absent ones at their defaults.
std::chrono::milliseconds step_budget(const StepRequest& step);
// The budget of a go-home: the step budgets of its path summed, plus 10 s.
std::chrono::milliseconds go_home_budget(const GoHomeRequest& request);

// The worker jobs of the two requests.
DriveJob drive_step_job(StepRequest step);
DriveJob go_home_job(GoHomeRequest request);

// drive.step: read ("Adım okunamadı: ..."), validate, attached target, the stop flag (STOPPED, nothing recorded),
// the DriveEnv, then the job with the step's budget.
std::expected<nlohmann::json, AgentError> handle_drive_step(Agent& agent, const nlohmann::json& payload);
// The checks of a read go-home request across its fields: at most 20 path steps, exactly one of homeState and
// homeAt, then each path step (given the request's mode when it has none) validated in order. Answers whether
// real input is asked for (by the request or any of its steps).
std::expected<bool, AgentError> check_go_home_request(GoHomeRequest& request);

// drive.goHome: read ("goHome okunamadı: ..."), at most 20 path steps, exactly one of homeState and homeAt, each
// path step (given the request's mode when it has none) validated in order, then as drive.step.
std::expected<nlohmann::json, AgentError> handle_drive_go_home(Agent& agent, const nlohmann::json& payload);

// drive.resume: refused while a job runs, else lowers the stop flag.
std::expected<nlohmann::json, AgentError> handle_drive_resume(Agent& agent);
// drive.status: the flags, the count and the latest summary; never fails.
nlohmann::json handle_drive_status(const Agent& agent);
// drive.stop: raises the stop flag; never fails.
std::expected<nlohmann::json, AgentError> handle_drive_stop(Agent& agent);

}  // namespace helvo::agent
