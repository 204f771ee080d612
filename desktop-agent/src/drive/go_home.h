#pragma once
// Going home: bringing the target back to a known start screen along a short path of ordinary drive steps the
// engine supplies. Home is a screen whose state key the request accepts (homeState) or a window layout (homeAt).
// The path is walked once, in order: a step runs only when it fits the screen the target shows at that moment,
// a failed step does not end the walk (the next fitting step may still lead home), and after every successful step
// the job looks whether home is reached. The whole walk answers with one step report.
//
// Failures that say the drive cannot go on (the target or its session gone, a stop, the user at the desk, a
// refused target) end the walk at once and are reported as they are; any other failure that counted last is
// reported as HOME_UNREACHABLE with its code as the cause.
//
// Threading: the worker thread of the go-home job; the drive's flags are read through the StepRun's DriveEnv.

#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "present/screen_view.h"
#include "core/protocol.h"

namespace helvo::agent {

// Where the target stands with respect to home: the layout's JSON (homeAt) or the screen's state key (homeState,
// null without one), and the detail a failure reports ({"where": ...} or {"screen": digest}).
struct HomeLocation {
    bool at_home = false;
    nlohmann::json value;
    nlohmann::json detail;
};

// With homeAt the layout is read anew; with homeState the given screen is used, else one is read.
std::expected<HomeLocation, DriveFailure> locate_home(StepRun& run, const GoHomeRequest& request,
                                                      const std::optional<ScreenView>& screen);

// {"stepsRun", "where"} for homeAt, {"stepsRun", "stateAfter"} for homeState.
nlohmann::json go_home_success_data(uint64_t steps_run, const nlohmann::json& located, bool uses_home_at);

// A failure that ends a go-home as the report shows it: the target or its session gone, a stop, the user at the
// desk and refused targets as they are; anything else as HOME_UNREACHABLE {"cause": its code, "detail": its detail}.
DriveFailure go_home_final_failure(DriveFailure failure);

// The walk in a StepRun the caller made at `start`, answered as a step report.
nlohmann::json go_home_report(StepRun& run, SteadyClock::time_point start, const GoHomeRequest& request);

// The go-home job: TARGET_GONE (no report) when the target has ended, else the report of the walk.
std::expected<nlohmann::json, AgentError> run_go_home(Backend& backend, DriveEnv env, const GoHomeRequest& request);

}  // namespace helvo::agent
