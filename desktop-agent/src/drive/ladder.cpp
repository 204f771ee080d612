#include "drive/ladder.h"

#include <functional>

#include "common/json.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "drive/boxes.h"
#include "drive/postcondition.h"
#include "drive/screen_read.h"
#include "drive/target.h"
#include "drive/validate.h"
#include "drive/where.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

constexpr uint64_t input_pause_ms = 60;
constexpr uint64_t focus_settle_ms = 150;
const std::vector<uint8_t> careful_ladder = {rung_uia, rung_message, rung_input, rung_manual};
const std::vector<uint8_t> fast_ladder = {rung_uia, rung_message, rung_input};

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
    if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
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
    if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    if (auto still = user_kept_still(run); !still) return still;
    const auto not_on_target = [&](bool foreground) {
        return drive_failure(
            DriveCode::FOCUS_NOT_ON_TARGET,
            {{"foregroundTarget", foreground}, {"why", "point-not-on-target"}, {"mouse", click_kind_name(kind)}});
    };
    auto foreground = backend.foreground_in_target(pid);
    if (!foreground) return std::unexpected(agent_error_failure(run, foreground.error()));
    if (!*foreground) return not_on_target(false);
    auto hits = backend.point_hits_target(pid, ref, offset);
    if (!hits) {
        if (hits.error().code == ErrorCode::BadRequest) {
            return drive_failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}});
        }
        return std::unexpected(agent_error_failure(run, hits.error()));
    }
    if (!*hits) return not_on_target(true);
    if (auto still = user_kept_still(run); !still) return still;
    if (auto sent = backend.send_mouse_click(pid, ref, kind, offset); !sent) {
        DriveFailure failure = agent_error_failure(run, sent.error());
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
        if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        if (auto still = user_kept_still(run); !still) return still;
        auto focus = backend.keyboard_focus_in_target(pid, ref);
        if (!focus) return std::unexpected(agent_error_failure(run, focus.error()));
        const auto on_target = [](const KeyboardFocus& f) { return f.foreground_in_target && f.focus_in_element; };
        if (i == 0 && !on_target(*focus)) {
            // Focus is given once: a target that loses it between keys is not chased, the keys stop.
            if (auto given = backend.set_focus(pid, ref);
                !given && given.error().code != ErrorCode::UnsupportedAction) {
                return std::unexpected(agent_error_failure(run, given.error()));
            }
            if (auto waited = wait_or_stop(run, focus_settle_ms); !waited) return waited;
            focus = backend.keyboard_focus_in_target(pid, ref);
            if (!focus) return std::unexpected(agent_error_failure(run, focus.error()));
        }
        if (!on_target(*focus)) {
            return drive_failure(DriveCode::FOCUS_NOT_ON_TARGET, {{"foregroundTarget", focus->foreground_in_target},
                                                                  {"focusInside", focus->focus_in_element},
                                                                  {"sentKeys", i}});
        }
        if (auto still = user_kept_still(run); !still) return still;
        if (auto sent = backend.send_key(keys[i]); !sent) {
            DriveFailure failure = agent_error_failure(run, sent.error());
            failure.detail["keySendError"] = true;
            failure.detail["sentKeys"] = i;
            return std::unexpected(std::move(failure));
        }
        if (auto waited = wait_or_stop(run, input_pause_ms); !waited) return waited;
    }
    return user_kept_still(run);
}

// ---- the ladder ----

// One call of rung 1 or 2. Every such call may have acted before it reported its error.
struct BackendCall {
    std::string_view method;
    std::function<std::expected<void, AgentError>()> call;
};

// Real input of rung 3: a click, or keystrokes.
struct InputCall {
    std::optional<ClickKind> mouse;  // none: keys
    std::optional<OffsetPx> offset;
    std::vector<KeyStroke> keys;
};

std::optional<BackendCall> backend_call(StepRun& run, const Action& action, uint8_t rung, std::string_view ref) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    const auto pattern = [&backend, pid, ref](PatternAction act) -> std::optional<BackendCall> {
        return BackendCall{"uia", [&backend, pid, ref, act] { return backend.act_by_pattern(pid, ref, act); }};
    };
    const auto click = [&backend, pid, ref]() -> std::optional<BackendCall> {
        return BackendCall{"message.click", [&backend, pid, ref] { return backend.post_click(pid, ref); }};
    };
    const auto click_at = [&backend, pid, ref](ClickKind kind,
                                               std::optional<OffsetPx> offset) -> std::optional<BackendCall> {
        return BackendCall{"message.mouse", [&backend, pid, ref, kind, offset] {
                               return backend.post_click_at(pid, ref, kind, offset);
                           }};
    };
    if (rung == rung_uia) {
        switch (action.kind) {
            case ActionKind::invoke:
            case ActionKind::menu_item: return pattern(PatternAction::invoke());
            case ActionKind::set_value: return pattern(PatternAction::set_value(action.value));
            case ActionKind::select: return pattern(PatternAction::select());
            case ActionKind::expand: return pattern(PatternAction::expand());
            case ActionKind::collapse: return pattern(PatternAction::collapse());
            default: return std::nullopt;
        }
    }
    switch (action.kind) {
        case ActionKind::invoke:
        case ActionKind::select: return click();
        case ActionKind::set_value:
            return BackendCall{"message.settext",
                               [&backend, pid, ref, &action] { return backend.post_set_text(pid, ref, action.value); }};
        case ActionKind::click: return action.offset_px ? click_at(ClickKind::click, action.offset_px) : click();
        case ActionKind::double_click: return click_at(ClickKind::double_click, action.offset_px);
        case ActionKind::right_click: return click_at(ClickKind::right_click, action.offset_px);
        default: return std::nullopt;
    }
}

std::optional<InputCall> input_call(const Action& action) {
    switch (action.kind) {
        case ActionKind::set_value: {
            if (!is_typable_text(action.value)) return std::nullopt;
            InputCall typed;
            typed.keys.push_back(KeyStroke::named(KeyStroke::Kind::ctrl_a));
            for (char32_t c : utf8::to_code_points(action.value)) typed.keys.push_back(KeyStroke::of_char(c));
            return typed;
        }
        case ActionKind::keys: {
            InputCall pressed;
            for (const std::string& name : action.keys) {
                auto key = parse_key_name(name);
                if (!key) return std::nullopt;
                pressed.keys.push_back(*key);
            }
            return pressed;
        }
        case ActionKind::click:
            if (!action.offset_px) return std::nullopt;
            return InputCall{ClickKind::click, action.offset_px, {}};
        case ActionKind::double_click: return InputCall{ClickKind::double_click, action.offset_px, {}};
        case ActionKind::right_click: return InputCall{ClickKind::right_click, action.offset_px, {}};
        case ActionKind::menu_item: return InputCall{ClickKind::click, std::nullopt, {}};
        default: return std::nullopt;
    }
}

void record(StepRun& run, uint8_t rung, std::string_view result, std::string_view method = {},
            std::optional<nlohmann::json> code = std::nullopt) {
    nlohmann::json attempt = {{"rung", rung}, {"result", result}};
    if (!method.empty()) attempt["method"] = method;
    if (code) attempt["code"] = std::move(*code);
    run.attempts.push_back(std::move(attempt));
}

LadderResult acted(StepRun& run, uint8_t rung, std::string_view method) {
    record(run, rung, "OK", method);
    return LadderSuccess{rung, method};
}

// What a rung ended with: the ladder's result, or none to go on with the next rung.
using RungOutcome = std::optional<LadderResult>;

// Before each call of a rung: the drive still runs, and no box has come up in front of the target (a box is no
// concern of the manual rung, whose person at the desk sees it).
std::optional<LadderResult> blocked_before_call(StepRun& run, const StepRequest& request, uint8_t rung) {
    if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    if (request.action.kind == ActionKind::none || rung == rung_manual) return std::nullopt;
    auto box = modal_box_open(run);
    if (!box) return std::unexpected(box.error());
    if (!*box) return std::nullopt;
    record(run, rung, "BLOCKED_BY_DIALOG");
    return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "modal-before-action"}});
}

RungOutcome backend_rung(StepRun& run, const StepRequest& request, const ElementInfo& target, const ScreenView* before,
                         uint8_t rung) {
    auto call = backend_call(run, request.action, rung, target.ref);
    if (!call) {
        record(run, rung, "NOT_APPLICABLE");
        return std::nullopt;
    }
    std::expected<void, AgentError> done = call->call();
    // A disabled element may be enabled in a moment: the same call again, 200 ms apart, within the step deadline.
    for (uint32_t retries = 0; !done && done.error().code == ErrorCode::ElementDisabled && retries < disabled_retries &&
                               run.now() < run.deadline;
         ++retries) {
        if (auto waited = wait_or_stop(run, disabled_retry_ms); !waited) return std::unexpected(waited.error());
        if (auto blocked = blocked_before_call(run, request, rung)) return blocked;
        done = call->call();
    }
    if (done) return acted(run, rung, call->method);
    const ErrorCode code = done.error().code;
    const std::string_view wire = error_code_str(code);
    if (code == ErrorCode::UnsupportedAction) {
        record(run, rung, wire);
        return std::nullopt;
    }
    if (code == ErrorCode::BadRequest) {
        record(run, rung, wire);
        return drive_failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}});
    }
    if (action_effect_seen(run, request, target.ref, before)) {
        log_info(drive_log_target, "sürücü: eylem çağrısı hata verdi ({}) ama etkisi görüldü, yapılmış sayılıyor",
                 wire);
        record(run, rung, "OK_AFTER_ERROR", call->method, nlohmann::json(wire));
        return LadderSuccess{rung, call->method};
    }
    record(run, rung, wire);
    return std::unexpected(drive_code_from_agent_error(code, *run.backend, run.env.pid));
}

RungOutcome input_rung(StepRun& run, const StepRequest& request, const ElementInfo& target, const ScreenView* before,
                       bool& input_refused) {
    auto input = input_call(request.action);
    if (!input) {
        record(run, rung_input, "NOT_APPLICABLE");
        return std::nullopt;
    }
    if (run.env.input_blocked_by) {
        record(run, rung_input, "INPUT_NOT_ALLOWED");
        input_refused = true;
        return std::nullopt;
    }
    if (input->mouse) {
        if (auto clicked = act_mouse(run, target.ref, *input->mouse, input->offset); !clicked) {
            return std::unexpected(clicked.error());
        }
        return acted(run, rung_input, "input.mouse");
    }
    auto typed = act_keys(run, target.ref, input->keys);
    if (typed) return acted(run, rung_input, "input.keys");
    const DriveFailure& failure = typed.error();
    const bool send_failed = failure.code == DriveCode::ACTION_FAILED && failure.detail.value("keySendError", false);
    if (send_failed && action_effect_seen(run, request, target.ref, before)) {
        log_info(drive_log_target, "sürücü: tuş çağrısı hata verdi ama eylemin etkisi görüldü, yapılmış sayılıyor");
        record(run, rung_input, "OK_AFTER_ERROR", "input.keys", failure.detail.value("code", nlohmann::json(nullptr)));
        return LadderSuccess{rung_input, "input.keys"};
    }
    return std::unexpected(failure);
}

RungOutcome manual_rung(StepRun& run, const StepRequest& request, const ElementInfo& target, const ScreenView* before) {
    if (!expect_names_screen(request.expect)) {
        record(run, rung_manual, "NOT_APPLICABLE");
        return std::nullopt;
    }
    if (!before) return drive_failure(DriveCode::ACTION_FAILED, {{"why", "manual-needs-careful"}});
    const uint64_t timeout_ms = request.manual_timeout_ms.value_or(default_manual_timeout_ms);
    emit_drive_event(run.env, "drive.manual",
                     {{"instruction", helvo::json::text_or_null(request.instruction)},
                      {"target",
                       {{"className", target.class_name},
                        {"controlType", target.control_type},
                        {"name", helvo::json::text_or_null(target.name)}}},
                      {"timeoutMs", timeout_ms}});
    const SteadyClock::time_point deadline = run.now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
        auto screen = read_screen(run);
        if (!screen) return std::unexpected(screen.error());
        auto holds = expect_holds(run, request.expect, *screen, *before);
        if (!holds) return std::unexpected(holds.error());
        if (*holds) return acted(run, rung_manual, "manual");
        if (run.now() >= deadline)
            return drive_failure(DriveCode::MANUAL_TIMEOUT, {{"screen", screen_digest(*screen)}});
        if (auto waited = wait_or_stop(run, manual_poll_ms); !waited) return std::unexpected(waited.error());
    }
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

namespace helvo::agent {

LadderResult run_ladder(StepRun& run, const StepRequest& request, const ElementInfo& target, const ScreenView* before) {
    const std::vector<uint8_t>& ladder =
        request.ladder ? *request.ladder : (request.effective_mode() == DriveMode::fast ? fast_ladder : careful_ladder);
    bool input_refused = false;
    for (const uint8_t rung : ladder) {
        if (auto blocked = blocked_before_call(run, request, rung)) return std::move(*blocked);
        RungOutcome outcome;
        if (rung == rung_uia || rung == rung_message) {
            outcome = backend_rung(run, request, target, before, rung);
        } else if (rung == rung_input) {
            outcome = input_rung(run, request, target, before, input_refused);
        } else if (rung == rung_manual) {
            outcome = manual_rung(run, request, target, before);
        } else {
            record(run, rung, "NOT_APPLICABLE");
        }
        if (outcome) return std::move(*outcome);
    }
    if (input_refused) {
        const auto& reason = run.env.input_blocked_by;
        return drive_failure(DriveCode::INPUT_NOT_ALLOWED,
                             {{"inputBlockedBy", reason ? nlohmann::json(*reason) : nlohmann::json(nullptr)}});
    }
    return drive_failure(DriveCode::ACTION_FAILED, {{"why", "no-rung"}});
}

bool action_effect_seen(StepRun& run, const StepRequest& request, std::string_view ref, const ScreenView* before) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    if (!backend.process_alive(pid)) return false;
    if (!before) {
        if (auto box = modal_box_open(run); box && *box) return true;
        auto element = backend.element_with_path(pid, ref);
        if (!element) return element.error().code == ErrorCode::ElementGone;
        return !element->top_window_visible;
    }
    if (before->interruptions.empty()) {
        if (auto box = modal_box_open(run); box && *box) return true;
    }
    auto screen = read_screen(run);
    if (!screen) return false;
    if (screen_state_key(*screen) != screen_state_key(*before) ||
        screen_sub_state_key(*screen) != screen_sub_state_key(*before)) {
        return true;
    }
    if (expect_names_screen(request.expect)) {
        if (auto holds = expect_holds(run, request.expect, *screen, *before); holds && *holds) return true;
    }
    if (request.action.has_target()) {
        auto resolution = resolve_evidence_once(run, request.action.target);
        if (resolution && resolution->status == ResolutionStatus::not_found) return true;
    }
    return false;
}

}  // namespace helvo::agent
