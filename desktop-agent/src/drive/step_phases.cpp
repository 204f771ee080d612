#include "drive/step_phases.h"

#include <algorithm>

#include "common/unicode.h"
#include "drive/boxes.h"
#include "drive/gate.h"
#include "drive/target.h"
#include "drive/where.h"
#include "core/logging.h"
#include "present/snapshot.h"

namespace helvo::agent {

namespace {

constexpr uint64_t enabled_poll_ms = 100;
// A popup menu is small: one batched read of a few levels.
constexpr TreeLimits menu_read_limits{200, 4, false, true};

std::expected<void, DriveFailure> expand_tree_item_parent(StepRun& run, const TargetRead& target) {
    const auto ancestors = ancestors_of_ref(target.root, target.element.ref);
    if (!ancestors || ancestors->empty() || ancestors->back()->info.control_type != "TreeItem") return {};
    if (drive_interrupted(run.env)) return {};
    Backend& backend = *run.backend;
    auto expanded = backend.act_by_pattern(run.env.pid, ancestors->back()->info.ref, PatternAction::expand());
    if (!expanded && expanded.error().code != ErrorCode::UnsupportedAction)
        return std::unexpected(drive_code_from_agent_error(expanded.error().code, backend, run.env.pid));
    return {};
}

}  // namespace

bool needs_scroll(const ElementInfo& element) {
    if (!element.visible) return true;
    return !element.bounds && is_item_type(element.control_type);
}

bool is_nameless_offset_click(const Action& action) {
    if (action.kind != ActionKind::click && action.kind != ActionKind::double_click) return false;
    if (!action.offset_px) return false;
    const bool named = action.target.name && !unicode::trim_white_space(*action.target.name).empty();
    return !named && !action.target.automation_id;
}

nlohmann::json step_context_value(const StepRequest& request) {
    nlohmann::json context = {
        {"action", action_kind_name(request.action.kind)},
        {"stepIndex", request.step_index ? nlohmann::json(*request.step_index) : nlohmann::json(nullptr)},
        {"target", request.action.has_target() ? target_summary(request.action.target) : nlohmann::json(nullptr)},
    };
    if (request.effective_mode() == DriveMode::fast) context["mode"] = "fast";
    return context;
}

std::expected<TargetRead, DriveFailure> resolve_phase(StepRun& run, const Evidence& evidence) {
    return in_phase(run, StepPhase::resolve, [&] { return resolve_target(run, evidence); });
}

std::expected<void, DriveFailure> gate_phase(StepRun& run, const Action& action, const TargetRead& target) {
    return in_phase(run, StepPhase::gate,
                    [&] { return gate_target(action, target.element, target.root, run.env.target); });
}

std::expected<BoxSettle, DriveFailure> settle_box_phase(StepRun& run, const std::vector<InterruptionRule>& rules) {
    return in_phase(run, StepPhase::where, [&] { return settle_box_before_action(run, rules); });
}

std::expected<void, DriveFailure> bring_into_view_phase(StepRun& run, std::string_view ref) {
    return in_phase(run, StepPhase::resolve, [&]() -> std::expected<void, DriveFailure> {
        auto brought = run.backend->bring_into_view(run.env.pid, ref);
        if (!brought)
            return std::unexpected(drive_code_from_agent_error(brought.error().code, *run.backend, run.env.pid));
        return {};
    });
}

std::expected<TargetRead, DriveFailure> scroll_into_view(StepRun& run, const TargetRead& target,
                                                         const Evidence& evidence) {
    return in_phase(run, StepPhase::resolve, [&]() -> std::expected<TargetRead, DriveFailure> {
        if (auto expanded = expand_tree_item_parent(run, target); !expanded)
            return std::unexpected(std::move(expanded.error()));
        if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        Backend& backend = *run.backend;
        auto brought = backend.bring_into_view(run.env.pid, target.element.ref);
        if (brought) {
            log_debug(drive_log_target, "sürücü: ekran dışı hedef görünür yapıldı ({})", target.element.control_type);
        } else if (brought.error().code == ErrorCode::UnsupportedAction) {
            log_debug(drive_log_target, "sürücü: ekran dışı hedef kaydırılamadı, eylem yine denenecek");
        } else {
            return std::unexpected(drive_code_from_agent_error(brought.error().code, backend, run.env.pid));
        }
        return resolve_target(run, evidence);
    });
}

std::expected<TargetRead, DriveFailure> wait_enabled(StepRun& run, TargetRead target, const StepRequest& request,
                                                     const Evidence& evidence) {
    if (target.element.enabled) return target;
    return in_phase(run, StepPhase::resolve, [&]() -> std::expected<TargetRead, DriveFailure> {
        const SteadyClock::time_point now = run.now();
        const SteadyClock::time_point limit = std::max(now, std::min(run.deadline, now + enabled_wait_limit));
        for (;;) {
            if (auto waited = wait_or_stop(run, enabled_poll_ms); !waited) return std::unexpected(waited.error());
            if (auto settled = settle_box_phase(run, request.policy.interruptions); !settled)
                return std::unexpected(std::move(settled.error()));
            auto fresh = resolve_target(run, evidence);
            if (!fresh) return std::unexpected(std::move(fresh.error()));
            if (fresh->element.enabled) {
                if (auto gated = gate_phase(run, request.action, *fresh); !gated)
                    return std::unexpected(std::move(gated.error()));
                log_info(drive_log_target, "sürücü: hedef yeniden etkin, eylem yapılıyor");
                return std::move(*fresh);
            }
            if (run.now() >= limit) return drive_failure(DriveCode::ACTION_FAILED, {{"why", "target-disabled"}});
        }
    });
}

std::expected<TargetRead, DriveFailure> open_menu_item(StepRun& run, std::string_view name) {
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    const auto popup = std::find_if(windows->begin(), windows->end(), [](const TopWindow& w) {
        return w.visible && (w.kind == WindowKind::menu || w.class_name == "#32768");
    });
    if (popup == windows->end()) return drive_failure(DriveCode::NOT_FOUND, {{"why", "no-menu"}});
    Backend& backend = *run.backend;
    const uint64_t index = static_cast<uint64_t>(popup - windows->begin());
    auto read = backend.read_tree(run.env.pid, TopWindowScope{index}, menu_read_limits);
    if (!read) return std::unexpected(drive_code_from_agent_error(read.error().code, backend, run.env.pid));
    Snapshot snapshot = build_snapshot(SnapshotOptions{run.env.target, true}, *read);
    const std::vector<const ElementNode*> items = collect_menu_items(snapshot.root, name);
    if (items.empty()) return drive_failure(DriveCode::NOT_FOUND, {{"why", "menu-item"}});
    if (items.size() > 1)
        return drive_failure(DriveCode::AMBIGUOUS, {{"candidates", items.size()}, {"why", "menu-item"}});
    ElementInfo item = items.front()->info;
    return TargetRead{std::move(item), std::move(snapshot.root)};
}

}  // namespace helvo::agent
