#include "drive/channel.h"

#include <utility>

#include "backend/clipboard_lock.h"
#include "backend/no_desktop.h"
#include "backend/wiped_text.h"
#include "common/time_math.h"
#include "common/utf8.h"
#include "drive/where.h"
#include "worker_jobs.h"

namespace helvo::agent {

namespace {

using Failure = std::unexpected<DriveFailure>;

// STOPPED when the drive was stopped, the job cancelled or the user took over; looked at without waiting.
std::expected<void, DriveFailure> check_stop(StepRun& run) { return wait_or_stop(run, 0); }

DriveFailure mapped(StepRun& run, const AgentError& error) {
    return drive_code_from_agent_error(error.code, *run.backend, run.env.pid);
}

// Ends the action phase however the channel's copy work ends.
struct ActionPhase {
    StepRun& run;
    explicit ActionPhase(StepRun& r) : run(r) { phase_begin(run, StepPhase::action); }
    ~ActionPhase() { phase_end(run); }
    ActionPhase(const ActionPhase&) = delete;
    ActionPhase& operator=(const ActionPhase&) = delete;
};

bool popup_menu_window(const TopWindow& window) {
    return window.visible && (window.kind == WindowKind::menu || window.class_name == "#32768");
}

}  // namespace

std::expected<ClipboardLockHold, DriveFailure> acquire_clipboard_lock(StepRun& run) {
    const SteadyClock::time_point deadline = run.now() + std::chrono::milliseconds(clipboard_lock_wait_ms);
    for (;;) {
        ClipboardLockHold hold(clipboard_lock(), std::try_to_lock);
        if (hold.owns_lock()) return hold;
        if (run.now() >= deadline) return drive_failure(DriveCode::CLIPBOARD_BUSY);
        if (auto waited = wait_or_stop(run, clipboard_lock_retry_ms); !waited) return Failure(waited.error());
    }
}

std::expected<bool, DriveFailure> wait_clipboard_change(StepRun& run, uint32_t sequence, uint64_t timeout_ms) {
    const SteadyClock::time_point deadline = time_math::plus_ms(run.now(), timeout_ms);
    if (run.backend->clipboard_sequence() != sequence) return true;
    for (;;) {
        if (run.now() >= deadline) return false;
        if (auto waited = wait_or_stop(run, clipboard_poll_ms); !waited) return Failure(waited.error());
        if (run.backend->clipboard_sequence() != sequence) return true;
    }
}

std::expected<bool, DriveFailure> restore_outcome(StepRun& run, std::expected<bool, AgentError> restored) {
    if (!restored) return Failure(mapped(run, restored.error()));
    return *restored;
}

void settle_failed_clipboard(StepRun& run, uint32_t backup_sequence) {
    Backend& backend = *run.backend;
    const uint32_t now_sequence = backend.clipboard_sequence();
    if (now_sequence == backup_sequence) {
        backend.discard_clipboard_backup();
        return;
    }
    // Written back only while the target owns the clipboard; a failing restore changes nothing of the outcome.
    (void)backend.restore_clipboard(now_sequence, run.env.pid);
}

std::expected<bool, DriveFailure> wait_popup_menu(StepRun& run, bool open) {
    const SteadyClock::time_point deadline = run.now() + std::chrono::milliseconds(popup_menu_wait_ms);
    for (;;) {
        auto windows = check_session(run);
        if (!windows) return Failure(windows.error());
        bool menu_open = false;
        for (const TopWindow& window : *windows) menu_open = menu_open || popup_menu_window(window);
        if (menu_open == open) return true;
        if (run.now() >= deadline) return false;
        if (auto waited = wait_or_stop(run, popup_menu_poll_ms); !waited) return Failure(waited.error());
    }
}

StepOutcome read_value_of(StepRun& run, const ElementInfo& target) {
    if (auto stop = check_stop(run); !stop) return Failure(stop.error());
    ActionPhase phase(run);
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    int rung = rung_uia;
    std::string_view method = "uia.value";
    std::string value;
    auto pattern = backend.read_value_pattern(pid, target.ref);
    if (pattern) {
        if (*pattern) value = std::move(**pattern);
        drop_wiped_text(*pattern);
    } else if (pattern.error().code != ErrorCode::UnsupportedAction) {
        return Failure(mapped(run, pattern.error()));
    } else {
        auto text = backend.send_get_text(pid, target.ref);
        if (!text) {
            if (text.error().code == ErrorCode::UnsupportedAction)
                return drive_failure(DriveCode::NO_DATA, {{"why", "no-value-path"}});
            return Failure(mapped(run, text.error()));
        }
        value = std::move(*text);
        drop_wiped_text(*text);
        rung = rung_message;
        method = "message.gettext";
    }
    nlohmann::json data = {
        {"channel", "valueOf"},
        {"rung", rung},
        {"method", method},
        {"shape", {{"length", utf8::count_code_points(value)}}},
        {"data", {{"value", value}}},
    };
    drop_wiped_text(value);
    return data;
}

StepOutcome finish_clipboard_copy(StepRun& run, nlohmann::json data) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    auto read = backend.read_clipboard_text(pid);
    if (!read) return Failure(mapped(run, read.error()));
    if (!read->owner_is_target) {
        drop_wiped_text(read->text);
        return drive_failure(DriveCode::CLIPBOARD_CHANGED);
    }
    if (!read->text) return drive_failure(DriveCode::NO_DATA, {{"why", "no-text"}});
    auto restored = restore_outcome(run, backend.restore_clipboard(read->sequence, pid));
    if (!restored) {
        drop_wiped_text(read->text);
        return Failure(restored.error());
    }
    data["shape"] = table_shape_to_json(table_shape_of_text(*read->text));
    data["restored"] = *restored;
    data["data"] = {{"text", *read->text}};
    drop_wiped_text(read->text);
    return data;
}

std::expected<nlohmann::json, AgentError> read_channel_job(DriveEnv env, ChannelRequest request, Backend& backend) {
    if (!backend.process_alive(env.pid)) {
        return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_message));
    }
    const SteadyClock::time_point start = SteadyClock::now();
    StepRun run = new_step_run(backend, std::move(env));
    run.deadline = time_math::plus_ms(start, request.timeout_ms.value_or(default_channel_timeout_ms));
    StepOutcome outcome;
    switch (request.channel.kind()) {
        case ChannelKind::export_file:
            outcome = drive_failure(DriveCode::ACTION_FAILED, {{"why", "wrong-thread"}});
            break;
        default:
            // Finding the target takes the phases of the careful and fast steps, which come with that work.
            return std::unexpected(AgentError::make(ErrorCode::Backend, not_supported_yet_message));
    }
    if (!outcome && request.effective_mode() == DriveMode::fast) run.where = where_state_value(run);
    return step_report(outcome, run, start);
}

}  // namespace helvo::agent
