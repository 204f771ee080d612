#include "drive/fast_step.h"

#include <chrono>

#include "drive/arrival.h"
#include "drive/boxes.h"
#include "drive/step_phases.h"
#include "drive/gate.h"
#include "drive/ladder.h"
#include "drive/postcondition.h"
#include "drive/screen_read.h"
#include "drive/step.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

nlohmann::json target_value(const ElementInfo& element) {
    return {{"ref", element.ref}, {"className", element.class_name}, {"controlType", element.control_type}};
}

// The target found, gated, in view, with no box in front and enabled: the element the ladder acts on.
std::expected<ResolvedElement, DriveFailure> prepare_target(StepRun& run, const StepRequest& step,
                                                            const Evidence& evidence) {
    const auto& rules = step.policy.interruptions;
    auto target = resolve_and_gate_fast(run, step.action, evidence);
    if (!target && target.error().code == DriveCode::NOT_FOUND) {
        log_info(drive_log_target, "sürücü: hedef bulunamadı, kutular temizlenip bir kez yeniden aranıyor");
        auto settled = where_fast_phase(run, rules);
        if (!settled) return std::unexpected(std::move(settled.error()));
        target = resolve_and_gate_fast(run, step.action, evidence);
    }
    if (!target) return target;

    if (needs_scroll(target->element)) {
        auto shown = in_phase(run, StepPhase::resolve,
                              [&] { return run.backend->bring_into_view(run.env.pid, target->element.ref); });
        if (shown) {
            target = resolve_and_gate_fast(run, step.action, evidence);
            if (!target) return target;
        } else if (shown.error().code != ErrorCode::UnsupportedAction) {
            return std::unexpected(drive_code_from_agent_error(shown.error().code, *run.backend, run.env.pid));
        }
    }

    auto settle = settle_box_phase(run, rules);
    if (!settle) return std::unexpected(std::move(settle.error()));
    if (*settle == BoxSettle::settled) {
        target = resolve_and_gate_fast(run, step.action, evidence);
        if (!target) return target;
    }

    if (!target->element.enabled) {
        // The limit is the target's own: a disabled control is not waited for longer, whatever the step allows.
        const SteadyClock::time_point limit = run.now() + enabled_wait_limit;
        while (!target->element.enabled) {
            if (run.now() >= limit) return drive_failure(DriveCode::ACTION_FAILED, {{"why", "target-disabled"}});
            if (auto waited = wait_or_stop(run, 100); !waited) return std::unexpected(std::move(waited.error()));
            auto again = settle_box_phase(run, rules);
            if (!again) return std::unexpected(std::move(again.error()));
            target = resolve_and_gate_fast(run, step.action, evidence);
            if (!target) return target;
        }
    }
    return target;
}

StepOutcome fast_branch(StepRun& run, const StepRequest& step) {
    const auto& rules = step.policy.interruptions;
    run.nameless_offset_click = is_nameless_offset_click(step.action);

    auto before = where_fast_phase(run, rules);
    if (!before) return std::unexpected(std::move(before.error()));
    if (auto at = check_at_precondition(step.at, *before); !at) return std::unexpected(std::move(at.error()));
    if (step.state) {
        auto screen = in_phase(run, StepPhase::where, [&] { return read_screen_settled(run, rules); });
        if (!screen) return std::unexpected(std::move(screen.error()));
        if (auto pre = check_precondition(step.state, *screen); !pre) return std::unexpected(std::move(pre.error()));
    }

    nlohmann::json data = {{"mode", "fast"}};
    std::optional<ElementInfo> acted_on;
    const Action& action = step.action;
    if (action.has_target()) {
        auto target = prepare_target(run, step, action.target);
        if (!target) return std::unexpected(std::move(target.error()));
        acted_on = std::move(target->element);
    } else if (action.kind == ActionKind::menu_item) {
        auto item = in_phase(run, StepPhase::resolve, [&] { return open_menu_item(run, action.name); });
        if (!item) return std::unexpected(std::move(item.error()));
        auto gated = in_phase(run, StepPhase::gate,
                              [&] { return gate_target(action, item->element, item->root, run.env.target); });
        if (!gated) return std::unexpected(std::move(gated.error()));
        acted_on = std::move(item->element);
    }
    if (acted_on) data["target"] = target_value(*acted_on);

    // Subscribed before the action, so that the events it causes are queued for the wait.
    auto watch = in_phase(run, StepPhase::arrive, [&] { return subscribe_arrival(run, step.expect); });
    if (!watch) return std::unexpected(std::move(watch.error()));

    if (acted_on) {
        auto acted = in_phase(run, StepPhase::action, [&] { return run_ladder(run, step, *acted_on, nullptr); });
        if (!acted) return std::unexpected(std::move(acted.error()));
        data["rung"] = acted->rung;
        data["method"] = acted->method;
    } else {
        data["rung"] = 0;
        data["method"] = "none";
    }
    const SteadyClock::time_point acted_at = run.now();

    if (*watch) {
        auto arrived =
            in_phase(run, StepPhase::arrive, [&] { return wait_arrival(run, step, step.expect, **watch, acted_at); });
        if (!arrived) return std::unexpected(std::move(arrived.error()));
        add_arrival_data(data, *arrived);
    }
    watch->reset();

    std::expected<WhereState, DriveFailure> after = std::unexpected(DriveFailure{});
    if (!expect_names_screen(step.expect)) {
        after = arrive_fast_phase(run, rules);
    } else {
        auto holds = in_phase(run, StepPhase::arrive, [&] { return check_postcondition_fast(run, step); });
        if (!holds) return std::unexpected(std::move(holds.error()));
        after = where_fast_phase(run, rules);
    }
    if (!after) return std::unexpected(std::move(after.error()));

    if (step.settle_ms && *step.settle_ms > 0) {
        if (auto waited = wait_or_stop(run, *step.settle_ms); !waited)
            return std::unexpected(std::move(waited.error()));
    }
    data["where"] = where_state_json_or_null(*after);
    return data;
}

}  // namespace

std::expected<ScreenView, DriveFailure> check_postcondition_fast(StepRun& run, const StepRequest& step) {
    for (;;) {
        auto screen = read_screen_settled(run, step.policy.interruptions);
        if (!screen) return std::unexpected(std::move(screen.error()));
        auto holds = expect_holds(run, step.expect, *screen, *screen);
        if (!holds) return std::unexpected(std::move(holds.error()));
        if (*holds) return std::move(*screen);
        if (run.now() >= run.deadline)
            return drive_failure(DriveCode::TIMEOUT, {{"why", "postcondition"}, {"screen", screen_digest(*screen)}});
        if (auto waited = wait_or_stop(run, 100); !waited) return std::unexpected(std::move(waited.error()));
    }
}

void record_fast_where(StepRun& run) { run.where = where_state_value(run); }

StepOutcome run_fast_step(StepRun& run, const StepRequest& step) {
    StepOutcome outcome = fast_branch(run, step);
    if (!outcome) record_fast_where(run);
    return outcome;
}

}  // namespace helvo::agent
