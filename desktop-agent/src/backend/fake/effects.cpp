#include "backend/fake/effects.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "common/time_math.h"

namespace helvo::agent::fake {

namespace {

using Clock = std::chrono::steady_clock;

// Cursor position after a move, kept between 0 and `last` without overflowing on any step.
std::int64_t moved_cursor(std::int64_t position, std::int64_t step, std::int64_t last) {
    std::int64_t moved = 0;
    if (__builtin_add_overflow(position, step, &moved)) {
        moved = step > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return std::clamp<std::int64_t>(moved, 0, last);
}

void publish(FakeWorld& world, std::uint32_t pid, DesktopEvent::Kind event) {
    publish_desktop_event(world.subscribers, pid, event);
}

void apply(FakeWorld& world, effect::Open& open, Instant) {
    const WindowKind kind = open.window.window_kind.value_or(WindowKind::window);
    const NodeIndex index = fake_insert_node(world.nodes, open.pid, std::nullopt, std::move(open.window));
    if (FakeProcess* process = find_process(world, open.pid)) {
        process->windows.insert(process->windows.begin(), index);
    }
    publish(world, open.pid,
            desktop_event::WindowOpened{fake_window_handle(index), world.nodes[index].element.class_name, kind});
    publish(world, open.pid, desktop_event::TreeChanged{});
}

void apply(FakeWorld& world, effect::Close& close, Instant) {
    if (const auto index = find_node_by_tag(world.nodes, close.tag)) close_fake_node(world, *index);
}

void apply(FakeWorld& world, effect::Exit& exit, Instant) {
    if (FakeProcess* process = find_process(world, exit.pid)) process->alive = false;
}

void apply(FakeWorld& world, effect::Clipboard& clipboard, Instant) {
    // The sequence number wraps like the system's 32-bit clipboard counter.
    const std::uint32_t sequence = world.clipboard ? world.clipboard->sequence + 1u : 1u;
    world.clipboard = FixtureClipboard{clipboard.owner_pid, std::move(clipboard.text), {"CF_UNICODETEXT"}, sequence};
}

void apply(FakeWorld& world, effect::Focus& focus, Instant) {
    const auto index = find_node_by_tag(world.nodes, focus.tag);
    if (!index) return;
    for (FakeNode& node : world.nodes) node.element.focused = false;
    world.nodes[*index].element.focused = true;
    const NodeIndex window = owning_window_index(world.nodes, *index);
    publish(world, world.nodes[*index].pid,
            desktop_event::Focus{fake_window_handle(window), world.nodes[window].element.class_name});
}

void apply(FakeWorld& world, effect::Foreground& foreground, Instant) { world.foreground_pid = foreground.pid; }

void apply(FakeWorld& world, effect::UserInput&, Instant) { world.user_input = true; }

void apply(FakeWorld& world, effect::DisableFor& disable, Instant now) {
    const auto index = find_node_by_tag(world.nodes, disable.tag);
    if (!index) return;
    world.nodes[*index].element.enabled = false;
    world.reenables.push_back(Reenable{*index, time_math::plus_ms(now, disable.ms)});
}

void apply(FakeWorld& world, effect::ActionError&, Instant) { world.action_error = true; }

void apply(FakeWorld& world, effect::SnapshotErrors& errors, Instant) { world.snapshot_errors = errors.count; }

void apply(FakeWorld& world, effect::AgeRefs& age, Instant) {
    world.ref_age = time_math::from_ms(time_math::add_ms(time_math::to_ms(world.ref_age), age.ms));
}

void apply(FakeWorld& world, effect::After& after, Instant now) {
    world.pending_effects.push_back(PendingEffect{time_math::plus_ms(now, after.ms), std::move(after.effects)});
}

void apply(FakeWorld& world, effect::SetChildren& set, Instant) {
    const auto index = find_node_by_tag(world.nodes, set.tag);
    if (!index) return;
    const std::vector<NodeIndex> former = std::exchange(world.nodes[*index].child_indices, {});
    for (NodeIndex child : former) remove_fake_node(world.nodes, child);
    const std::uint32_t pid = world.nodes[*index].pid;
    for (FixtureNode& child : set.children) {
        const NodeIndex inserted = fake_insert_node(world.nodes, pid, *index, std::move(child));
        world.nodes[*index].child_indices.push_back(inserted);
    }
    publish(world, pid, desktop_event::TreeChanged{});
}

void apply(FakeWorld& world, effect::Rename& rename, Instant) {
    const auto index = find_node_by_tag(world.nodes, rename.tag);
    if (!index) return;
    world.nodes[*index].element.name = std::move(rename.name);
    publish(world, world.nodes[*index].pid, desktop_event::TreeChanged{});
}

void apply(FakeWorld& world, effect::SetMessages& set, Instant) {
    const auto index = find_node_by_tag(world.nodes, set.tag);
    if (!index) return;
    for (auto& [key, text] : set.messages) world.nodes[*index].element.messages[key] = std::move(text);
}

std::optional<NodeIndex> first_window_of_class(const FakeWorld& world, const std::string& class_name) {
    for (const FakeProcess& process : world.processes) {
        for (NodeIndex window : process.windows) {
            if (node_class_equals(world.nodes, window, class_name)) return window;
        }
    }
    return std::nullopt;
}

void apply(FakeWorld& world, effect::SetVisible& set, Instant) {
    const auto index =
        set.window_class ? first_window_of_class(world, *set.window_class) : find_node_by_tag(world.nodes, set.tag);
    if (!index) return;
    world.nodes[*index].element.visible = set.visible;
    publish(world, world.nodes[*index].pid, desktop_event::TreeChanged{});
}

void apply(FakeWorld& world, effect::Cursor& cursor, Instant) {
    std::int64_t& position = world.cursors[cursor.name];
    const auto last = cursor.values.empty() ? std::int64_t{0} : static_cast<std::int64_t>(cursor.values.size() - 1);
    position = cursor.reset ? 0 : moved_cursor(position, cursor.step, last);
    if (static_cast<std::uint64_t>(position) >= cursor.values.size()) return;
    const auto index = find_node_by_tag(world.nodes, cursor.tag);
    if (!index) return;
    world.nodes[*index].element.messages[cursor.key] = cursor.values[static_cast<std::size_t>(position)];
}

}  // namespace

void close_fake_node(FakeWorld& world, NodeIndex index) {
    bool top_level = false;
    for (FakeProcess& process : world.processes) {
        const auto old_size = process.windows.size();
        std::erase(process.windows, index);
        top_level = top_level || process.windows.size() != old_size;
    }
    remove_fake_node(world.nodes, index);
    const FakeNode& node = world.nodes.at(index);
    if (top_level) {
        publish(world, node.pid, desktop_event::WindowClosed{fake_window_handle(index), node.element.class_name});
    }
    publish(world, node.pid, desktop_event::TreeChanged{});
}

void apply_effect(FakeWorld& world, Effect effect, Instant now) {
    std::visit([&](auto& kind) { apply(world, kind, now); }, effect.kind);
}

void run_scheduler_pass(FakeWorld& world, Instant now) {
    if (world.pending_effects.empty()) return;
    std::vector<PendingEffect> due;
    std::vector<PendingEffect> waiting;
    for (PendingEffect& batch : world.pending_effects) {
        (batch.due <= now ? due : waiting).push_back(std::move(batch));
    }
    world.pending_effects = std::move(waiting);
    // Batches scheduled by these effects land behind the waiting ones and are looked at next pass.
    for (PendingEffect& batch : due) {
        for (Effect& effect : batch.effects) apply_effect(world, std::move(effect), now);
    }
}

void run_effect_scheduler(std::weak_ptr<SharedFakeWorld> weak) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::shared_ptr<SharedFakeWorld> shared = weak.lock();
        if (!shared) return;
        std::lock_guard lock(shared->mutex);
        try {
            run_scheduler_pass(shared->world, Clock::now());
        } catch (...) {
            // The failed batch has already left the pending list; later batches still run.
        }
    }
}

bool start_effect_scheduler(std::weak_ptr<SharedFakeWorld> world) {
    try {
        std::thread(run_effect_scheduler, std::move(world)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace helvo::agent::fake
