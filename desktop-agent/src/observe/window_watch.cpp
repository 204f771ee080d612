#include "observe/window_watch.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

#include "common/time_math.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

using Clock = std::chrono::steady_clock;

// Stops the watch however the step leaves, an exception included.
class StopOnExit {
public:
    explicit StopOnExit(EventWatch& watch) : watch_(watch) {}
    ~StopOnExit() { watch_.stop_watch(); }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;

private:
    EventWatch& watch_;
};

}  // namespace

nlohmann::json window_watch_json(const WindowWatchReply& reply) {
    nlohmann::json windows = nlohmann::json::array();
    for (const WatchedWindow& window : reply.windows) {
        windows.push_back({{"className", window.class_name},
                           {"hwnd", hwnd_text(window.hwnd)},
                           {"kind", window_kind_text(window.kind)},
                           {"t", window.t_ms}});
    }
    return {{"ms", reply.ms}, {"truncated", reply.truncated}, {"windows", std::move(windows)}};
}

std::expected<WindowWatchReply, AgentError> watch_windows_step(EventSource& events, uint32_t pid,
                                                               const std::vector<std::string>& ignored_classes,
                                                               uint64_t ms) {
    auto [sender, receiver] = make_channel<DesktopEvent>();
    const Clock::time_point start = Clock::now();
    WatchFilter windows_only;
    windows_only.windows = true;
    auto watch = events.start_watch(pid, windows_only, std::move(sender));
    if (!watch) return std::unexpected(std::move(watch.error()));
    StopOnExit stop_on_exit(**watch);

    const Clock::time_point deadline = time_math::plus_ms(start, ms);
    WindowWatchReply reply;
    reply.ms = ms;
    bool target_gone = false;
    while (!target_gone) {
        std::optional<DesktopEvent> event;
        if (receiver.recv_until(deadline, event) != DesktopEventReceiver::Status::value) break;
        if (event->pid != pid) continue;
        if (std::holds_alternative<desktop_event::Exit>(event->kind)) {
            target_gone = true;
        } else if (const auto* opened = std::get_if<desktop_event::WindowOpened>(&event->kind)) {
            if (std::find(ignored_classes.begin(), ignored_classes.end(), opened->class_name) !=
                ignored_classes.end()) {
                continue;
            }
            if (reply.windows.size() < window_watch_max_windows) {
                reply.windows.push_back(WatchedWindow{opened->class_name, opened->hwnd, opened->kind,
                                                      time_math::ms_between(start, event->at)});
            } else {
                reply.truncated = true;
            }
        }
    }
    if (target_gone) return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_message));
    return reply;
}

}  // namespace helvo::agent
