// The arrival wait on the scripted backend, with an event source the test feeds and a clock that moves only when
// the wait sleeps: which events wake the wait and how soon, when regions are compared, polling without events,
// anyOf alternatives, and the ways out (deadline, stop, boxes).

#include "drive/arrival.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <utility>

#include "backend/fake/effects.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"

#include "fast_fixture.h"
#include "log_capture.h"

namespace helvo::agent::arrival_tests {

using namespace fast_testing;
using nlohmann::json;
using ::testing::HasSubstr;
namespace de = desktop_event;

// Keeps the sender of the one watch it starts, so the test can deliver events into the step's channel.
class TestEvents final : public EventSource {
public:
    std::optional<AgentError> refuse;
    std::optional<DesktopEventSender> sender;
    WatchFilter filter;
    int stops = 0;

    std::expected<std::unique_ptr<EventWatch>, AgentError> start_watch(uint32_t, const WatchFilter& f,
                                                                       DesktopEventSender s) override {
        if (refuse) return std::unexpected(*refuse);
        filter = f;
        sender = std::move(s);
        return std::make_unique<Watch>(*this);
    }
    void send(uint32_t pid, DesktopEvent::Kind kind) const { sender->send(DesktopEvent{pid, {}, std::move(kind)}); }

private:
    struct Watch final : EventWatch {
        explicit Watch(TestEvents& owner) : owner(owner) {}
        ~Watch() override {
            if (!stopped) stop_watch();
        }
        void stop_watch() override {
            stopped = true;
            ++owner.stops;
        }
        TestEvents& owner;
        bool stopped = false;
    };
};

struct ArrivalScene : FastRun {
    std::shared_ptr<TestEvents> events = std::make_shared<TestEvents>();
    StepRequest step;

    ArrivalScene() {
        run.env.events = events;
        set_windows({top("TMain")});
        script->foreground = true;
        script->mdi_children = std::vector<std::string>{};
    }

    // The dialog in front of the main window, with the tree its box read finds.
    void open_dialog() {
        set_windows({top("#32770", WindowKind::dialog), top("TMain")});
        std::lock_guard guard(script->mutex);
        script->trees[0].root = node(props("d", "Window", "#32770"), {node(props("ok", "Button", "Button", "Tamam"))});
    }

    std::expected<ArrivalResult, DriveFailure> subscribe_and_wait() {
        auto watch = subscribe_arrival(run, step.expect);
        if (!watch) return std::unexpected(watch.error());
        EXPECT_TRUE(watch->has_value());
        return wait_arrival(run, step, step.expect, **watch, start);
    }
    // The number of window-level checks so far (each reads the focus once).
    std::size_t checks() { return calls_of("focused_element_summary"); }

    // A region element "reg" whose subtree holds one edit with the given name.
    void set_region(std::string name) {
        ElementWithPath element;
        element.element = props("reg", "Pane", "TPanel");
        element.path = {win("TMain")};
        element.top_window_visible = true;
        TreeRead read;
        read.root = node(props("reg", "Pane", "TPanel"), {node(props("e1", "Edit", "TEdit", std::move(name)))});
        std::lock_guard guard(script->mutex);
        script->elements["reg"] = element;
        script->element_trees["reg"] = read;
    }
    static RegionExpect region() {
        RegionExpect r;
        r.evidence.ref = "reg";
        r.evidence.class_name = "TPanel";
        r.evidence.control_type = "Pane";
        r.changed = true;
        return r;
    }
};
struct ArrivalWait : ::testing::Test, ArrivalScene {};

TEST_F(ArrivalWait, SubscriptionOnlyWhenAnArrivalIsNamedAndItsFilter) {
    step.expect.state_key = StateMatch{std::string("k")};
    auto none = subscribe_arrival(run, step.expect);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    EXPECT_FALSE(events->sender.has_value());
    EXPECT_TRUE(script->calls().empty());

    step.expect.any_of.push_back(ArrivalSpec{WindowExpect{std::nullopt, "#32770"}, {}, {}, {}});
    auto watch = subscribe_arrival(run, step.expect);
    ASSERT_TRUE(watch.has_value() && watch->has_value());
    EXPECT_EQ(events->filter, (WatchFilter{true, false, true, false, true, true}));
    EXPECT_TRUE((*watch)->receiver.has_value());
    EXPECT_EQ((*watch)->windows_before, (std::vector<TopWindow>{top("TMain")}));
    EXPECT_EQ((*watch)->regions.size(), 2u);
    watch->reset();
    EXPECT_EQ(events->stops, 1);
}

TEST_F(ArrivalWait, AWindowOpenedByTheActionWakesTheWaitWithinOneSlice) {
    step.expect.window = WindowExpect{"#32770", std::nullopt};
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 40ms) {
            // Not counted: the target's clicks and menus, and other processes' windows.
            events->send(target_pid, de::Click{});
            events->send(target_pid, de::MenuStart{});
            events->send(target_pid + 1, de::WindowOpened{7, "#32770", WindowKind::dialog});
        }
        if (since == 200ms) {
            open_dialog();
            events->send(target_pid, de::WindowOpened{7, "#32770", WindowKind::dialog});
        }
    };
    const auto arrived = subscribe_and_wait();
    ASSERT_TRUE(arrived.has_value()) << arrived.error().detail;
    EXPECT_EQ(*arrived, (ArrivalResult{"event", 200, std::nullopt}));
    // Checks at 0 and 100 ms, then at the end of the slice the event came in.
    EXPECT_EQ(checks(), 3u);
    EXPECT_TRUE(std::all_of(slices.begin(), slices.end(), [](auto d) { return d == 20ms; }));
    // The dialog is what the step waits for: it is no interruption to answer.
    EXPECT_TRUE(run.interruptions.empty());
    EXPECT_EQ(calls_of("act_by_pattern"), 0u);
}

TEST_F(ArrivalWait, EveryCountedKindWakesTheWait) {
    const DesktopEvent::Kind kinds[] = {de::WindowOpened{}, de::WindowClosed{}, de::Foreground{},
                                        de::Focus{},        de::TreeChanged{},  de::Exit{}};
    for (const auto& kind : kinds) {
        ArrivalScene f;
        f.step.expect.focus = FocusExpect{"TEdit", "Edit"};
        f.on_sleep = [&](SteadyClock::duration since) {
            if (since == 60ms) {
                f.script->focus = FocusSummary{"TEdit", "Edit"};
                f.events->send(target_pid, kind);
            }
        };
        const auto arrived = f.subscribe_and_wait();
        ASSERT_TRUE(arrived.has_value());
        EXPECT_EQ(*arrived, (ArrivalResult{"event", 60, std::nullopt})) << kind.index();
    }
}

TEST_F(ArrivalWait, WithoutEventsTheWaitPollsEvery100Ms) {
    struct Case {
        const char* what;
        std::function<void(ArrivalScene&)> setup;
    };
    const Case cases[] = {
        {"no event source", [](ArrivalScene& f) { f.run.env.events = nullptr; }},
        {"the watch refused", [](ArrivalScene& f) { f.events->refuse = AgentError::make(ErrorCode::Internal, "x"); }},
    };
    for (const Case& c : cases) {
        testing::LogCapture log;
        ArrivalScene f;
        c.setup(f);
        f.step.expect.window = WindowExpect{"#32770", std::nullopt};
        f.on_sleep = [&](SteadyClock::duration since) {
            if (since == 260ms) f.open_dialog();
        };
        const auto arrived = f.subscribe_and_wait();
        ASSERT_TRUE(arrived.has_value()) << c.what;
        EXPECT_EQ(*arrived, (ArrivalResult{"check", 300, std::nullopt})) << c.what;
        EXPECT_EQ(f.checks(), 4u) << c.what;
        const bool refused = f.events->refuse.has_value();
        EXPECT_EQ(log.text().find("sürücü: varış olaylarına abone olunamadı (INTERNAL), denetimle beklenecek") !=
                      std::string::npos,
                  refused)
            << c.what;
    }
}

TEST_F(ArrivalWait, RegionsAreComparedOnlyOnFullChecks) {
    set_region("önce");
    step.expect.region = region();
    // Without an event the change shows at the next full check, 500 ms after the first.
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 140ms) set_region("sonra");
    };
    auto arrived = subscribe_and_wait();
    ASSERT_TRUE(arrived.has_value()) << arrived.error().detail;
    EXPECT_EQ(*arrived, (ArrivalResult{"check", 500, std::nullopt}));
    // The subscription's print, the first check's and the one at 500 ms.
    EXPECT_EQ(calls_of("read_tree"), 3u);
    EXPECT_EQ(script->tree_limits.back(), (TreeLimits{1500, 8, false, true}));
}

TEST_F(ArrivalWait, ATreeEventBringsAFullCheckAtOnce) {
    set_region("önce");
    step.expect.region = region();
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 140ms) {
            set_region("sonra");
            events->send(target_pid, de::TreeChanged{});
        }
    };
    auto arrived = subscribe_and_wait();
    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(*arrived, (ArrivalResult{"event", 140, std::nullopt}));
}

TEST_F(ArrivalWait, MissingPartsOfOneAlternative) {
    const std::vector<TopWindow> before = {top("#32770", WindowKind::dialog), top("TMain")};
    WhereState where;
    where.mdi_child = "TMuayene";
    where.focus = FocusSummary{"TEdit", "Edit"};
    set_region("aynı");
    const RegionPrint same = *region_fingerprint(run, region().evidence, std::nullopt);
    const RegionPrint gone{RegionPrint::Kind::gone, {}, {}};
    RegionPrint other = same;
    other.hash = "0000000000000000";

    struct Case {
        const char* what;
        ArrivalSpec spec;
        std::vector<TopWindow> now;
        RegionPrint region_before;
        bool full;
        std::vector<std::string> missing;
    };
    const auto with_region = [](ArrivalSpec spec) {
        spec.region = region();
        return spec;
    };
    const Case cases[] = {
        {"one more dialog of the class",
         {WindowExpect{"#32770", {}}, {}, {}, {}},
         {top("#32770", WindowKind::dialog), top("#32770", WindowKind::dialog), top("TMain")},
         {},
         true,
         {}},
        {"the same count", {WindowExpect{"#32770", {}}, {}, {}, {}}, before, {}, true, {"window.opened"}},
        {"a hidden one does not count",
         {WindowExpect{"#32770", {}}, {}, {}, {}},
         {top("#32770", WindowKind::dialog, false), top("#32770", WindowKind::dialog), top("TMain")},
         {},
         true,
         {"window.opened"}},
        {"closed while one is left", {WindowExpect{{}, "#32770"}, {}, {}, {}}, before, {}, true, {"window.closed"}},
        {"closed with none before or now", {WindowExpect{{}, "TRapor"}, {}, {}, {}}, before, {}, true, {}},
        {"mdi child and focus hold", {{}, "TMuayene", FocusExpect{"TEdit", "Edit"}, {}}, before, {}, true, {}},
        {"every part in its order",
         {WindowExpect{"TYeni", "#32770"}, "TRecete", FocusExpect{"TEdit", "Pane"}, {}},
         before,
         {},
         true,
         {"window.opened", "window.closed", "mdiChild", "focus"}},
        {"the region waits while another part is missing",
         with_region({{}, "TRecete", {}, {}}),
         before,
         other,
         true,
         {"mdiChild"}},
        {"the region on a quick check", with_region({}), before, other, false, {"region"}},
        {"the region unchanged", with_region({}), before, same, true, {"region"}},
        {"the region changed", with_region({}), before, other, true, {}},
        {"the region was gone and is back", with_region({}), before, gone, true, {}},
    };
    for (const Case& c : cases) {
        const auto missing = arrival_missing_parts(run, c.spec, before, c.region_before, c.now, where, c.full);
        ASSERT_TRUE(missing.has_value()) << c.what;
        EXPECT_EQ(*missing, c.missing) << c.what;
    }

    // A region that vanished has changed; one gone before and after has not.
    {
        std::lock_guard guard(script->mutex);
        script->element_trees.clear();
    }
    EXPECT_EQ(*arrival_missing_parts(run, with_region({}), before, same, before, where, true),
              std::vector<std::string>{});
    EXPECT_EQ(*arrival_missing_parts(run, with_region({}), before, gone, before, where, true),
              std::vector<std::string>{"region"});
}

TEST_F(ArrivalWait, AnyOfEntriesAfterTheDirectPart) {
    script->focus = FocusSummary{"TEdit", "Edit"};
    step.expect.any_of = {ArrivalSpec{{}, "TRecete", {}, {}}, ArrivalSpec{{}, {}, FocusExpect{"TEdit", "Edit"}, {}}};
    auto arrived = subscribe_and_wait();
    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(*arrived, (ArrivalResult{"check", 0, 1}));

    // Neither entry by the deadline: the direct part held, the alternatives did not.
    run.deadline = at + 300ms;
    script->focus = FocusSummary{"TEdit", "Pane"};
    EXPECT_EQ(subscribe_and_wait().error(),
              (DriveFailure{DriveCode::NOT_ARRIVED, {{"why", "arrival"}, {"waiting", {"anyOf"}}}}));

    // A direct part that does not hold: the alternatives (and their region) are not looked at.
    set_region("x");
    step.expect.any_of.push_back(ArrivalSpec{{}, {}, {}, region()});
    step.expect.mdi_child = "TMuayene";
    run.deadline = at + 100ms;
    const std::size_t reads = calls_of("read_tree");
    EXPECT_EQ(subscribe_and_wait().error(),
              (DriveFailure{DriveCode::NOT_ARRIVED, {{"why", "arrival"}, {"waiting", {"mdiChild"}}}}));
    EXPECT_EQ(calls_of("read_tree"), reads + 1);  // the subscription's print only
}

TEST_F(ArrivalWait, StopsAndTheUserEndTheWait) {
    step.expect.window = WindowExpect{"#32770", std::nullopt};
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 60ms) run.env.drive->stopped = true;
    };
    EXPECT_EQ(subscribe_and_wait().error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_EQ(elapsed(), 60ms);

    run.env.drive->stopped = false;
    run.env.events = nullptr;
    const auto resumed = at;
    on_sleep = [&](SteadyClock::duration) {
        if (at - resumed >= 40ms) run.env.user_input->store(true);
    };
    EXPECT_EQ(subscribe_and_wait().error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_EQ(at - resumed, 40ms);
}

TEST_F(ArrivalWait, AnUnexpectedBoxIsAnsweredByThePolicy) {
    step.expect.window = WindowExpect{"TRapor", std::nullopt};
    step.policy.interruptions = {InterruptionRule{"#32770", InterruptionAction::stop, std::nullopt}};
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 100ms) open_dialog();
    };
    const auto failed = subscribe_and_wait();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, DriveCode::BLOCKED_BY_DIALOG);
    EXPECT_EQ(failed.error().detail.value("why", ""), "policy");
}

}  // namespace helvo::agent::arrival_tests

// On the fake desktop and the real clock (a step without a sleep of its own): the window the action opens is
// announced by its event, and that event ends the wait. How soon after the event is measured by bench_agent's
// BM_ArrivalAfterWindowEvent; a stop raised by another thread ends a wait whose window never comes.
namespace helvo::agent::arrival_tests::fake_desktop {

using namespace helvo::agent::fake;

constexpr uint32_t fake_pid = 1;

struct FakeArrival {
    std::shared_ptr<SharedFakeWorld> world;
    std::shared_ptr<FakeBackendFactory> factory;
    std::unique_ptr<Backend> backend;

    FakeArrival() {
        auto fixture = read_fixture_text(
            R"({"processes":[{"pid":1,"name":"hbys.exe","windows":[{"controlType":"Window","className":"TForm",)"
            R"("windowKind":"window","bounds":[0,0,1280,800]}]}]})");
        if (!fixture) throw std::runtime_error(fixture.error());
        world = make_shared_fake_world(std::move(*fixture));
        factory = std::make_shared<FakeBackendFactory>(world);
        backend = std::move(*factory->create_backend());
    }
    StepRun run() {
        DriveEnv env;
        env.pid = fake_pid;
        env.drive = std::make_shared<DriveControl>();
        env.events = factory->event_source();
        StepRun run = new_step_run(*backend, std::move(env));
        run.deadline = SteadyClock::now() + std::chrono::hours(1);
        return run;
    }
    void open_report() {
        FixtureNode window;
        window.class_name = "TRapor";
        window.control_type = "Window";
        window.tag = "report";
        window.window_kind = WindowKind::window;
        window.bounds = PixelRect{0, 0, 800, 600};
        std::lock_guard lock(world->mutex);
        apply_effect(world->world, Effect{effect::Open{fake_pid, std::move(window)}}, SteadyClock::now());
    }
};

TEST(ArrivalOnTheFakeDesktop, TheWindowEventEndsTheWaitAndAStopEndsAWaitForNothing) {
    FakeArrival desktop;
    Expect expect;
    expect.window = WindowExpect{"TRapor", std::nullopt};
    const StepRequest step;
    {
        StepRun run = desktop.run();
        auto watch = subscribe_arrival(run, expect);
        ASSERT_TRUE(watch && *watch);
        // The report opens while the wait waits, after its first look has found nothing (opened from another
        // thread after a pause, it could open during that look on a busy machine, which then sees it first).
        bool opened = false;
        run.sleep = [&](SteadyClock::duration d) {
            if (!std::exchange(opened, true)) desktop.open_report();
            std::this_thread::sleep_for(d);
        };
        const auto arrived = wait_arrival(run, step, expect, **watch, SteadyClock::now());
        ASSERT_TRUE(arrived.has_value()) << arrived.error().detail;
        EXPECT_TRUE(opened);
        EXPECT_EQ(arrived->by, "event");
    }
    {
        expect.window = WindowExpect{"TYok", std::nullopt};
        StepRun run = desktop.run();
        auto watch = subscribe_arrival(run, expect);
        ASSERT_TRUE(watch && *watch);
        std::jthread stopper([drive = run.env.drive] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            drive->raise_stop();
        });
        EXPECT_EQ(wait_arrival(run, step, expect, **watch, SteadyClock::now()).error().code, DriveCode::STOPPED);
    }
}

}  // namespace helvo::agent::arrival_tests::fake_desktop
