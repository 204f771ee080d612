#pragma once
// Helpers shared by the fake-world suites: a world from fixture text, a subscriber that records what it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channel.h"
#include "backend/fake/fake_world.h"
#include "backend/fake/fixture_reader.h"

namespace fake_test {

using namespace helvo::agent;
using namespace helvo::agent::fake;

inline FakeWorld world_from(const std::string& fixture_text) {
    auto fixture = read_fixture_text(fixture_text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return build_fake_world(fixture.value_or(Fixture{}));
}

inline WatchFilter all_flags() { return WatchFilter{true, true, true, true, true, true}; }

// A subscription registered with the world; `take` empties what it received so far.
class Recorder {
public:
    Recorder(FakeWorld& world, WatchFilter filter, std::uint64_t id = 0) : channel_(make_channel<DesktopEvent>()) {
        world.subscribers.push_back(FakeSubscriber{id, filter, channel_.first});
    }

    std::vector<DesktopEvent> take() {
        std::vector<DesktopEvent> events;
        while (auto event = channel_.second.try_recv()) events.push_back(std::move(*event));
        return events;
    }

    // The kinds received, with the pid each came with.
    std::vector<std::pair<std::uint32_t, DesktopEvent::Kind>> take_kinds() {
        std::vector<std::pair<std::uint32_t, DesktopEvent::Kind>> kinds;
        for (DesktopEvent& event : take()) kinds.emplace_back(event.pid, std::move(event.kind));
        return kinds;
    }

private:
    std::pair<DesktopEventSender, DesktopEventReceiver> channel_;
};

}  // namespace fake_test
