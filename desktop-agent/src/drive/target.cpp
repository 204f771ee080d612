#include "drive/target.h"

#include <algorithm>

#include "drive/where.h"
#include "core/logging.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace helvo::agent {

namespace {

// A backend error that left the process running: the tree may read fine a moment later.
bool is_retryable(const DriveFailure& failure) {
    return failure.code == DriveCode::ACTION_FAILED && failure.detail.is_object() && failure.detail.contains("code");
}

}  // namespace

std::expected<ElementNode, DriveFailure> read_target_tree(StepRun& run, const Evidence& evidence) {
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    const CompiledProfile& profile = run.env.target;
    const std::vector<RelevantWindow> relevant = relevant_windows(*windows, profile);
    const std::optional<int64_t> area = largest_window_area(relevant);
    const auto main = std::find_if(relevant.begin(), relevant.end(), [&](const RelevantWindow& w) {
        return !is_box_window(w.window, area.has_value(), area.value_or(0), profile);
    });
    if (main == relevant.end()) return drive_failure(DriveCode::UNEXPECTED_STATE, {{"why", "no-window"}});

    Backend& backend = *run.backend;
    auto read = backend.read_tree(run.env.pid, TopWindowScope{main->index}, evidence_read_options(evidence));
    if (!read) return std::unexpected(drive_code_from_agent_error(read.error().code, backend, run.env.pid));
    if (read->root.props.class_name != main->window.class_name)
        return drive_failure(DriveCode::UNEXPECTED_STATE, {{"why", "windows-changed"}});
    Snapshot snapshot = build_snapshot(SnapshotOptions{profile, true}, *read);
    return std::move(snapshot.root);
}

std::expected<TargetRead, DriveFailure> resolve_target(StepRun& run, const Evidence& evidence) {
    std::expected<ElementNode, DriveFailure> root = read_target_tree(run, evidence);
    for (int attempt = 1; attempt < resolve_attempts && !root && is_retryable(root.error()); ++attempt) {
        log_info(drive_log_target, "sürücü: hedef ağacı okunamadı ({}. deneme), yeniden okunuyor", attempt);
        if (auto waited = wait_or_stop(run, resolve_retry_ms); !waited) return std::unexpected(waited.error());
        root = read_target_tree(run, evidence);
    }
    if (!root) return std::unexpected(std::move(root.error()));

    Resolution resolution = resolve_by_evidence(*root, evidence);
    const nlohmann::json detail = {{"candidates", resolution.candidates.size()}, {"considered", resolution.considered}};
    switch (resolution.status) {
        case ResolutionStatus::ambiguous: return drive_failure(DriveCode::AMBIGUOUS, detail);
        case ResolutionStatus::not_found: return drive_failure(DriveCode::NOT_FOUND, detail);
        case ResolutionStatus::found: break;
    }
    // A click at an offset on an element without a name or automation id lands wherever the offset points: only
    // an element whose ancestors match the recorded path is trusted for it.
    const bool path_matched =
        std::find(resolution.signals.begin(), resolution.signals.end(), "path") != resolution.signals.end();
    if (run.nameless_offset_click && !path_matched)
        return drive_failure(DriveCode::NOT_FOUND, {{"considered", resolution.considered}, {"why", "path"}});
    return TargetRead{std::move(*resolution.element), std::move(*root)};
}

std::expected<Resolution, DriveFailure> resolve_evidence_once(StepRun& run, const Evidence& evidence) {
    auto root = read_target_tree(run, evidence);
    if (!root) return std::unexpected(std::move(root.error()));
    return resolve_by_evidence(*root, evidence);
}

}  // namespace helvo::agent
