#include "drive/fast.h"

#include <algorithm>
#include <array>
#include <string>

#include "drive/boxes.h"
#include "drive/step_phases.h"
#include "drive/gate.h"
#include "drive/resolve.h"
#include "drive/screen_read.h"
#include "present/snapshot.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 4> item_control_types = {"TreeItem", "ListItem", "DataItem", "TabItem"};

bool is_item_step(const EvidenceStep& step) {
    return step.control_type && std::find(item_control_types.begin(), item_control_types.end(), *step.control_type) !=
                                    item_control_types.end();
}

bool step_equal(const EvidenceStep& recorded, const EvidenceStep& actual) {
    if (recorded.class_name != actual.class_name) return false;
    return !actual.control_type || recorded.control_type == actual.control_type;
}

bool has_hwnd(const EvidenceStep& step) { return step.has_hwnd.value_or(false); }

// The number of steps up to and including the last one with a window handle; 0 without one.
std::size_t window_prefix_length(const std::vector<EvidenceStep>& steps) {
    for (std::size_t i = steps.size(); i > 0; --i)
        if (has_hwnd(steps[i - 1])) return i;
    return 0;
}

// A plain window carries no control type; a combo box's drop-down window is still known by its class, which the
// snapshot's combo-box context needs.
std::string window_step_control_type(const EvidenceStep& step) {
    if (step.control_type) return *step.control_type;
    if (step.class_name.find("ComboBox") != std::string::npos || step.class_name == "ComboLBox") return "ComboBox";
    return {};
}

// The element's record as a snapshot of it alone would show it: its ancestors decide what its name may disclose.
ElementInfo one_node_info(const CompiledProfile& profile, const ElementWithPath& found) {
    TreeRead read;
    read.root.props = found.element;
    for (const EvidenceStep& step : found.path)
        read.ancestors.push_back(AncestorStep{window_step_control_type(step), step.class_name});
    Snapshot snapshot = build_snapshot(SnapshotOptions{profile, true}, read);
    return std::move(snapshot.root.info);
}

std::expected<ResolvedElement, DriveFailure> resolve_by_ref(StepRun& run, const Evidence& evidence,
                                                            const std::string& ref) {
    Backend& backend = *run.backend;
    auto found = backend.element_with_path(run.env.pid, ref);
    if (!found) {
        switch (found.error().code) {
            case ErrorCode::ElementGone: return std::unexpected(stale_ref_failure("gone"));
            case ErrorCode::UnknownRef: return std::unexpected(stale_ref_failure("unknown"));
            default: return std::unexpected(drive_code_from_agent_error(found.error().code, backend, run.env.pid));
        }
    }
    if (found->ref_age && *found->ref_age > fast_ref_max_age) return std::unexpected(stale_ref_failure("expired"));
    if (!found->top_window_visible) return std::unexpected(stale_ref_failure("window-hidden"));

    ElementInfo info = one_node_info(run.env.target, *found);
    if (info.class_name != evidence.class_name) return std::unexpected(stale_ref_failure("class"));
    if (info.control_type != evidence.control_type) return std::unexpected(stale_ref_failure("type"));
    if (evidence.name && !(info.name && same_name(*info.name, *evidence.name)))
        return std::unexpected(stale_ref_failure("name"));
    if (evidence.automation_id && info.automation_id != evidence.automation_id)
        return std::unexpected(stale_ref_failure("automationId"));
    if (!path_matches(evidence.path, found->path)) return std::unexpected(stale_ref_failure("path"));
    return ResolvedElement{std::move(info), std::move(found->path)};
}

std::vector<FastPathStep> fast_path_steps(const std::vector<EvidenceStep>& path) {
    std::vector<FastPathStep> steps;
    steps.reserve(path.size());
    for (const EvidenceStep& step : path)
        steps.push_back(FastPathStep{step.class_name, step.control_type, step.has_hwnd.value_or(false)});
    return steps;
}

// One window's best answer: a found element, or a tie at that score.
struct PathCandidate {
    uint32_t score = 0;
    std::optional<ResolvedElement> found;  // none: a tie inside the window
};

std::expected<ResolvedElement, DriveFailure> resolve_by_path(StepRun& run, const Evidence& evidence,
                                                             const std::vector<EvidenceStep>& path) {
    Backend& backend = *run.backend;
    std::size_t window_steps = 1;
    while (window_steps < path.size() && has_hwnd(path[window_steps])) ++window_steps;
    const std::vector<EvidenceStep> window_path(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(window_steps));

    auto reads = backend.read_tree_by_path(run.env.pid, window_path, evidence_read_options(evidence));
    if (!reads) return std::unexpected(drive_code_from_agent_error(reads.error().code, backend, run.env.pid));
    if (reads->empty()) return drive_failure(DriveCode::NOT_FOUND, {{"why", "path"}, {"windows", window_steps}});

    // Inside a read window the path is compared from the window found (the read's root) down.
    Evidence search = evidence;
    search.path = std::vector<EvidenceStep>(path.begin() + static_cast<std::ptrdiff_t>(window_steps - 1), path.end());

    uint64_t considered = 0;
    std::vector<PathCandidate> kept;
    for (const TreeRead& read : *reads) {
        Snapshot snapshot = build_snapshot(SnapshotOptions{run.env.target, true}, read);
        Resolution resolution = resolve_by_evidence(snapshot.root, search);
        considered += resolution.considered;
        if (resolution.status == ResolutionStatus::ambiguous) {
            kept.push_back(PathCandidate{resolution.candidates.front().score, std::nullopt});
            continue;
        }
        if (resolution.status != ResolutionStatus::found) continue;
        // A click at an offset on an element without a name or automation id lands wherever the offset points:
        // only an element whose ancestors match the recorded path is trusted for it.
        const bool path_signal =
            std::find(resolution.signals.begin(), resolution.signals.end(), "path") != resolution.signals.end();
        if (run.nameless_offset_click && !path_signal) continue;

        ResolvedElement element{std::move(*resolution.element), {}};
        for (const AncestorStep& window : read.ancestors)
            element.path.push_back(EvidenceStep{window.class_name, std::nullopt, true});
        if (auto chain = ancestors_of_ref(snapshot.root, element.element.ref)) {
            for (const ElementNode* node : *chain)
                element.path.push_back(
                    EvidenceStep{node->info.class_name, node->info.control_type, node->info.has_hwnd});
        }
        kept.push_back(PathCandidate{*resolution.score, std::move(element)});
    }

    const nlohmann::json detail = {{"considered", considered}, {"windows", reads->size()}};
    if (kept.empty()) return drive_failure(DriveCode::NOT_FOUND, detail);
    uint32_t best = 0;
    for (const PathCandidate& c : kept) best = std::max(best, c.score);
    const auto top = std::count_if(kept.begin(), kept.end(), [&](const PathCandidate& c) { return c.score == best; });
    const auto first = std::find_if(kept.begin(), kept.end(), [&](const PathCandidate& c) { return c.score == best; });
    if (top == 1 && first->found) return std::move(*first->found);
    return drive_failure(DriveCode::AMBIGUOUS, detail);
}

}  // namespace

bool steps_equal(const std::vector<EvidenceStep>& recorded, const std::vector<EvidenceStep>& actual) {
    if (recorded.size() != actual.size()) return false;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (!step_equal(recorded[i], actual[i])) return false;
    return true;
}

bool path_matches(const std::optional<std::vector<EvidenceStep>>& recorded, const std::vector<EvidenceStep>& actual) {
    if (!recorded) return true;
    const std::vector<EvidenceStep>& steps = *recorded;
    if (std::none_of(steps.begin(), steps.end(), has_hwnd)) return steps_equal(steps, actual);

    const std::size_t recorded_windows = window_prefix_length(steps);
    const std::size_t actual_windows = window_prefix_length(actual);
    const auto prefix = [](const std::vector<EvidenceStep>& v, std::size_t n) {
        return std::vector<EvidenceStep>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    };
    if (!steps_equal(prefix(steps, recorded_windows), prefix(actual, actual_windows))) return false;

    std::size_t next = actual_windows;
    for (std::size_t i = recorded_windows; i < steps.size(); ++i) {
        if (next < actual.size() && step_equal(steps[i], actual[next])) {
            ++next;
        } else if (!is_item_step(steps[i])) {
            return false;
        }
    }
    return next == actual.size();
}

std::expected<void, DriveFailure> check_at_precondition(const std::optional<AtState>& at, const WhereState& where) {
    if (!at) return {};
    const bool window_ok = !at->window || where.window == at->window;
    const bool mdi_ok = !at->mdi_child || where.mdi_child == at->mdi_child;
    if (window_ok && mdi_ok) return {};
    return drive_failure(DriveCode::UNEXPECTED_STATE, {{"why", "precondition"}});
}

std::expected<WhereState, DriveFailure> read_screen_settled_fast(StepRun& run,
                                                                 const std::vector<InterruptionRule>& rules) {
    for (int pass = 0; pass < settled_box_passes; ++pass) {
        if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        auto windows = check_session(run);
        if (!windows) return std::unexpected(std::move(windows.error()));
        if (front_box(*windows, run.env.target)) {
            phase_begin(run, StepPhase::boxes);
            auto handled = handle_boxes(run, rules);
            phase_end(run);
            if (!handled) return std::unexpected(std::move(handled.error()));
            continue;
        }
        auto where = read_where_state(*run.backend, run.env.pid, run.env.target);
        if (!where) return std::unexpected(drive_code_from_agent_error(where.error().code, *run.backend, run.env.pid));
        // A box listed here opened between the two reads: the next pass treats it.
        if (where->boxes.empty()) return std::move(*where);
    }
    return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "repeating"}});
}

std::expected<WhereState, DriveFailure> where_fast_phase(StepRun& run, const std::vector<InterruptionRule>& rules) {
    phase_begin(run, StepPhase::where);
    auto where = read_screen_settled_fast(run, rules);
    phase_end(run);
    return where;
}

std::expected<WhereState, DriveFailure> arrive_fast_phase(StepRun& run, const std::vector<InterruptionRule>& rules) {
    phase_begin(run, StepPhase::arrive);
    auto where = read_screen_settled_fast(run, rules);
    phase_end(run);
    return where;
}

std::expected<ResolvedElement, DriveFailure> resolve_and_gate_fast(StepRun& run, const Action& action,
                                                                   const Evidence& evidence) {
    auto resolved = in_phase(run, StepPhase::resolve, [&] { return resolve_fast(run, evidence); });
    if (!resolved) return resolved;
    auto gated = in_phase(run, StepPhase::gate, [&] {
        return gate_target_fast(action, resolved->element, fast_path_steps(resolved->path), run.env.target);
    });
    if (!gated) return std::unexpected(std::move(gated.error()));
    return resolved;
}

DriveFailure stale_ref_failure(std::string_view why) { return DriveFailure{DriveCode::STALE_REF, {{"why", why}}}; }

std::expected<ResolvedElement, DriveFailure> resolve_fast(StepRun& run, const Evidence& evidence) {
    if (evidence.ref) return resolve_by_ref(run, evidence, *evidence.ref);
    if (!evidence.path || evidence.path->empty())
        return drive_failure(DriveCode::NOT_FOUND, {{"why", "no-ref-or-path"}});
    return resolve_by_path(run, evidence, *evidence.path);
}

}  // namespace helvo::agent
