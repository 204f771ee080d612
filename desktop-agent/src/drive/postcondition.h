#pragma once
// What a step expects to see after its action, and the check that waits for it. expect_holds judges one screen
// against the step's Expect (no box in front, state keys, a change of screen, an element present or absent);
// check_postcondition re-reads the settled screen until the expectation holds or the step's deadline passes, and
// when the screen cannot be read at all after the action it looks for other traces that the action took effect.
// screen_digest is the compact form of a screen that failure details carry.
//
// Window, MDI-child, focus and region expectations are not judged here: the arrival wait watches for those.
//
// Threading: the worker thread of the step's job; the stop, cancel and user-input flags are read through
// wait_or_stop.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "drive/drive_records.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "present/screen_view.h"

namespace helvo::agent {

inline constexpr uint64_t postcondition_poll_ms = 100;
inline constexpr int unreadable_screen_reads = 5;

// The screen's state key and sub-state key; none without a main window.
std::optional<std::string> screen_state_key(const ScreenView& view);
std::optional<std::string> screen_sub_state_key(const ScreenView& view);

// The key is one of the accepted keys (exact comparison); a screen without a key matches nothing.
bool state_match_holds(const StateMatch& match, const std::optional<std::string>& state_key);

// {"interruptions": [{"buttons", "className", "kind"}...], "mdiChild", "stateKey", "subStateKey", "window"}; the four
// texts are null without a main window.
nlohmann::json screen_digest(const ScreenView& view);

// True when the expectation asks something of the screen itself (stateKey, subStateKey, present, absent, or changed
// true): only then can a screen tell that the step was done.
bool expect_names_screen(const Expect& expect);

// Whether the screen after the action shows what `expect` asks, compared with the screen before where it asks for
// a change. A failed present/absent search is the result.
std::expected<bool, DriveFailure> expect_holds(StepRun& run, const Expect& expect, const ScreenView& after,
                                               const ScreenView& before);

// What the step knew of its target just before the action, for the case that no screen can be read after it.
struct ActionCapture {
    std::optional<std::vector<TopWindow>> windows;  // the target's top windows; none when not read before the action
    std::optional<ElementInfo> element;             // the element acted on
};

// Waits for the expectation on the settled screen (reads 100 ms apart) and gives the screen after, read again once
// the step's settle time has passed (none with settleMs 0). UNEXPECTED_STATE or TIMEOUT {"why": "postcondition",
// "screen"} when the deadline passes first. A screen that stays unreadable (five reads) counts as done
// (OK_AFTER_ERROR, an empty view) only when the target shows a trace of the action: its element gone or its
// top-level window hidden, a new window of some class when a change was asked, or the expected window opened or
// closed.
std::expected<ScreenView, DriveFailure> check_postcondition(StepRun& run, const StepRequest& request,
                                                            const ScreenView& before, const ActionCapture& captured);

}  // namespace helvo::agent
