#pragma once
// The settled screen read: the target's privacy-filtered screen view, read at a moment when no interruption box
// stands in front of it. read_screen is one read after a session check; read_screen_settled lets the box handling
// answer (or block on) each box in front and reads again, and retries a screen a backend error kept from being
// read; settle_box_before_action checks right before an action whether a box has opened and settles it.
//
// The box handling inside a settled read is timed as the boxes phase, which pauses the caller's phase.
//
// Threading: the worker thread of the step's job; the flags read here are atomics raised by other threads.

#include <expected>
#include <vector>

#include "drive/drive_records.h"
#include "drive/outcomes.h"
#include "present/screen_view.h"

namespace helvo::agent {

inline constexpr int settled_box_passes = 8;
inline constexpr int screen_read_attempts = 5;
inline constexpr uint64_t screen_read_retry_ms = 100;

// One screen view after the session check; backend errors mapped to drive codes.
std::expected<ScreenView, DriveFailure> read_screen(StepRun& run);

// The screen view once no box is in front; BLOCKED_BY_DIALOG {"why": "repeating"} after eight passes that each
// had to handle a box, STOPPED when the drive is stopped or the user takes over.
std::expected<ScreenView, DriveFailure> read_screen_settled(StepRun& run, const std::vector<InterruptionRule>& rules);

enum class BoxSettle : uint8_t { no_box, settled };

// No box open: reads no screen. A box open: settles it through read_screen_settled.
std::expected<BoxSettle, DriveFailure> settle_box_before_action(StepRun& run,
                                                                const std::vector<InterruptionRule>& rules);

}  // namespace helvo::agent
