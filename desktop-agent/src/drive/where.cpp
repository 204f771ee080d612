#include "drive/where.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "common/json.h"
#include "core/logging.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace helvo::agent {

namespace {

constexpr uint64_t session_poll_ms = 100;

bool visible_class(const std::vector<TopWindow>& windows, std::string_view class_name) {
    return std::any_of(windows.begin(), windows.end(),
                       [&](const TopWindow& w) { return w.visible && w.class_name == class_name; });
}

bool flags_up(const DriveEnv& env) { return env.stop_requested() || (env.user_input && env.user_input->load()); }

// The step clock of tests: its sleep advances it, in slices of at most 20 ms.
template <class Now, class Sleep>
std::expected<void, DriveFailure> wait_with(const DriveEnv& env, uint64_t ms, Now&& now, Sleep&& sleep) {
    const auto stop = [&] { return flags_up(env); };
    if (env.drive && env.drive->stopped.load()) return drive_failure(DriveCode::STOPPED);
    const SteadyClock::time_point end = now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stop()) return drive_failure(DriveCode::STOPPED);
        const SteadyClock::time_point at = now();
        if (at >= end) return {};
        sleep(std::min<SteadyClock::duration>(end - at, wait_slice));
    }
}

// A wait on the real clock: woken by the flags (their raisers wake the drive), else ended by its end.
std::expected<void, DriveFailure> wait_woken(const DriveEnv& env, uint64_t ms) {
    if (env.drive && env.drive->stopped.load()) return drive_failure(DriveCode::STOPPED);
    const SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (flags_up(env)) return drive_failure(DriveCode::STOPPED);
        if (SteadyClock::now() >= end) return {};
        pause_until(env, end, nullptr);
    }
}

// UNSUPPORTED_ACTION means the backend cannot answer the question; the where state then leaves the answer out.
template <class T>
std::expected<std::optional<T>, AgentError> tolerate_unsupported(std::expected<T, AgentError> result) {
    if (result) return std::optional<T>(std::move(*result));
    if (result.error().code == ErrorCode::UnsupportedAction) return std::optional<T>();
    return std::unexpected(std::move(result.error()));
}

}  // namespace

DriveFailure drive_code_from_agent_error(ErrorCode code, Backend& backend, uint32_t pid) {
    DriveCode drive_code = DriveCode::ACTION_FAILED;
    switch (code) {
        case ErrorCode::TargetGone: drive_code = DriveCode::TARGET_GONE; break;
        case ErrorCode::UnknownRef:
        case ErrorCode::ElementGone: drive_code = DriveCode::UNEXPECTED_STATE; break;
        case ErrorCode::Timeout: drive_code = DriveCode::TIMEOUT; break;
        case ErrorCode::ClipboardBusy: drive_code = DriveCode::CLIPBOARD_BUSY; break;
        default: drive_code = backend.process_alive(pid) ? DriveCode::ACTION_FAILED : DriveCode::TARGET_GONE; break;
    }
    return DriveFailure{drive_code, {{"code", error_code_str(code)}}};
}

void pause_until(const DriveEnv& env, SteadyClock::time_point until, const std::function<bool()>& also) {
    const auto woken = [&] { return flags_up(env) || (also && also()); };
    if (env.drive) {
        env.drive->wait_until(until, woken);
        return;
    }
    // No drive state to be woken through (pieces run alone): look again every slice.
    const SteadyClock::time_point now = SteadyClock::now();
    if (now < until && !woken()) std::this_thread::sleep_for(std::min<SteadyClock::duration>(until - now, wait_slice));
}

std::expected<void, DriveFailure> wait_or_stop(const DriveEnv& env, uint64_t ms) { return wait_woken(env, ms); }

std::expected<void, DriveFailure> wait_or_stop(StepRun& run, uint64_t ms) {
    if (!run.sleep) return wait_woken(run.env, ms);
    return wait_with(run.env, ms, run.now, run.sleep);
}

std::expected<std::vector<TopWindow>, DriveFailure> check_session(StepRun& run) {
    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    const AppProfile& profile = run.env.target.profile;
    std::optional<SteadyClock::time_point> grace_end;
    for (;;) {
        if (!backend.process_alive(pid)) return drive_failure(DriveCode::TARGET_GONE);
        auto windows = backend.process_windows(pid);
        if (!windows) return std::unexpected(drive_code_from_agent_error(windows.error().code, backend, pid));
        for (const std::string& login : profile.login_window_classes) {
            if (visible_class(*windows, login))
                return drive_failure(DriveCode::SESSION_LOST, {{"why", "login-window"}});
        }
        if (!profile.main_window_class || visible_class(*windows, *profile.main_window_class)) {
            if (grace_end)
                log_info(drive_log_target, "sürücü: ana pencere bir an görünmezdi, geri geldi (oturum düşmedi)");
            return std::move(*windows);
        }
        // The main window may be missing only for a moment (a form being rebuilt): give it at least one second and
        // at most two, or until the step's deadline when that comes between.
        const SteadyClock::time_point now = run.now();
        if (!grace_end) {
            using std::chrono::seconds;
            grace_end = std::max(now + seconds(1), std::min(now + seconds(2), run.deadline));
        }
        if (now >= *grace_end) return drive_failure(DriveCode::SESSION_LOST, {{"why", "main-window-missing"}});
        if (auto waited = wait_or_stop(run, session_poll_ms); !waited) return std::unexpected(waited.error());
    }
}

bool window_relevant(std::string_view class_name, const CompiledProfile& profile) {
    return is_class_allowed(profile, class_name);
}

std::vector<RelevantWindow> relevant_windows(const std::vector<TopWindow>& windows, const CompiledProfile& profile) {
    std::vector<RelevantWindow> relevant;
    for (uint64_t i = 0; i < windows.size(); ++i) {
        const TopWindow& window = windows[i];
        if (!window.visible || window.kind == WindowKind::menu || window.kind == WindowKind::tool) continue;
        if (!window_relevant(window.class_name, profile)) continue;
        relevant.push_back(RelevantWindow{i, window});
    }
    return relevant;
}

std::optional<int64_t> largest_window_area(const std::vector<RelevantWindow>& windows) {
    std::optional<int64_t> largest;
    for (const RelevantWindow& relevant : windows) {
        const auto& bounds = relevant.window.bounds;
        if (!bounds || bounds->width <= 0 || bounds->height <= 0) continue;
        const int64_t area = int64_t{bounds->width} * int64_t{bounds->height};
        largest = std::max(largest.value_or(area), area);
    }
    return largest;
}

std::optional<RelevantWindow> front_box(const std::vector<TopWindow>& windows, const CompiledProfile& profile) {
    const std::vector<RelevantWindow> relevant = relevant_windows(windows, profile);
    if (relevant.empty()) return std::nullopt;
    const std::optional<int64_t> area = largest_window_area(relevant);
    if (!is_box_window(relevant.front().window, area.has_value(), area.value_or(0), profile)) return std::nullopt;
    return relevant.front();
}

std::expected<WhereState, AgentError> read_where_state(Backend& backend, uint32_t pid, const CompiledProfile& profile) {
    const SteadyClock::time_point start = SteadyClock::now();
    auto windows = backend.process_windows(pid);
    if (!windows) return std::unexpected(std::move(windows.error()));

    WhereState state;
    const std::vector<RelevantWindow> relevant = relevant_windows(*windows, profile);
    const std::optional<int64_t> area = largest_window_area(relevant);
    for (const RelevantWindow& candidate : relevant) {
        if (is_box_window(candidate.window, area.has_value(), area.value_or(0), profile)) {
            auto read = backend.read_tree(pid, TopWindowScope{candidate.index}, where_box_limits);
            if (!read) return std::unexpected(std::move(read.error()));
            if (read->root.props.class_name != candidate.window.class_name)
                return std::unexpected(AgentError::make(ErrorCode::Backend, windows_changed_message));
            // A drive read like the box handling's: the labels are those the drive itself goes by.
            const Snapshot snapshot = build_snapshot(SnapshotOptions{profile, true}, *read);
            WindowView view = classify_dialog(snapshot.root, candidate.window.kind, profile);
            WhereBox box{candidate.window.class_name, view.kind, std::nullopt};
            // A cut read may have missed buttons: better none than a wrong list.
            if (!read->truncated) box.buttons = std::move(view.buttons);
            state.boxes.push_back(std::move(box));
            continue;
        }
        state.window = candidate.window.class_name;
        auto children = tolerate_unsupported(backend.mdi_child_classes(pid, candidate.index));
        if (!children) return std::unexpected(std::move(children.error()));
        if (*children) state.mdi_children = std::move(**children);
        break;
    }

    auto foreground = tolerate_unsupported(backend.foreground_in_target(pid));
    if (!foreground) return std::unexpected(std::move(foreground.error()));
    state.foreground = foreground->value_or(false);
    auto focus = tolerate_unsupported(backend.focused_element_summary(pid));
    if (!focus) return std::unexpected(std::move(focus.error()));
    if (*focus) state.focus = std::move(**focus);

    if (!state.mdi_children.empty()) state.mdi_child = state.mdi_children.front();
    state.elapsed_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
    return state;
}

nlohmann::json where_state_to_json(const WhereState& state) {
    nlohmann::json boxes = nlohmann::json::array();
    for (const WhereBox& box : state.boxes) {
        nlohmann::json entry = {{"className", box.class_name}, {"kind", box.kind}};
        if (box.buttons) entry["buttons"] = *box.buttons;
        boxes.push_back(std::move(entry));
    }
    nlohmann::json focus = nullptr;
    if (state.focus) focus = {{"className", state.focus->class_name}, {"controlType", state.focus->control_type}};
    return {
        {"boxes", std::move(boxes)},
        {"elapsedMs", state.elapsed_ms},
        {"focus", std::move(focus)},
        {"foreground", state.foreground},
        {"mdiChild", state.mdi_child ? nlohmann::json(*state.mdi_child) : nlohmann::json(nullptr)},
        {"mdiChildren", state.mdi_children},
        {"window", state.window ? nlohmann::json(*state.window) : nlohmann::json(nullptr)},
    };
}

nlohmann::json where_state_json_or_null(const WhereState& state) {
    nlohmann::json value = where_state_to_json(state);
    std::string line;
    if (!json::append_compact(line, value)) return nullptr;
    return value;
}

std::optional<nlohmann::json> where_state_value(StepRun& run) {
    auto state = read_where_state(*run.backend, run.env.pid, run.env.target);
    if (!state) return std::nullopt;
    return where_state_to_json(*state);
}

}  // namespace helvo::agent
