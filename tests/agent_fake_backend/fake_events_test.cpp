// The fake event source: scripted events replayed to each watch, effect events reaching every watch, and the hit
// test behind focus and click entries.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backend/fake/effects.h"
#include "backend/fake/fake_events.h"
#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using namespace std::chrono_literals;
namespace de = desktop_event;

std::shared_ptr<SharedFakeWorld> events_world(const std::string& fixture_text) {
    auto fixture = read_fixture_text(fixture_text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return make_shared_fake_world(fixture.value_or(Fixture{}));
}

WatchFilter all_flags() { return WatchFilter{true, true, true, true, true, true}; }

// Waits for `count` events; fails the test (rather than hanging it) when they do not come.
std::vector<DesktopEvent> receive(DesktopEventReceiver& receiver, std::size_t count) {
    std::vector<DesktopEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (events.size() < count) {
        std::optional<DesktopEvent> event;
        if (receiver.recv_until(deadline, event) != DesktopEventReceiver::Status::value) {
            ADD_FAILURE() << "got " << events.size() << " of " << count << " events";
            break;
        }
        events.push_back(std::move(*event));
    }
    return events;
}

// Process 10: window 0 with the overlapping children 1 (holding 2) and 3 (hidden, disabled), and the hidden window
// 4 over everything; process 20: window 5, under window 0.
const std::string points = R"({"processes":[
  {"pid":10,"name":"a.exe","windows":[
    {"controlType":"Window","className":"Main","bounds":[0,0,100,100],"children":[
      {"controlType":"Pane","className":"Left","bounds":[0,0,60,100],"children":[
        {"controlType":"Button","className":"Deep","bounds":[10,10,10,10]}]},
      {"controlType":"Pane","className":"Right","bounds":[50,0,50,100],"visible":false,"enabled":false}]},
    {"controlType":"Window","className":"Ghost","visible":false,"bounds":[0,0,1000,1000]}]},
  {"pid":20,"name":"b.exe","windows":[{"controlType":"Window","className":"Under","bounds":[0,0,300,300]}]}]})";

TEST(FakeHitTest, FindsTheDeepestElementOfTheFirstWindowUnderThePoint) {
    auto world = events_world(points);
    struct Case {
        std::int32_t x, y;
        std::optional<FakeHit> hit;
    };
    const std::vector<Case> cases = {
        {15, 15, FakeHit{0, 10, 2}},
        {55, 50, FakeHit{0, 10, 3}},  // the later of two overlapping children, visible or not
        {5, 50, FakeHit{0, 10, 1}},
        {99, 99, FakeHit{0, 10, 3}},
        {100, 50, FakeHit{5, 20, 5}},  // right edge is outside; the other process's window is found
        {-1, 0, std::nullopt},
        {300, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fake_hit_test(world->world, c.x, c.y), c.hit) << c.x << "," << c.y;

    world->world.processes[0].alive = false;
    EXPECT_EQ(fake_hit_test(world->world, 15, 15), (FakeHit{5, 20, 5}));
}

TEST(FakeEventSource, ReplaysTheScriptToEachWatchFromItsStart) {
    const std::string fixture = R"({"processes":[
        {"pid":10,"name":"a.exe","windows":[{"controlType":"Window","className":"Main","bounds":[0,0,100,100],
          "children":[{"controlType":"Edit","className":"Field","hasHwnd":true,"bounds":[10,10,20,20]}]}]}],
      "events":[
        {"atMs":40,"type":"menu.start","pid":10,"popup":true},
        {"atMs":30,"type":"window.opened","pid":10,"hwnd":77,"className":"#32770","kind":"dialog"},
        {"atMs":0,"type":"click","x":15,"y":15,"button":"right"},
        {"atMs":0,"type":"click","x":500,"y":500},
        {"atMs":0,"type":"focus","x":500,"y":500},
        {"atMs":0,"type":"focus","x":15,"y":15},
        {"atMs":0,"type":"tree.changed","pid":10},
        {"atMs":0,"type":"exit","pid":10}]})";
    auto world = events_world(fixture);
    FakeEventSource source(world);

    // Only windows and clicks: menus, focus and tree changes are skipped; the exit always comes.
    auto [sender, receiver] = make_channel<DesktopEvent>();
    const auto started = std::chrono::steady_clock::now();
    auto watch = source.start_watch(10, WatchFilter{true, false, false, true, false, false}, sender);
    ASSERT_TRUE(watch);
    const auto events = receive(receiver, 4);
    ASSERT_EQ(events.size(), 4u);
    // The skipped entry at 40 ms still delays the ones after it: the list is never sorted.
    EXPECT_GE(events[0].at - started, 40ms);
    EXPECT_EQ(events[0].kind, DesktopEvent::Kind(de::WindowOpened{77, "#32770", WindowKind::dialog}));
    EXPECT_EQ(events[0].pid, 10u);
    EXPECT_EQ(events[1].kind,
              DesktopEvent::Kind(de::Click{2, "Field", "Main", PixelRect{0, 0, 100, 100}, 15, 15, MouseButton::right}));
    EXPECT_EQ(events[1].pid, 10u);
    EXPECT_EQ(events[2].kind, DesktopEvent::Kind(de::Click{0, "", "", std::nullopt, 500, 500, MouseButton::left}));
    EXPECT_EQ(events[2].pid, 0u);
    EXPECT_EQ(events[3].kind, DesktopEvent::Kind(de::Exit{}));
    {
        std::lock_guard lock(world->mutex);
        EXPECT_FALSE(world->world.processes[0].alive);
        EXPECT_FALSE(world->world.nodes[1].element.focused);  // the focus entries were filtered out
    }
    (*watch)->stop_watch();
    {
        std::lock_guard lock(world->mutex);
        EXPECT_TRUE(world->world.subscribers.empty());
    }

    // A watch with focus on (in a world where the process still runs): a miss changes nothing, a hit moves the
    // focus to the element under the point.
    world = events_world(fixture);
    FakeEventSource focus_source(world);
    auto [focus_sender, focus_receiver] = make_channel<DesktopEvent>();
    auto focus_watch = focus_source.start_watch(10, WatchFilter{false, false, true, false, false, false}, focus_sender);
    const auto focus_events = receive(focus_receiver, 2);
    ASSERT_EQ(focus_events.size(), 2u);
    EXPECT_EQ(focus_events[0].kind, DesktopEvent::Kind(de::Focus{2, "Field"}));
    EXPECT_EQ(focus_events[1].kind, DesktopEvent::Kind(de::Exit{}));
    std::lock_guard lock(world->mutex);
    EXPECT_TRUE(world->world.nodes[1].element.focused);
}

TEST(FakeEventSource, WatchesShareEffectEventsAndStopOnTheirOwn) {
    auto world = events_world(R"({"processes":[{"pid":10,"name":"a.exe"}],
      "events":[{"atMs":60000,"type":"tree.changed","pid":10}]})");
    FakeEventSource source(world);
    auto [first_sender, first] = make_channel<DesktopEvent>();
    auto [second_sender, second] = make_channel<DesktopEvent>();
    auto one = source.start_watch(10, all_flags(), first_sender);
    auto two = source.start_watch(10, WatchFilter{}, second_sender);
    ASSERT_TRUE(one && two);

    FixtureNode window;
    window.control_type = "Window";
    window.class_name = "Popup";
    {
        std::lock_guard lock(world->mutex);
        apply_effect(world->world, Effect{effect::Open{10, window}}, std::chrono::steady_clock::now());
    }
    const auto events = receive(first, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DesktopEvent::Kind(de::WindowOpened{1, "Popup", WindowKind::window}));

    // Stopping returns at once, also in the middle of a minute's wait, and removes only its own subscription.
    (*one)->stop_watch();
    {
        std::lock_guard lock(world->mutex);
        ASSERT_EQ(world->world.subscribers.size(), 1u);
        EXPECT_EQ(world->world.subscribers[0].filter, WatchFilter{});
    }
    // A watch dropped without stop_watch stops too.
    two->reset();
    std::lock_guard lock(world->mutex);
    EXPECT_TRUE(world->world.subscribers.empty());
}

}  // namespace
