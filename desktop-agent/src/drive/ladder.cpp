#include "drive/ladder.h"

#include "common/unicode.h"
#include "common/utf8.h"
#include "drive/where.h"

namespace helvo::agent {

namespace {

constexpr uint64_t input_pause_ms = 60;
constexpr uint64_t focus_settle_ms = 150;

bool interrupted(const DriveEnv& env) { return env.stop_requested() || (env.user_input && env.user_input->load()); }

DriveFailure mapped(StepRun& run, const AgentError& error) {
    return drive_code_from_agent_error(error.code, *run.backend, run.env.pid);
}

// Switches the watcher off when the input is over, whichever way it ended.
class InputWatch {
public:
    explicit InputWatch(Backend& backend) : backend_(backend) {}
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;
    ~InputWatch() { (void)backend_.set_input_watch(false); }

private:
    Backend& backend_;
};

// Real input is out of the question once the drive stopped or while this job may not send any.
std::expected<void, DriveFailure> input_allowed(const StepRun& run) {
    if (interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    if (run.env.input_blocked_by) {
        return drive_failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", *run.env.input_blocked_by}});
    }
    return {};
}

std::expected<void, DriveFailure> start_watch(StepRun& run) {
    if (auto started = run.backend->set_input_watch(true); !started) {
        (void)run.backend->set_input_watch(false);
        return drive_failure(DriveCode::INPUT_NOT_ALLOWED,
                             {{"inputBlockedBy", "monitor"}, {"code", error_code_str(started.error().code)}});
    }
    return {};
}

std::expected<void, DriveFailure> user_kept_still(StepRun& run) {
    if (run.backend->user_input_seen()) return drive_failure(DriveCode::USER_INPUT);
    return {};
}

std::expected<void, DriveFailure> click_watched(StepRun& run, std::string_view ref, ClickKind kind,
                                                std::optional<OffsetPx> offset) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    if (interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    if (auto still = user_kept_still(run); !still) return still;
    const auto not_on_target = [&](bool foreground) {
        return drive_failure(DriveCode::FOCUS_NOT_ON_TARGET, {{"foregroundTarget", foreground},
                                                              {"why", "point-not-on-target"},
                                                              {"mouse", click_kind_name(kind)}});
    };
    auto foreground = backend.foreground_in_target(pid);
    if (!foreground) return std::unexpected(mapped(run, foreground.error()));
    if (!*foreground) return not_on_target(false);
    auto hits = backend.point_hits_target(pid, ref, offset);
    if (!hits) {
        if (hits.error().code == ErrorCode::BadRequest) {
            return drive_failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}});
        }
        return std::unexpected(mapped(run, hits.error()));
    }
    if (!*hits) return not_on_target(true);
    if (auto still = user_kept_still(run); !still) return still;
    if (auto sent = backend.send_mouse_click(pid, ref, kind, offset); !sent) {
        DriveFailure failure = mapped(run, sent.error());
        failure.detail["keySendError"] = true;
        return std::unexpected(std::move(failure));
    }
    if (auto waited = wait_or_stop(run, input_pause_ms); !waited) return waited;
    return user_kept_still(run);
}

std::expected<void, DriveFailure> keys_watched(StepRun& run, std::string_view ref, const std::vector<KeyStroke>& keys) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        if (auto still = user_kept_still(run); !still) return still;
        auto focus = backend.keyboard_focus_in_target(pid, ref);
        if (!focus) return std::unexpected(mapped(run, focus.error()));
        const auto on_target = [](const KeyboardFocus& f) { return f.foreground_in_target && f.focus_in_element; };
        if (i == 0 && !on_target(*focus)) {
            // Focus is given once: a target that loses it between keys is not chased, the keys stop.
            if (auto given = backend.set_focus(pid, ref); !given && given.error().code != ErrorCode::UnsupportedAction) {
                return std::unexpected(mapped(run, given.error()));
            }
            if (auto waited = wait_or_stop(run, focus_settle_ms); !waited) return waited;
            focus = backend.keyboard_focus_in_target(pid, ref);
            if (!focus) return std::unexpected(mapped(run, focus.error()));
        }
        if (!on_target(*focus)) {
            return drive_failure(DriveCode::FOCUS_NOT_ON_TARGET, {{"foregroundTarget", focus->foreground_in_target},
                                                                  {"focusInside", focus->focus_in_element},
                                                                  {"sentKeys", i}});
        }
        if (auto still = user_kept_still(run); !still) return still;
        if (auto sent = backend.send_key(keys[i]); !sent) {
            DriveFailure failure = mapped(run, sent.error());
            failure.detail["keySendError"] = true;
            failure.detail["sentKeys"] = i;
            return std::unexpected(std::move(failure));
        }
        if (auto waited = wait_or_stop(run, input_pause_ms); !waited) return waited;
    }
    return user_kept_still(run);
}

}  // namespace

bool is_typable_text(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Step step = utf8::next(text, pos);
        pos += step.length;
        const char32_t c = step.code_point;
        if (c == U',' || c == U'-' || c == U'.' || c == U'/' || c == U' ' || c == U':') continue;
        if (c == utf8::replacement_char || !unicode::is_alphanumeric(c)) return false;
    }
    return true;
}

std::expected<void, DriveFailure> act_mouse(StepRun& run, std::string_view ref, ClickKind kind,
                                            std::optional<OffsetPx> offset) {
    if (auto allowed = input_allowed(run); !allowed) return allowed;
    if (auto started = start_watch(run); !started) return started;
    InputWatch watch(*run.backend);
    return click_watched(run, ref, kind, offset);
}

std::expected<void, DriveFailure> act_keys(StepRun& run, std::string_view ref, const std::vector<KeyStroke>& keys) {
    if (auto allowed = input_allowed(run); !allowed) return allowed;
    if (auto started = start_watch(run); !started) return started;
    InputWatch watch(*run.backend);
    return keys_watched(run, ref, keys);
}

}  // namespace helvo::agent
