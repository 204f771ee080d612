#include "drive/step.h"

#include "common/json.h"
#include "drive/arrival.h"
#include "drive/boxes.h"
#include "drive/step_phases.h"
#include "drive/fast_step.h"
#include "drive/ladder.h"
#include "drive/postcondition.h"
#include "drive/screen_read.h"
#include "drive/where.h"

namespace helvo::agent {

namespace {

LadderResult ladder_phase(StepRun& run, const StepRequest& request, const TargetRead& target,
                          const ScreenView& before) {
    return in_phase(run, StepPhase::action, [&] { return run_ladder(run, request, target.element, &before); });
}

// What the step acted on and how, with what the postcondition needs from before the action.
struct Acted {
    LadderSuccess ladder;
    std::optional<ElementInfo> element;
    ActionCapture facts;
};

// The session check right before the action; its windows are kept for the postcondition's fallback.
std::expected<void, DriveFailure> session_before_action(StepRun& run, ActionCapture& facts) {
    auto windows = in_phase(run, StepPhase::where, [&] { return check_session(run); });
    if (!windows) return std::unexpected(std::move(windows.error()));
    facts.windows = std::move(*windows);
    return {};
}

// The arrival watch is opened before the action so that no event it causes is missed.
std::expected<std::optional<ArrivalWatch>, DriveFailure> subscribe_phase(StepRun& run, const StepRequest& request) {
    return in_phase(run, StepPhase::arrive, [&] { return subscribe_arrival(run, request.expect); });
}

std::expected<Acted, DriveFailure> act(StepRun& run, const StepRequest& request, const ScreenView& before,
                                       const TargetRead& target, std::optional<ArrivalWatch>& watch) {
    Acted acted;
    acted.facts.element = target.element;
    if (auto session = session_before_action(run, acted.facts); !session) return std::unexpected(session.error());
    auto subscribed = subscribe_phase(run, request);
    if (!subscribed) return std::unexpected(std::move(subscribed.error()));
    watch = std::move(*subscribed);
    auto ladder = ladder_phase(run, request, target, before);
    if (!ladder) return std::unexpected(std::move(ladder.error()));
    acted.ladder = *ladder;
    acted.element = target.element;
    // The wait for the next screen gets the whole time-out again.
    run.deadline = run.now() + std::chrono::milliseconds(request.timeout_ms.value_or(default_step_timeout_ms));
    return acted;
}

// Resolve, gate, prepare and act on the action's target.
std::expected<Acted, DriveFailure> act_on_target(StepRun& run, const StepRequest& request, const ScreenView& before,
                                                 std::optional<ArrivalWatch>& watch) {
    const Action& action = request.action;
    const Evidence& evidence = action.target;
    auto target = resolve_phase(run, evidence);
    if (!target) return std::unexpected(std::move(target.error()));
    if (auto gated = gate_phase(run, action, *target); !gated) return std::unexpected(std::move(gated.error()));
    if (needs_scroll(target->element)) {
        target = scroll_into_view(run, *target, evidence);
        if (!target) return std::unexpected(std::move(target.error()));
        if (auto gated = gate_phase(run, action, *target); !gated) return std::unexpected(std::move(gated.error()));
    }
    auto settled = settle_box_phase(run, request.policy.interruptions);
    if (!settled) return std::unexpected(std::move(settled.error()));
    if (*settled == BoxSettle::settled) {
        target = resolve_phase(run, evidence);
        if (!target) return std::unexpected(std::move(target.error()));
        if (auto gated = gate_phase(run, action, *target); !gated) return std::unexpected(std::move(gated.error()));
    }
    target = wait_enabled(run, std::move(*target), request, evidence);
    if (!target) return std::unexpected(std::move(target.error()));
    return act(run, request, before, *target, watch);
}

std::expected<Acted, DriveFailure> act_on_menu_item(StepRun& run, const StepRequest& request, const ScreenView& before,
                                                    std::optional<ArrivalWatch>& watch) {
    auto item = in_phase(run, StepPhase::resolve, [&] { return open_menu_item(run, request.action.name); });
    if (!item) return std::unexpected(std::move(item.error()));
    if (auto gated = gate_phase(run, request.action, *item); !gated) return std::unexpected(std::move(gated.error()));
    return act(run, request, before, *item, watch);
}

StepOutcome run_careful_step(StepRun& run, const StepRequest& request, std::optional<ScreenView>* screen_after) {
    auto before =
        in_phase(run, StepPhase::where, [&] { return read_screen_settled(run, request.policy.interruptions); });
    if (!before) return std::unexpected(std::move(before.error()));
    if (auto pre = check_precondition(request.state, *before); !pre) return std::unexpected(std::move(pre.error()));

    Acted acted{LadderSuccess{0, "none"}, std::nullopt, {}};
    std::optional<ArrivalWatch> watch;  // closed when the step returns, however it ends
    if (request.action.kind == ActionKind::menu_item) {
        auto done = act_on_menu_item(run, request, *before, watch);
        if (!done) return std::unexpected(std::move(done.error()));
        acted = std::move(*done);
    } else if (request.action.has_target()) {
        auto done = act_on_target(run, request, *before, watch);
        if (!done) return std::unexpected(std::move(done.error()));
        acted = std::move(*done);
    } else {
        auto subscribed = subscribe_phase(run, request);
        if (!subscribed) return std::unexpected(std::move(subscribed.error()));
        watch = std::move(*subscribed);
    }
    const SteadyClock::time_point acted_at = run.now();

    auto after =
        in_phase(run, StepPhase::arrive, [&] { return check_postcondition(run, request, *before, acted.facts); });
    if (!after) return std::unexpected(std::move(after.error()));

    nlohmann::json data = {
        {"method", acted.ladder.method},
        {"rung", acted.ladder.rung},
        {"stateAfter", helvo::json::text_or_null(screen_state_key(*after))},
        {"stateBefore", helvo::json::text_or_null(screen_state_key(*before))},
        {"subStateAfter", screen_state_key(*after) ? helvo::json::text_or_null(screen_sub_state_key(*after)) : nullptr},
    };
    if (watch) {
        auto arrived = in_phase(run, StepPhase::arrive,
                                [&] { return wait_arrival(run, request, request.expect, *watch, acted_at); });
        if (!arrived) return std::unexpected(std::move(arrived.error()));
        add_arrival_data(data, *arrived);
    }
    if (acted.element) {
        data["target"] = {{"className", acted.element->class_name},
                          {"controlType", acted.element->control_type},
                          {"ref", acted.element->ref}};
    }
    if (screen_after) *screen_after = std::move(*after);
    return data;
}

}  // namespace

std::expected<void, DriveFailure> check_precondition(const std::optional<StateMatch>& state, const ScreenView& screen) {
    if (!state) return {};
    const std::optional<std::string> key = screen_state_key(screen);
    if (key && state_match_holds(*state, key)) return {};
    return drive_failure(DriveCode::UNEXPECTED_STATE, {{"screen", screen_digest(screen)}, {"why", "precondition"}});
}

StepOutcome run_step(StepRun& run, const StepRequest& request, std::optional<ScreenView>* screen_after) {
    run.deadline = run.now() + std::chrono::milliseconds(request.timeout_ms.value_or(default_step_timeout_ms));
    const bool fast = request.effective_mode() == DriveMode::fast;
    if (!fast) run.nameless_offset_click = is_nameless_offset_click(request.action);
    run.attempts.clear();
    run.step_context = step_context_value(request);
    if (drive_interrupted(run.env)) {
        if (fast) record_fast_where(run);
        return drive_failure(DriveCode::STOPPED);
    }
    if (fast) return run_fast_step(run, request);
    return run_careful_step(run, request, screen_after);
}

}  // namespace helvo::agent
