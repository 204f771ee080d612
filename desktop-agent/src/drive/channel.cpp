#include "drive/channel.h"

#include <utility>

#include "core/clipboard_lock.h"
#include "core/wiped_text.h"
#include "common/time_math.h"
#include "common/utf8.h"
#include "drive/boxes.h"
#include "drive/step_phases.h"
#include "drive/fast.h"
#include "drive/gate.h"
#include "drive/ladder.h"
#include "drive/screen_read.h"
#include "drive/step.h"
#include "drive/where.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

using Failure = std::unexpected<DriveFailure>;

// STOPPED when the drive was stopped, the job cancelled or the user took over; looked at without waiting.
std::expected<void, DriveFailure> check_stop(StepRun& run) {
    if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    return {};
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

std::expected<ElementInfo, DriveFailure> locate_careful(StepRun& run, const ChannelRequest& request,
                                                        const Evidence& target, const Action* action,
                                                        bool* where_done) {
    auto screen =
        in_phase(run, StepPhase::where, [&] { return read_screen_settled(run, request.policy.interruptions); });
    if (!screen) return Failure(std::move(screen.error()));
    if (where_done) *where_done = true;
    if (auto pre = check_precondition(request.state, *screen); !pre) return Failure(std::move(pre.error()));
    auto found = resolve_phase(run, target);
    if (!found) return Failure(std::move(found.error()));
    if (action) {
        if (auto gated = gate_phase(run, *action, *found); !gated) return Failure(std::move(gated.error()));
    }
    return std::move(found->element);
}

std::expected<ElementInfo, DriveFailure> locate_fast(StepRun& run, const ChannelRequest& request,
                                                     const Evidence& target, const Action* action) {
    auto layout = where_fast_phase(run, request.policy.interruptions);
    if (!layout) return Failure(std::move(layout.error()));
    if (auto at = check_at_precondition(request.at, *layout); !at) return Failure(std::move(at.error()));
    if (request.state) {
        auto screen =
            in_phase(run, StepPhase::where, [&] { return read_screen_settled(run, request.policy.interruptions); });
        if (!screen) return Failure(std::move(screen.error()));
        if (auto pre = check_precondition(request.state, *screen); !pre) return Failure(std::move(pre.error()));
    }
    auto found = action ? resolve_and_gate_fast(run, *action, target)
                        : in_phase(run, StepPhase::resolve, [&] { return resolve_fast(run, target); });
    if (!found) return Failure(std::move(found.error()));
    return std::move(found->element);
}

// Takes the clipboard lock and saves the user's clipboard; the backup's sequence.
std::expected<uint32_t, DriveFailure> save_user_clipboard(StepRun& run, ClipboardLockHold& hold) {
    auto lock = acquire_clipboard_lock(run);
    if (!lock) return Failure(std::move(lock.error()));
    hold = std::move(*lock);
    if (auto stop = check_stop(run); !stop) return Failure(stop.error());
    auto sequence = run.backend->backup_clipboard();
    if (!sequence) return Failure(agent_error_failure(run, sequence.error()));
    return *sequence;
}

// Opens the context menu on the target: a posted right click, or a real one when the backend cannot post it.
std::expected<void, DriveFailure> open_context_menu(StepRun& run, const ElementInfo& target,
                                                    const std::optional<OffsetPx>& offset_px) {
    auto posted = run.backend->post_click_at(run.env.pid, target.ref, ClickKind::right_click, offset_px);
    if (posted) return {};
    if (posted.error().code != ErrorCode::UnsupportedAction) return Failure(agent_error_failure(run, posted.error()));
    if (run.env.input_blocked_by) {
        return drive_failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", *run.env.input_blocked_by}});
    }
    return act_mouse(run, target.ref, ClickKind::right_click, offset_px);
}

struct ClickDone {
    int rung = 0;
    std::string_view method;
};

// The click first: a posted left click, or a real one when the backend cannot post it; then a short pause.
std::expected<ClickDone, DriveFailure> click_first(StepRun& run, const ElementInfo& target, const ClickFirst& click) {
    if (auto stop = check_stop(run); !stop) return Failure(stop.error());
    auto box = modal_box_open(run);
    if (!box) return Failure(std::move(box.error()));
    if (*box) return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "modal-before-action"}});
    ClickDone done{rung_message, "message.mouse"};
    auto posted = run.backend->post_click_at(run.env.pid, target.ref, ClickKind::click, click.offset_px);
    if (!posted) {
        const ErrorCode code = posted.error().code;
        if (code == ErrorCode::BadRequest) {
            return drive_failure(DriveCode::ACTION_FAILED, {{"code", "BAD_REQUEST"}, {"why", "offset-outside-target"}});
        }
        if (code != ErrorCode::UnsupportedAction) return Failure(agent_error_failure(run, posted.error()));
        if (run.env.input_blocked_by) {
            return drive_failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", *run.env.input_blocked_by}});
        }
        if (auto clicked = act_mouse(run, target.ref, ClickKind::click, click.offset_px); !clicked) {
            return Failure(std::move(clicked.error()));
        }
        done = ClickDone{rung_input, "input.mouse"};
    }
    if (auto paused = wait_or_stop(run, click_first_pause_ms); !paused) return Failure(paused.error());
    return done;
}

nlohmann::json manual_payload(const ChannelRequest& request, const ElementInfo& target) {
    return {
        {"instruction", request.instruction ? nlohmann::json(*request.instruction) : nlohmann::json(nullptr)},
        {"target",
         {{"className", target.class_name},
          {"controlType", target.control_type},
          {"name", target.name ? nlohmann::json(*target.name) : nlohmann::json(nullptr)}}},
        {"timeoutMs", request.manual_timeout_ms.value_or(default_manual_timeout_ms)},
        {"waitsFor", "clipboard"},
    };
}

struct Copied {
    int rung = 0;
    std::string_view method;
};

// The copy rungs in ladder order; the rung that copied, or the failure when none did.
std::expected<Copied, DriveFailure> copy_by_ladder(StepRun& run, const ChannelRequest& request,
                                                   const ElementInfo& target, bool clicked, uint32_t backup_sequence) {
    static const std::vector<uint8_t> careful_ladder = {rung_message, rung_input, rung_manual};
    static const std::vector<uint8_t> fast_ladder = {rung_message, rung_input};
    const std::vector<uint8_t>& ladder =
        request.ladder ? *request.ladder : (request.effective_mode() == DriveMode::fast ? fast_ladder : careful_ladder);
    // After a click first the grid already has the selection the click made.
    const std::vector<KeyStroke> keys = clicked ? std::vector<KeyStroke>{KeyStroke::named(KeyStroke::Kind::ctrl_c)}
                                                : std::vector<KeyStroke>{KeyStroke::named(KeyStroke::Kind::ctrl_a),
                                                                         KeyStroke::named(KeyStroke::Kind::ctrl_c)};
    bool input_refused = false;
    for (const uint8_t rung : ladder) {
        if (auto stop = check_stop(run); !stop) return Failure(stop.error());
        if (rung == rung_message) {
            if (!target.has_hwnd) continue;
            auto sent = run.backend->send_copy_message(run.env.pid, target.ref);
            if (!sent) {
                if (sent.error().code == ErrorCode::UnsupportedAction) continue;
                return Failure(agent_error_failure(run, sent.error()));
            }
            auto changed =
                wait_clipboard_change(run, backup_sequence, request.copy_wait_ms.value_or(default_copy_wait_ms));
            if (!changed) return Failure(std::move(changed.error()));
            if (*changed) return Copied{rung_message, "message.copy"};
        } else if (rung == rung_input) {
            if (run.env.input_blocked_by) {
                input_refused = true;
                continue;
            }
            if (auto typed = act_keys(run, target.ref, keys); !typed) return Failure(std::move(typed.error()));
            auto changed = wait_clipboard_change(run, backup_sequence, input_copy_wait_ms);
            if (!changed) return Failure(std::move(changed.error()));
            if (*changed) return Copied{rung_input, "input.keys"};
        } else if (rung == rung_manual) {
            emit_drive_event(run.env, "drive.manual", manual_payload(request, target));
            auto changed = wait_clipboard_change(run, backup_sequence,
                                                 request.manual_timeout_ms.value_or(default_manual_timeout_ms));
            if (!changed) return Failure(std::move(changed.error()));
            if (*changed) return Copied{rung_manual, "manual"};
            return drive_failure(DriveCode::MANUAL_TIMEOUT, {{"waitsFor", "clipboard"}});
        }
    }
    if (input_refused) {
        return drive_failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", *run.env.input_blocked_by}});
    }
    return drive_failure(DriveCode::ACTION_FAILED, {{"why", "no-rung"}});
}

// The copy of clipboardTable once the clipboard is saved.
StepOutcome copy_table(StepRun& run, const ChannelRequest& request, const ElementInfo& target,
                       const std::optional<ClickFirst>& click, uint32_t backup_sequence) {
    ActionPhase phase(run);
    std::optional<ClickDone> clicked;
    if (click) {
        auto done = click_first(run, target, *click);
        if (!done) return Failure(std::move(done.error()));
        clicked = *done;
    }
    auto copied = copy_by_ladder(run, request, target, clicked.has_value(), backup_sequence);
    if (!copied) return Failure(std::move(copied.error()));
    nlohmann::json data = {{"channel", "clipboardTable"}, {"rung", copied->rung}, {"method", copied->method}};
    if (clicked) data["click"] = {{"method", clicked->method}, {"rung", clicked->rung}};
    return finish_clipboard_copy(run, std::move(data));
}

StepOutcome run_channel(StepRun& run, const ChannelRequest& request, bool& where_done) {
    if (auto stop = check_stop(run); !stop) return Failure(stop.error());
    return std::visit(
        [&](const auto& channel) -> StepOutcome {
            using C = std::decay_t<decltype(channel)>;
            if constexpr (std::is_same_v<C, Channel::ValueOf>) {
                auto target = locate_channel_target(run, request, channel.target, nullptr, &where_done);
                if (!target) return Failure(std::move(target.error()));
                return read_value_of(run, *target);
            } else if constexpr (std::is_same_v<C, Channel::MenuCopy>) {
                auto target = locate_channel_target(run, request, channel.target, nullptr, &where_done);
                if (!target) return Failure(std::move(target.error()));
                if (target->name && is_forbidden_name(*target->name)) {
                    return drive_failure(DriveCode::FORBIDDEN_TARGET, {{"why", "forbidden-name"}});
                }
                ClipboardLockHold hold;
                auto backup = save_user_clipboard(run, hold);
                if (!backup) return Failure(std::move(backup.error()));
                StepOutcome outcome = read_menu_copy(run, channel.items, *target, channel.offset_px, *backup);
                if (!outcome) settle_failed_clipboard(run, *backup);
                return outcome;
            } else if constexpr (std::is_same_v<C, Channel::ClipboardTable>) {
                return read_clipboard_table(run, request, channel.target, channel.click, &where_done);
            } else {
                return drive_failure(DriveCode::ACTION_FAILED, {{"why", "wrong-thread"}});
            }
        },
        request.channel.value);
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
    if (!restored) return Failure(agent_error_failure(run, restored.error()));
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

std::expected<ElementInfo, DriveFailure> locate_channel_target(StepRun& run, const ChannelRequest& request,
                                                               const Evidence& target, const Action* action,
                                                               bool* where_done) {
    if (auto stop = check_stop(run); !stop) return Failure(stop.error());
    if (request.effective_mode() == DriveMode::fast) return locate_fast(run, request, target, action);
    return locate_careful(run, request, target, action, where_done);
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
        return Failure(agent_error_failure(run, pattern.error()));
    } else {
        auto text = backend.send_get_text(pid, target.ref);
        if (!text) {
            if (text.error().code == ErrorCode::UnsupportedAction)
                return drive_failure(DriveCode::NO_DATA, {{"why", "no-value-path"}});
            return Failure(agent_error_failure(run, text.error()));
        }
        value = std::move(*text);
        drop_wiped_text(*text);
        rung = rung_message;
        method = "message.gettext";
    }
    nlohmann::json data = {
        {"channel", "valueOf"},       {"rung", rung},
        {"method", method},           {"shape", {{"length", utf8::count_code_points(value)}}},
        {"data", {{"value", value}}},
    };
    drop_wiped_text(value);
    return data;
}

StepOutcome finish_clipboard_copy(StepRun& run, nlohmann::json data) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    auto read = backend.read_clipboard_text(pid);
    if (!read) return Failure(agent_error_failure(run, read.error()));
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

StepOutcome read_menu_copy(StepRun& run, const std::vector<std::string>& items, const ElementInfo& target,
                           const std::optional<OffsetPx>& offset_px, uint32_t backup_sequence) {
    ActionPhase phase(run);
    for (const std::string& name : items) {
        if (auto stop = check_stop(run); !stop) return Failure(stop.error());
        if (auto opened = open_context_menu(run, target, offset_px); !opened) return Failure(std::move(opened.error()));
        auto open = wait_popup_menu(run, true);
        if (!open) return Failure(std::move(open.error()));
        if (!*open) return drive_failure(DriveCode::NOT_ARRIVED, {{"why", "menu-not-opened"}});
        auto item = open_menu_item(run, name);
        if (!item) return Failure(std::move(item.error()));
        Action menu_item;
        menu_item.kind = ActionKind::menu_item;
        menu_item.name = name;
        if (auto gated = gate_phase(run, menu_item, *item); !gated) return Failure(std::move(gated.error()));
        if (auto stop = check_stop(run); !stop) return Failure(stop.error());
        auto invoked = run.backend->act_by_pattern(run.env.pid, item->element.ref, PatternAction::invoke());
        if (!invoked) {
            if (invoked.error().code == ErrorCode::UnsupportedAction) {
                return drive_failure(DriveCode::ACTION_FAILED, {{"why", "menu-item-not-invokable"}});
            }
            return Failure(agent_error_failure(run, invoked.error()));
        }
        auto closed = wait_popup_menu(run, false);
        if (!closed) return Failure(std::move(closed.error()));
        if (!*closed) return drive_failure(DriveCode::ACTION_FAILED, {{"why", "menu-not-closed"}});
    }
    auto changed = wait_clipboard_change(run, backup_sequence, menu_copy_wait_ms);
    if (!changed) return Failure(std::move(changed.error()));
    if (!*changed) return drive_failure(DriveCode::NO_DATA, {{"why", "clipboard-unchanged"}});
    return finish_clipboard_copy(run, {{"channel", "menuCopy"}, {"method", "context-menu"}});
}

StepOutcome read_clipboard_table(StepRun& run, const ChannelRequest& request, const Evidence& target,
                                 const std::optional<ClickFirst>& click, bool* where_done) {
    std::optional<Action> click_action;
    if (click) {
        click_action.emplace();
        click_action->kind = ActionKind::click;
        click_action->target = target;
        click_action->offset_px = click->offset_px;
        run.nameless_offset_click = is_nameless_offset_click(*click_action);
    }
    auto located = locate_channel_target(run, request, target, click_action ? &*click_action : nullptr, where_done);
    if (!located) return Failure(std::move(located.error()));
    ClipboardLockHold hold;
    auto backup = save_user_clipboard(run, hold);
    if (!backup) return Failure(std::move(backup.error()));
    StepOutcome outcome = copy_table(run, request, *located, click, *backup);
    if (!outcome) settle_failed_clipboard(run, *backup);
    return outcome;
}

std::expected<nlohmann::json, AgentError> read_channel_job(DriveEnv env, ChannelRequest request, Backend& backend) {
    if (!backend.process_alive(env.pid)) {
        return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_message));
    }
    const SteadyClock::time_point start = SteadyClock::now();
    StepRun run = new_step_run(backend, std::move(env));
    run.deadline = time_math::plus_ms(start, request.timeout_ms.value_or(default_channel_timeout_ms));
    bool where_done = false;
    const StepOutcome outcome = run_channel(run, request, where_done);
    // A failure reports where the target stood: read afresh in fast mode, and in careful mode once its where phase
    // has run (read here rather than in that phase, so a channel that succeeds pays nothing for it).
    if (!outcome && (request.effective_mode() == DriveMode::fast || where_done)) run.where = where_state_value(run);
    return step_report(outcome, run, start);
}

}  // namespace helvo::agent
