#pragma once
// One drive step: run_step does the start both modes share (deadline, the nameless-offset-click flag, the step
// context, the stop check) and, for a careful step, reads the settled screen, checks the expected state, finds the
// target by scored evidence, gates it, prepares it (scroll, boxes, enabled), acts through the ladder and waits for
// the expected next screen. Its outcome is what step_report turns into the reply.
//
// Threading: the worker thread of the step's job. Other threads raise the drive stop flag, the job's cancel flag
// and the user-input flag; they are read at the step's start, before every action and in every wait.

#include <expected>
#include <optional>

#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "present/screen_view.h"

namespace helvo::agent {

// Passes without an expected state, or when the screen has a state key the state accepts; otherwise
// UNEXPECTED_STATE {"why": "precondition", "screen": the screen's digest}.
std::expected<void, DriveFailure> check_precondition(const std::optional<StateMatch>& state, const ScreenView& screen);

// Runs one step in the StepRun its caller made. After a careful success the screen read after the action is left
// in `screen_after` when one is given (go-home reuses it).
StepOutcome run_step(StepRun& run, const StepRequest& request, std::optional<ScreenView>* screen_after = nullptr);

}  // namespace helvo::agent
