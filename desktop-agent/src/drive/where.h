#pragma once
// What every drive phase asks first: is the target still in a usable session (process alive, no login window,
// main window there), and how do its windows stand (main window, MDI children, boxes in front, foreground, focus).
// Also the small services all phases share: the window filter, the mapping of agent errors to drive codes, and the
// wait that ends at once when the drive is stopped, the job cancelled or the user takes over.
//
// Threading: everything runs on the worker thread inside one drive job. wait_or_stop reads the drive stop flag,
// the job's cancelled flag and its user-input flag, which other threads raise; they are atomics read without a
// lock, and whoever raises one wakes the waits through the DriveControl.

#include <chrono>
#include <cstdint>
#include <functional>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "drive/outcomes.h"
#include "core/profile.h"
#include "core/protocol.h"

namespace helvo::agent {

// The target's top windows, or TARGET_GONE (process ended), SESSION_LOST {"why": "login-window"} (a visible login
// window), SESSION_LOST {"why": "main-window-missing"} (the profile's main window stayed away through the grace
// time: max(now + 1 s, min(now + 2 s, the step's deadline)), polled every 100 ms), STOPPED, or a mapped backend
// error.
std::expected<std::vector<TopWindow>, DriveFailure> check_session(StepRun& run);

// TARGET_GONE, UNEXPECTED_STATE (unknown ref, element gone), TIMEOUT and CLIPBOARD_BUSY map to themselves; any
// other code is ACTION_FAILED while the process runs, else TARGET_GONE. The detail is {"code": wire text}.
DriveFailure drive_code_from_agent_error(ErrorCode code, Backend& backend, uint32_t pid);
// The same for an error of the step's own target.
inline DriveFailure agent_error_failure(StepRun& run, const AgentError& error) {
    return drive_code_from_agent_error(error.code, *run.backend, run.env.pid);
}

inline constexpr std::chrono::milliseconds wait_slice{20};

// How long either kind of step waits for its target to become enabled before it acts.
inline constexpr std::chrono::seconds enabled_wait_limit{3};

// Waits `ms`; STOPPED (empty detail) as soon as the drive is stopped, the job is cancelled or the user-input flag
// is up. On the real clock the wait sleeps until its end and is woken at once by whoever raises one of the flags
// (they wake the drive, DriveControl::wake); on a step clock of tests (a StepRun with its own sleep) it sleeps in
// slices of at most 20 ms. The first overload uses the real clock, the second the step's.
std::expected<void, DriveFailure> wait_or_stop(const DriveEnv& env, uint64_t ms);
std::expected<void, DriveFailure> wait_or_stop(StepRun& run, uint64_t ms);

// Sleeps on the real clock until `until`, woken early when a drive flag is up or `also` (tested under the drive's
// wake lock; whoever makes it true must call DriveControl::wake) holds. Without a DriveControl it sleeps one slice.
void pause_until(const DriveEnv& env, SteadyClock::time_point until, const std::function<bool()>& also);

// One window that a drive read may look at, with its position in the backend's full list.
struct RelevantWindow {
    uint64_t index = 0;
    TopWindow window;
    friend bool operator==(const RelevantWindow&, const RelevantWindow&) = default;
};

// The class is not among the profile's ignored classes (its own or its screen section's).
bool window_relevant(std::string_view class_name, const CompiledProfile& profile);
// Visible windows that are not menus or tool windows, of relevant classes, in list order.
std::vector<RelevantWindow> relevant_windows(const std::vector<TopWindow>& windows, const CompiledProfile& profile);
// The largest width x height among windows with a positive size; none without one.
std::optional<int64_t> largest_window_area(const std::vector<RelevantWindow>& windows);
// The frontmost relevant window when it is a box; none otherwise.
std::optional<RelevantWindow> front_box(const std::vector<TopWindow>& windows, const CompiledProfile& profile);

struct WhereBox {
    std::string class_name;
    std::string_view kind;                            // "form", "bilgi" or "soru"
    std::optional<std::vector<std::string>> buttons;  // none when the box's read was cut short
    friend bool operator==(const WhereBox&, const WhereBox&) = default;
};

struct WhereState {
    std::optional<std::string> window;
    std::optional<std::string> mdi_child;  // the first of mdi_children
    std::vector<std::string> mdi_children;
    bool foreground = false;
    std::vector<WhereBox> boxes;  // in front of the main window, in window order
    std::optional<FocusSummary> focus;
    uint64_t elapsed_ms = 0;
    friend bool operator==(const WhereState&, const WhereState&) = default;
};

// Box reads: small, pruned and in one batch, so that a where read stays cheap.
inline constexpr TreeLimits where_box_limits{80, 6, true, true};

// Reads the windows front to back up to the main window; boxes in front are read and classified, windows behind the
// main window are not looked at. UNSUPPORTED_ACTION of the MDI, foreground and focus questions counts as none; any
// other error is returned, and BACKEND_ERROR "Pencere dizilişi okuma sırasında değişti." when a read's root is
// not the listed window.
std::expected<WhereState, AgentError> read_where_state(Backend& backend, uint32_t pid, const CompiledProfile& profile);

// {"boxes", "elapsedMs", "focus", "foreground", "mdiChild", "mdiChildren", "window"}.
nlohmann::json where_state_to_json(const WhereState& state);
// The JSON form, or null when it cannot be written as a protocol line.
nlohmann::json where_state_json_or_null(const WhereState& state);
// One read of the step's target in JSON form; none when the read fails.
std::optional<nlohmann::json> where_state_value(StepRun& run);

}  // namespace helvo::agent
