#pragma once
// The action ladder: a step's action is done by the mildest means that works. Rung 1 uses the element's control
// pattern, rung 2 posts window messages to it, rung 3 sends real mouse and keyboard input (guarded by the
// user-input watcher), rung 4 asks the person at the desk and waits for the expected screen. Every rung tried
// leaves one attempt record in the StepRun; the ladder ends with the rung and the method that acted, or with the
// failure that stopped it.
//
// act_mouse and act_keys are the only ways real input leaves the agent: the watcher is on only inside them and is
// switched off on every way out, and every keystroke or click is preceded by a check that the user has not
// touched mouse or keyboard and that the target still holds the foreground and the focus.
//
// Threading: the worker thread of the step's job. The drive stop flag, the job's cancel flag, the DriveEnv's
// user-input flag and the backend's watcher are raised by other threads and only read here.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/element.h"
#include "core/records.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "present/screen_view.h"

namespace helvo::agent {

inline constexpr uint32_t disabled_retries = 15;
inline constexpr uint64_t disabled_retry_ms = 200;
inline constexpr uint64_t manual_poll_ms = 300;

// The rung and the method ("uia", "message.click", "message.settext", "message.mouse", "input.mouse",
// "input.keys", "manual") that did the action.
struct LadderSuccess {
    uint8_t rung = 0;
    std::string_view method;
    friend bool operator==(const LadderSuccess&, const LadderSuccess&) = default;
};
using LadderResult = std::expected<LadderSuccess, DriveFailure>;

// Tries the step's rungs in order (its own ladder, else 1-4 careful, 1-3 fast) on the target until one acts.
// `before` is the screen read before the action; none in fast mode. Appends one attempt record per rung tried to
// run.attempts ({"rung", "result"}, plus "method" on success and "code" when an error was accepted because its
// effect showed); emits drive.manual when the person at the desk is asked.
LadderResult run_ladder(StepRun& run, const StepRequest& request, const ElementInfo& target, const ScreenView* before);

// Whether an action whose call reported an error shows its effect anyway: careful (with `before`) a box that
// opened, a screen that changed, the expectation met or the target gone from the screen; fast an open box, the
// element gone or its top-level window hidden. False while the process is not running.
bool action_effect_seen(StepRun& run, const StepRequest& request, std::string_view ref, const ScreenView* before);

// The characters rung 3 may type for a setValue: letters and numbers of any script and ", - . / : " (space).
bool is_typable_text(std::string_view text);

// A real click of the kind on the element (at its centre or at the offset from its top-left corner), sent only
// while the target holds the foreground, the point hits the element and the user keeps still. Failures: STOPPED,
// INPUT_NOT_ALLOWED {"inputBlockedBy"} (refused for this job, or "monitor" with "code" when the watcher cannot
// start), USER_INPUT, FOCUS_NOT_ON_TARGET {"foregroundTarget", "why": "point-not-on-target", "mouse"},
// ACTION_FAILED {"why": "offset-outside-target", "code": "BAD_REQUEST"}, or a mapped backend error (with
// "keySendError": true when the click itself failed).
std::expected<void, DriveFailure> act_mouse(StepRun& run, std::string_view ref, ClickKind kind,
                                            std::optional<OffsetPx> offset);

// Real keystrokes to the element, one by one, each only while the target holds the foreground and the keyboard
// focus is on or inside the element (focus is given once, before the first key) and the user keeps still.
// Failures as act_mouse, FOCUS_NOT_ON_TARGET carrying {"foregroundTarget", "focusInside", "sentKeys"}, and a failed
// key send {"code", "keySendError": true, "sentKeys"}.
std::expected<void, DriveFailure> act_keys(StepRun& run, std::string_view ref, const std::vector<KeyStroke>& keys);

}  // namespace helvo::agent
