#include "drive/screen_read.h"

#include "drive/boxes.h"
#include "drive/where.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

std::expected<void, DriveFailure> boxes_phase(StepRun& run, const std::vector<InterruptionRule>& rules) {
    phase_begin(run, StepPhase::boxes);
    auto handled = handle_boxes(run, rules);
    phase_end(run);
    return handled;
}

bool is_backend_read_error(const DriveFailure& failure) {
    return failure.code == DriveCode::ACTION_FAILED && failure.detail.is_object() && failure.detail.contains("code");
}

}  // namespace

std::expected<ScreenView, DriveFailure> read_screen(StepRun& run) {
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    Backend& backend = *run.backend;
    const CompiledProfile& profile = run.env.target;
    auto view = build_screen_view(backend, run.env.pid, profile, box_read_limits(profile));
    if (!view) return std::unexpected(drive_code_from_agent_error(view.error().code, backend, run.env.pid));
    return std::move(*view);
}

std::expected<ScreenView, DriveFailure> read_screen_settled(StepRun& run, const std::vector<InterruptionRule>& rules) {
    for (int handled = 0;; ++handled) {
        if (handled >= settled_box_passes) return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "repeating"}});
        if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        auto windows = check_session(run);
        if (!windows) return std::unexpected(std::move(windows.error()));
        if (front_box(*windows, run.env.target)) {
            if (auto boxes = boxes_phase(run, rules); !boxes) return std::unexpected(std::move(boxes.error()));
            continue;
        }
        auto view = read_screen(run);
        for (int attempt = 1; !view && is_backend_read_error(view.error()) && attempt < screen_read_attempts;
             ++attempt) {
            log_info(drive_log_target, "sürücü: ekran okunamadı ({}. deneme), yeniden okunuyor", attempt);
            if (auto waited = wait_or_stop(run, screen_read_retry_ms); !waited)
                return std::unexpected(std::move(waited.error()));
            view = read_screen(run);
        }
        if (!view) return std::unexpected(std::move(view.error()));
        if (view->interruptions.empty()) return std::move(*view);
        if (auto boxes = boxes_phase(run, rules); !boxes) return std::unexpected(std::move(boxes.error()));
    }
}

std::expected<BoxSettle, DriveFailure> settle_box_before_action(StepRun& run,
                                                                const std::vector<InterruptionRule>& rules) {
    auto open = modal_box_open(run);
    if (!open) return std::unexpected(std::move(open.error()));
    if (!*open) return BoxSettle::no_box;
    log_info(drive_log_target, "sürücü: eylemden hemen önce kutu açık, önce politika");
    auto view = read_screen_settled(run, rules);
    if (!view) return std::unexpected(std::move(view.error()));
    return BoxSettle::settled;
}

}  // namespace helvo::agent
