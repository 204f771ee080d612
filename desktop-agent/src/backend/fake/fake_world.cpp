#include "backend/fake/fake_world.h"

#include <utility>

namespace helvo::agent::fake {

FakeWorld build_fake_world(Fixture fixture) {
    FakeWorld world;
    world.processes.reserve(fixture.processes.size());
    for (const FixtureProcess& process : fixture.processes) {
        world.processes.push_back(
            FakeProcess{process.name, process.pid, {}, process.token_access_denied, true, process.integrity});
    }
    for (std::size_t p = 0; p < fixture.processes.size(); ++p) {
        FixtureProcess& process = fixture.processes[p];
        for (FixtureNode& window : process.windows) {
            const NodeIndex index = fake_insert_node(world.nodes, process.pid, std::nullopt, std::move(window));
            world.processes[p].windows.push_back(index);
        }
    }
    world.faults = std::move(fixture.faults);
    world.events = std::move(fixture.events);
    world.reactions = std::move(fixture.reactions);
    world.clipboard = std::move(fixture.clipboard);
    world.foreground_pid = fixture.foreground_pid;
    world.clipboard_history_on = fixture.clipboard_history_on;
    world.own_integrity = fixture.own_integrity;
    return world;
}

std::shared_ptr<SharedFakeWorld> make_shared_fake_world(Fixture fixture) {
    auto shared = std::make_shared<SharedFakeWorld>();
    shared->world = build_fake_world(std::move(fixture));
    return shared;
}

FakeProcess* find_process(FakeWorld& world, std::uint32_t pid) {
    for (FakeProcess& process : world.processes) {
        if (process.pid == pid) return &process;
    }
    return nullptr;
}

const FakeProcess* find_process(const FakeWorld& world, std::uint32_t pid) {
    for (const FakeProcess& process : world.processes) {
        if (process.pid == pid) return &process;
    }
    return nullptr;
}

}  // namespace helvo::agent::fake
