#pragma once
// The fast branch of a drive step: after the start every step shares, a fast step reads only the window layout,
// checks the step's `at` against it, finds its target by reference or window path and gates it, brings it into
// view, settles a box that stands in front, waits briefly for a disabled target, acts through the ladder, waits for
// an expected arrival, and checks the screen only when the step's expectation names the screen. Its data carries
// the layout after the action as `where`; a failed fast step records the layout in the StepRun for its report.
//
// Threading: the worker thread of the step's job; the drive's flags are read at every settled read and wait.

#include <expected>
#include <vector>

#include "drive/drive_records.h"
#include "drive/fast.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "drive/where.h"
#include "present/screen_view.h"

namespace helvo::agent {

// The settled screen once the step's expectation holds on it; no retries of unreadable screens and no looking for
// other traces of the action. TIMEOUT {"why": "postcondition", "screen"} at the step's deadline.
std::expected<ScreenView, DriveFailure> check_postcondition_fast(StepRun& run, const StepRequest& step);

// Reads the layout once into the StepRun, for the report of a failed fast step.
void record_fast_where(StepRun& run);

// The fast branch of run_step, after its common start.
StepOutcome run_fast_step(StepRun& run, const StepRequest& step);

}  // namespace helvo::agent
