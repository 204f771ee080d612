#include "backend/fake/fake_events.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/logging.h"

namespace helvo::agent::fake {

namespace {

using Clock = std::chrono::steady_clock;

bool contains(const PixelRect& rect, std::int32_t x, std::int32_t y) {
    // Widened: left + width may pass the 32-bit range on a fixture with extreme numbers.
    const std::int64_t left = rect.left;
    const std::int64_t top = rect.top;
    return left <= x && x < left + rect.width && top <= y && y < top + rect.height;
}

bool node_contains(const FakeNode& node, std::int32_t x, std::int32_t y) {
    return node.element.bounds && contains(*node.element.bounds, x, y);
}

struct StopSignal {};

// What one replay thread owns.
struct ScriptState {
    Receiver<StopSignal> stop;
    DesktopEventSender sender;
    std::vector<ScriptEvent> events;
    std::shared_ptr<SharedFakeWorld> world;
    WatchFilter filter;
};

// Builds the event of one scripted entry on the locked world, with the changes the entry makes; none when its
// family is filtered out (then nothing changes either) or when a focus entry hits nothing.
std::optional<DesktopEvent> build_script_event(FakeWorld& world, const ScriptEventKind& kind, const WatchFilter& filter,
                                               Clock::time_point at) {
    namespace de = desktop_event;
    auto event = [&](std::uint32_t pid, DesktopEvent::Kind k) { return DesktopEvent{pid, at, std::move(k)}; };
    return std::visit(
        [&](const auto& entry) -> std::optional<DesktopEvent> {
            using E = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<E, ScriptWindowOpened>) {
                if (!filter.windows) return std::nullopt;
                return event(entry.pid, de::WindowOpened{entry.hwnd, entry.class_name, entry.kind});
            } else if constexpr (std::is_same_v<E, ScriptWindowClosed>) {
                if (!filter.windows) return std::nullopt;
                return event(entry.pid, de::WindowClosed{entry.hwnd, entry.class_name});
            } else if constexpr (std::is_same_v<E, ScriptWindowForeground>) {
                if (!filter.windows) return std::nullopt;
                return event(entry.pid, de::Foreground{entry.hwnd, entry.class_name});
            } else if constexpr (std::is_same_v<E, ScriptMenuStart>) {
                if (!filter.menus) return std::nullopt;
                return event(entry.pid, de::MenuStart{entry.popup});
            } else if constexpr (std::is_same_v<E, ScriptMenuEnd>) {
                if (!filter.menus) return std::nullopt;
                return event(entry.pid, de::MenuEnd{entry.popup});
            } else if constexpr (std::is_same_v<E, ScriptFocus>) {
                if (!filter.focus) return std::nullopt;
                const auto hit = fake_hit_test(world, entry.x, entry.y);
                if (!hit) return std::nullopt;
                for (FakeNode& node : world.nodes) node.element.focused = false;
                world.nodes[hit->element].element.focused = true;
                const NodeIndex owner = owning_window_index(world.nodes, hit->element);
                return event(hit->pid, de::Focus{fake_window_handle(owner), world.nodes[owner].element.class_name});
            } else if constexpr (std::is_same_v<E, ScriptClick>) {
                if (!filter.clicks) return std::nullopt;
                de::Click click;
                click.x = entry.x;
                click.y = entry.y;
                click.button = entry.button;
                const auto hit = fake_hit_test(world, entry.x, entry.y);
                if (!hit) return event(0, std::move(click));
                const NodeIndex owner = owning_window_index(world.nodes, hit->element);
                click.hwnd = fake_window_handle(owner);
                click.class_name = world.nodes[owner].element.class_name;
                click.window_class = world.nodes[hit->window].element.class_name;
                click.window_rect = world.nodes[hit->window].element.bounds;
                return event(hit->pid, std::move(click));
            } else if constexpr (std::is_same_v<E, ScriptTreeChanged>) {
                if (!filter.tree) return std::nullopt;
                return event(entry.pid, de::TreeChanged{});
            } else {
                // An exit ends the process for every watch, whatever its flags.
                if (FakeProcess* process = find_process(world, entry.pid)) process->alive = false;
                return event(entry.pid, de::Exit{});
            }
        },
        kind);
}

// True when a stop came (or the watch is gone) before `due`.
bool stop_before(Receiver<StopSignal>& stop, Clock::time_point due) {
    std::optional<StopSignal> signal;
    return stop.recv_until(due, signal) != Receiver<StopSignal>::Status::timeout;
}

// Replays the whole list from the watch's start, then waits for the stop. An entry due before the time already
// reached goes out right after the one before it: the list is never sorted.
void run_event_script(ScriptState state) {
    const Clock::time_point start = Clock::now();
    for (const ScriptEvent& entry : state.events) {
        const auto room_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - start);
        const Clock::time_point due = entry.at_ms >= static_cast<std::uint64_t>(room_ms.count())
                                          ? Clock::time_point::max()
                                          : start + std::chrono::milliseconds(entry.at_ms);
        if (stop_before(state.stop, due)) return;
        std::optional<DesktopEvent> event;
        {
            std::lock_guard lock(state.world->mutex);
            event = build_script_event(state.world->world, entry.kind, state.filter, Clock::now());
        }
        if (event && !state.sender.send(std::move(*event))) break;
    }
    (void)state.stop.recv();
}

class FakeWatch final : public EventWatch {
public:
    FakeWatch(Sender<StopSignal> stop, std::shared_ptr<SharedFakeWorld> world, std::thread thread, std::uint64_t id)
        : stop_(std::move(stop)), world_(std::move(world)), thread_(std::move(thread)), id_(id) {}
    FakeWatch(const FakeWatch&) = delete;
    FakeWatch& operator=(const FakeWatch&) = delete;
    ~FakeWatch() override { stop_watch(); }

    void stop_watch() override {
        if (!world_) return;
        (void)stop_.send(StopSignal{});
        if (thread_.joinable()) thread_.join();
        {
            std::lock_guard lock(world_->mutex);
            std::erase_if(world_->world.subscribers, [&](const FakeSubscriber& s) { return s.id == id_; });
        }
        world_.reset();
        stop_ = Sender<StopSignal>();
    }

private:
    Sender<StopSignal> stop_;
    std::shared_ptr<SharedFakeWorld> world_;
    std::thread thread_;
    std::uint64_t id_ = 0;
};

}  // namespace

std::optional<FakeHit> fake_hit_test(const FakeWorld& world, std::int32_t x, std::int32_t y) {
    for (const FakeProcess& process : world.processes) {
        if (!process.alive) continue;
        for (NodeIndex window : process.windows) {
            const FakeNode& node = world.nodes.at(window);
            if (node.removed || !node.element.visible || !node_contains(node, x, y)) continue;
            NodeIndex current = window;
            for (;;) {
                const auto& children = world.nodes[current].child_indices;
                const auto next = std::find_if(children.rbegin(), children.rend(), [&](NodeIndex child) {
                    const FakeNode& c = world.nodes.at(child);
                    return !c.removed && node_contains(c, x, y);
                });
                if (next == children.rend()) break;
                current = *next;
            }
            return FakeHit{window, process.pid, current};
        }
    }
    return std::nullopt;
}

std::expected<std::unique_ptr<EventWatch>, AgentError> FakeEventSource::start_watch(std::uint32_t /*pid*/,
                                                                                    const WatchFilter& filter,
                                                                                    DesktopEventSender sender) {
    const std::uint64_t id = next_id_.fetch_add(1);
    std::vector<ScriptEvent> events;
    {
        std::lock_guard lock(world_->mutex);
        world_->world.subscribers.push_back(FakeSubscriber{id, filter, sender});
        events = world_->world.events;
    }
    auto [stop_sender, stop_receiver] = make_channel<StopSignal>();
    std::thread thread;
    try {
        thread = std::thread([state = ScriptState{std::move(stop_receiver), std::move(sender), std::move(events),
                                                  world_, filter}]() mutable {
            run_thread_body("?", [&] { run_event_script(std::move(state)); });
        });
    } catch (const std::system_error&) {
        std::lock_guard lock(world_->mutex);
        std::erase_if(world_->world.subscribers, [&](const FakeSubscriber& s) { return s.id == id; });
        return std::unexpected(AgentError::make(ErrorCode::Backend, "Sahte olay akışı başlatılamadı."));
    }
    return std::make_unique<FakeWatch>(std::move(stop_sender), world_, std::move(thread), id);
}

}  // namespace helvo::agent::fake
