#include "backend/fake/faults.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "backend/fake/effects.h"
#include "common/time_math.h"
#include "core/logging.h"

namespace helvo::agent::fake {

namespace {

constexpr std::string_view faults_log_target = "helvo_desktop_agent::fake";

struct ReadCounter {
    std::uint32_t* counter;
    EffectsByRead* effects;
};

ReadCounter read_counter(FakeWorld& world, ReadEffects which) {
    if (which == ReadEffects::before_top_window_snapshot) {
        return {&world.top_window_reads, &world.faults.before_top_window_snapshot};
    }
    return {&world.path_reads, &world.faults.before_path_snapshot};
}

}  // namespace

FaultPlan take_fault_plan(FakeWorld& world, std::string_view operation) {
    FixtureFaults& faults = world.faults;
    FaultPlan plan;
    const std::string name(operation);
    if (auto sequence = faults.hang_sequence_ms.find(name);
        sequence != faults.hang_sequence_ms.end() && !sequence->second.empty()) {
        plan.hang = time_math::from_ms(sequence->second.front());
        sequence->second.erase(sequence->second.begin());
    } else if (auto hang = faults.hang_ms.find(name); hang != faults.hang_ms.end()) {
        plan.hang = time_math::from_ms(hang->second);
    }
    plan.panics = std::find(faults.panic_on.begin(), faults.panic_on.end(), operation) != faults.panic_on.end();
    return plan;
}

std::string fault_panic_message(std::string_view operation) {
    return fmt::format("sahte arka uç: {} için panik istendi", operation);
}

void take_fault(SharedFakeWorld& shared, std::string_view operation, const ReadDelaySleep& sleep) {
    FaultPlan plan;
    {
        std::lock_guard lock(shared.mutex);
        plan = take_fault_plan(shared.world, operation);
    }
    if (plan.hang) {
        log_debug(faults_log_target, "sahte arka uç: {} {} ms bekletiliyor", operation, plan.hang->count());
        sleep(time_math::mul_ms(static_cast<std::uint64_t>(plan.hang->count()), 1000));
    }
    // Raised only after the lock is released, so the world stays usable for the threads that go on.
    if (plan.panics) panic(fault_panic_message(operation));
}

void sleep_node_read_delay(SharedFakeWorld& shared, const ReadDelaySleep& sleep) {
    std::uint64_t us = 0;
    {
        std::lock_guard lock(shared.mutex);
        us = shared.world.faults.node_read_us;
    }
    if (us != 0) sleep(us);
}

std::uint32_t fire_read_effects(FakeWorld& world, ReadEffects which, Instant now) {
    const ReadCounter read = read_counter(world, which);
    // Wraps like the 32-bit counter it stands for; an entry for a number already passed never fires again.
    *read.counter += 1u;
    const std::uint32_t number = *read.counter;
    auto entry = read.effects->extract(number);
    if (!entry.empty()) {
        for (Effect& effect : entry.mapped()) apply_effect(world, std::move(effect), now);
    }
    return number;
}

void inject_chaos_box(FakeWorld& world, Instant now) {
    const std::uint32_t every = world.faults.box_every_reads;
    if (every == 0) return;
    world.chaos_reads += 1u;
    if (world.chaos_reads % every != 0) return;
    if (!world.faults.chaos_box) return;
    // A box already on screen is not opened twice; an untagged box counts as open while any live element is
    // untagged.
    if (find_node_by_tag(world.nodes, world.faults.chaos_box->tag)) return;
    const auto process =
        std::find_if(world.processes.begin(), world.processes.end(), [](const FakeProcess& p) { return p.alive; });
    if (process == world.processes.end()) return;
    apply_effect(world, Effect{effect::Open{process->pid, *world.faults.chaos_box}}, now);
}

void apply_due_reenables(FakeWorld& world, Instant now) {
    std::vector<NodeIndex> due;
    std::erase_if(world.reenables, [&](const Reenable& entry) {
        if (entry.due > now) return false;
        due.push_back(entry.node);
        return true;
    });
    for (NodeIndex index : due) {
        if (index < world.nodes.size()) world.nodes[index].element.enabled = true;
    }
}

bool fire_reactions(FakeWorld& world, std::string key, Instant now) {
    std::vector<Effect> batch;
    bool matched = false;
    std::erase_if(world.reactions, [&](const Reaction& reaction) {
        if (reaction.on != key) return false;
        matched = true;
        batch.insert(batch.end(), reaction.effects.begin(), reaction.effects.end());
        return !reaction.repeat;
    });
    world.call_log.push_back(std::move(key));
    world.call_times.push_back(now);
    for (Effect& effect : batch) apply_effect(world, std::move(effect), now);
    return matched;
}

std::string element_call_key(std::string_view word, const FakeNodes& nodes, NodeIndex index) {
    return fmt::format("{}:{}", word, node_call_key(nodes, index));
}

std::string_view action_call_word(PatternAction::Kind kind) {
    switch (kind) {
        case PatternAction::Kind::invoke: return "invoke";
        case PatternAction::Kind::set_value: return "setValue";
        case PatternAction::Kind::select: return "select";
        case PatternAction::Kind::expand: return "expand";
        case PatternAction::Kind::collapse: return "collapse";
    }
    return "invoke";
}

std::string post_click_call_word(ClickKind kind) { return fmt::format("post{}", click_kind_name(kind)); }

std::string mouse_click_call_word(ClickKind kind) { return fmt::format("mouse{}", click_kind_name(kind)); }

std::string key_call_key(const KeyStroke& key, const FakeNodes& nodes, std::optional<NodeIndex> focused) {
    return fmt::format("key:{}:{}", key_stroke_name(key), focused ? node_call_key(nodes, *focused) : std::string());
}

}  // namespace helvo::agent::fake
