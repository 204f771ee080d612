#include "drive/postcondition.h"

#include <map>

#include "common/json.h"
#include "drive/screen_read.h"
#include "drive/target.h"
#include "drive/where.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

std::expected<bool, DriveFailure> resolves_to(StepRun& run, const Evidence& evidence, ResolutionStatus wanted) {
    auto resolution = resolve_evidence_once(run, evidence);
    if (!resolution) return std::unexpected(std::move(resolution.error()));
    return resolution->status == wanted;
}

// The "changed" test: a screen without a state key before counts as changed by any key after; otherwise only a
// different state key or sub-state key does.
bool screen_changed(const ScreenView& before, const ScreenView& after) {
    const auto key_before = screen_state_key(before);
    if (!key_before) return screen_state_key(after).has_value() || screen_sub_state_key(after).has_value();
    return key_before != screen_state_key(after) || screen_sub_state_key(before) != screen_sub_state_key(after);
}

std::map<std::string, uint64_t> visible_by_class(const std::vector<TopWindow>& windows) {
    std::map<std::string, uint64_t> counts;
    for (const TopWindow& window : windows) {
        if (window.visible) ++counts[window.class_name];
    }
    return counts;
}

uint64_t count_of(const std::map<std::string, uint64_t>& counts, const std::string& class_name) {
    const auto found = counts.find(class_name);
    return found == counts.end() ? 0 : found->second;
}

// After screens that could not be read: does the target show that the action took effect? An element that is
// gone or whose top-level window is hidden does. An unknown reference proves nothing: a rebuilt backend forgets
// every reference, also after an action that failed.
std::expected<bool, DriveFailure> action_left_a_trace(StepRun& run, const StepRequest& request,
                                                      const ActionCapture& captured) {
    if (captured.element) {
        auto element = run.backend->element_with_path(run.env.pid, captured.element->ref);
        if (!element && element.error().code == ErrorCode::ElementGone) return true;
        if (element && !element->top_window_visible) return true;
    }
    const Expect& expect = request.expect;
    if (!captured.windows || (expect.changed != true && !expect.window)) return false;
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    const auto before = visible_by_class(*captured.windows);
    const auto now = visible_by_class(*windows);
    if (!expect.window) {
        for (const auto& [class_name, count] : now) {
            if (count > count_of(before, class_name)) return true;
        }
        return false;
    }
    const WindowExpect& window = *expect.window;
    const bool opened =
        window.opened ? count_of(now, *window.opened) > count_of(before, *window.opened) : window.closed.has_value();
    const bool closed = !window.closed || (count_of(now, *window.closed) == 0 && count_of(before, *window.closed) > 0);
    return opened && closed;
}

std::expected<ScreenView, DriveFailure> after_unreadable_screens(StepRun& run, const StepRequest& request,
                                                                 const ActionCapture& captured, DriveFailure last) {
    auto took_effect = action_left_a_trace(run, request, captured);
    if (!took_effect) return std::unexpected(std::move(took_effect.error()));
    if (!*took_effect) return std::unexpected(std::move(last));
    run.attempts.push_back(
        {{"postcondition", "OK_AFTER_ERROR"}, {"code", last.detail.value("code", nlohmann::json(nullptr))}});
    log_info(drive_log_target, "sürücü: ekran okunamadı ama hedef formda iz var, adım yapılmış sayılıyor");
    ScreenView empty;
    empty.truncated = true;
    return empty;
}

DriveCode missed_expectation_code(const Expect& expect, const ScreenView& before, const ScreenView& last) {
    if (expect.state_key && screen_state_key(last) != screen_state_key(before)) return DriveCode::UNEXPECTED_STATE;
    return DriveCode::TIMEOUT;
}

}  // namespace

std::optional<std::string> screen_state_key(const ScreenView& view) {
    if (!view.state) return std::nullopt;
    return view.state->state_key;
}

std::optional<std::string> screen_sub_state_key(const ScreenView& view) {
    if (!view.state) return std::nullopt;
    return view.sub_state_key;
}

bool state_match_holds(const StateMatch& match, const std::optional<std::string>& state_key) {
    return match.matches(state_key);
}

nlohmann::json screen_digest(const ScreenView& view) {
    nlohmann::json interruptions = nlohmann::json::array();
    for (const WindowView& box : view.interruptions) {
        interruptions.push_back({{"className", box.class_name}, {"kind", box.kind}, {"buttons", box.buttons}});
    }
    nlohmann::json digest = {{"interruptions", std::move(interruptions)}};
    if (view.state) {
        digest["stateKey"] = view.state->state_key;
        digest["subStateKey"] = helvo::json::text_or_null(view.sub_state_key);
        digest["window"] = view.state->window;
        digest["mdiChild"] = helvo::json::text_or_null(view.state->mdi_child);
    } else {
        for (const char* key : {"stateKey", "subStateKey", "window", "mdiChild"}) digest[key] = nullptr;
    }
    return digest;
}

bool expect_names_screen(const Expect& expect) {
    return expect.state_key || expect.sub_state_key || expect.present || expect.absent || expect.changed == true;
}

std::expected<bool, DriveFailure> expect_holds(StepRun& run, const Expect& expect, const ScreenView& after,
                                               const ScreenView& before) {
    if (!after.interruptions.empty()) return false;
    if (expect.state_key && !state_match_holds(*expect.state_key, screen_state_key(after))) return false;
    if (expect.sub_state_key && screen_sub_state_key(after) != expect.sub_state_key) return false;
    if (expect.changed == true && !screen_changed(before, after)) return false;
    if (expect.present) {
        auto found = resolves_to(run, *expect.present, ResolutionStatus::found);
        if (!found || !*found) return found;
    }
    if (expect.absent) {
        auto gone = resolves_to(run, *expect.absent, ResolutionStatus::not_found);
        if (!gone || !*gone) return gone;
    }
    return true;
}

std::expected<ScreenView, DriveFailure> check_postcondition(StepRun& run, const StepRequest& request,
                                                            const ScreenView& before, const ActionCapture& captured) {
    const uint64_t settle_ms = request.settle_ms.value_or(default_settle_ms);
    const std::vector<InterruptionRule>& rules = request.policy.interruptions;
    int failed_reads = 0;
    for (;;) {
        auto screen = read_screen_settled(run, rules);
        if (!screen) {
            DriveFailure& failure = screen.error();
            const bool unreadable = failure.code == DriveCode::ACTION_FAILED && failure.detail.contains("code");
            if (!unreadable || !captured.windows) return std::unexpected(std::move(failure));
            ++failed_reads;
            if (failed_reads >= unreadable_screen_reads || run.now() >= run.deadline) {
                return after_unreadable_screens(run, request, captured, std::move(failure));
            }
            log_info(drive_log_target, "sürücü: eylemden sonra ekran okunamadı ({}. deneme), yeniden okunuyor",
                     failed_reads);
            if (auto waited = wait_or_stop(run, postcondition_poll_ms); !waited) return std::unexpected(waited.error());
            continue;
        }
        auto holds = expect_holds(run, request.expect, *screen, before);
        if (!holds) return std::unexpected(std::move(holds.error()));
        if (*holds) {
            if (settle_ms == 0) return std::move(*screen);
            if (auto waited = wait_or_stop(run, settle_ms); !waited) return std::unexpected(waited.error());
            return read_screen_settled(run, rules);
        }
        if (run.now() >= run.deadline) {
            return drive_failure(missed_expectation_code(request.expect, before, *screen),
                                 {{"why", "postcondition"}, {"screen", screen_digest(*screen)}});
        }
        if (auto waited = wait_or_stop(run, postcondition_poll_ms); !waited) return std::unexpected(waited.error());
    }
}

}  // namespace helvo::agent
