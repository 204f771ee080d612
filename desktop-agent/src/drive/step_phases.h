#pragma once
// The careful preparation of a drive step's target before the action (scroll_into_view, wait_enabled), the
// popup-menu item lookup (open_menu_item), the step context and the phase wrappers both step frames use.
//
// Threading: the worker thread of the step's job. Other threads raise the drive stop flag, the job's cancel flag
// and the user-input flag; they are read at the step's start, before the expand and scroll calls and in every wait.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "drive/outcomes.h"
#include "drive/resolve.h"
#include "drive/screen_read.h"
#include "drive/step_request.h"
#include "present/screen_view.h"

namespace helvo::agent {

// A click or double click at an offset whose target has neither a (non-blank) name nor an automation id: only an
// element whose ancestors match the recorded path is trusted for it.
bool is_nameless_offset_click(const Action& action);

// {"action", "stepIndex" (null without one), "target" (target_summary, null for menuItem and none), "mode" ("fast",
// only in fast mode)}.
nlohmann::json step_context_value(const StepRequest& request);

// Not visible, or an item without bounds (a row scrolled out of a list): the target is scrolled into view first.
bool needs_scroll(const ElementInfo& element);

// The one popup-menu item of this name in the open popup: NOT_FOUND {"why": "no-menu"} without a popup,
// NOT_FOUND {"why": "menu-item"} without the item, AMBIGUOUS {"why": "menu-item", "candidates": n} for several.
std::expected<TargetRead, DriveFailure> open_menu_item(StepRun& run, std::string_view name);

// Expands a tree-item parent, scrolls the target into view and resolves it again. Timed as resolve.
std::expected<TargetRead, DriveFailure> scroll_into_view(StepRun& run, const TargetRead& target,
                                                         const Evidence& evidence);

// The element to act on: at once when enabled, else polled (boxes settled, resolved and gated again) for up to
// 3 s or the step's deadline; ACTION_FAILED {"why": "target-disabled"} when it stays disabled. Timed as resolve.
std::expected<TargetRead, DriveFailure> wait_enabled(StepRun& run, TargetRead target, const StepRequest& request,
                                                     const Evidence& evidence);

// Times `op` as `phase`: the phase ends however `op` ends.
template <class Op>
auto in_phase(StepRun& run, StepPhase phase, Op&& op) {
    phase_begin(run, phase);
    auto result = op();
    phase_end(run);
    return result;
}

// Phase wrappers: each times one operation as its phase.
std::expected<TargetRead, DriveFailure> resolve_phase(StepRun& run, const Evidence& evidence);
std::expected<void, DriveFailure> gate_phase(StepRun& run, const Action& action, const TargetRead& target);
std::expected<BoxSettle, DriveFailure> settle_box_phase(StepRun& run, const std::vector<InterruptionRule>& rules);
std::expected<void, DriveFailure> bring_into_view_phase(StepRun& run, std::string_view ref);

}  // namespace helvo::agent
