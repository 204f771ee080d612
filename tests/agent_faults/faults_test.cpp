#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend/fake/effects.h"
#include "backend/fake/faults.h"
#include "backend/fake/fixture_reader.h"
#include "core/logging.h"
#include "scripted_backend.h"
#include "backend/worker.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using namespace std::chrono_literals;

const Instant t0 = std::chrono::steady_clock::now();

FakeWorld world_from(const std::string& text) {
    auto fixture = read_fixture_text(text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return build_fake_world(fixture.value_or(Fixture{}));
}

std::shared_ptr<SharedFakeWorld> shared_from(const std::string& text) {
    auto shared = std::make_shared<SharedFakeWorld>();
    shared->world = world_from(text);
    return shared;
}

// Records every sleep instead of sleeping, and whether the world was free to lock while "asleep".
struct SleepLog {
    SharedFakeWorld* world = nullptr;
    std::vector<std::uint64_t> sleeps;  // microseconds
    bool slept_under_lock = false;

    ReadDelaySleep sleeper() {
        return [this](std::uint64_t duration) {
            sleeps.push_back(duration);
            if (world != nullptr) {
                if (world->mutex.try_lock()) {
                    world->mutex.unlock();
                } else {
                    slept_under_lock = true;
                }
            }
        };
    }
};

// One clinic window with a save button, and a second process, for the hooks that change the desktop.
const std::string clinic = R"({"processes":[
  {"pid":10,"name":"his.exe","windows":[
    {"controlType":"Window","className":"Main","tag":"main","children":[
      {"controlType":"Button","name":"Kaydet","tag":"save"},
      {"controlType":"Edit","tag":"note"}]}]},
  {"pid":20,"name":"other.exe","windows":[{"controlType":"Window","className":"Other","tag":"other"}]}]})";

// ---- the fault hook ----

TEST(FaultHook, HangSequenceIsUsedUpBeforeTheFixedHang) {
    FakeWorld world =
        world_from(R"({"processes":[],"faults":{"hangMs":{"act":50},"hangSequenceMs":{"act":[100,0,300]}}})");
    std::vector<std::optional<std::chrono::milliseconds>> hangs;
    for (int call = 0; call < 6; ++call) hangs.push_back(take_fault_plan(world, "act").hang);
    EXPECT_EQ(hangs, (std::vector<std::optional<std::chrono::milliseconds>>{100ms, 0ms, 300ms, 50ms, 50ms, 50ms}));
}

TEST(FaultHook, EachOperationReadsOnlyItsOwnEntries) {
    FakeWorld world = world_from(R"({"processes":[],"faults":{
        "hangMs":{"snapshot":20,"Act":70,"read_tree":5},
        "hangSequenceMs":{"focusChain":[]},
        "panicOn":["elementFromPoint","ACT"]}})");
    struct Case {
        const char* operation;
        FaultPlan plan;
    };
    const Case cases[] = {
        {"snapshot", {20ms, false}},
        // Names are compared byte for byte.
        {"act", {std::nullopt, false}},
        // An empty sequence falls back to hangMs, and there is none here.
        {"focusChain", {std::nullopt, false}},
        {"elementFromPoint", {std::nullopt, true}},
        {"targets.list", {std::nullopt, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(take_fault_plan(world, c.operation), c.plan) << c.operation;
}

TEST(FaultHook, SleepsTheHangWithoutHoldingTheWorld) {
    auto shared = shared_from(R"({"processes":[],"faults":{"hangMs":{"clipboardShape":250}}})");
    SleepLog log{shared.get()};
    take_fault(*shared, fault_key::clipboard_shape, log.sleeper());
    take_fault(*shared, fault_key::targets_list, log.sleeper());
    EXPECT_EQ(log.sleeps, (std::vector<std::uint64_t>{250'000}));
    EXPECT_FALSE(log.slept_under_lock);
}

TEST(FaultHook, PanicsAfterItsHangWithTheOperationNamed) {
    auto shared = shared_from(R"({"processes":[],"faults":{"hangMs":{"targets.list":40},"panicOn":["targets.list"]}})");
    SleepLog log{shared.get()};
    for (int call = 0; call < 2; ++call) {
        try {
            take_fault(*shared, fault_key::targets_list, log.sleeper());
            ADD_FAILURE() << "no panic on call " << call;
        } catch (const AgentPanic& panic) {
            EXPECT_STREQ(panic.what(), "sahte arka uç: targets.list için panik istendi");
        }
    }
    // Every call hangs first, then panics; the world is not left locked by the panic.
    EXPECT_EQ(log.sleeps.size(), 2u);
    ASSERT_TRUE(shared->mutex.try_lock());
    shared->mutex.unlock();
}

TEST(FaultHook, HugeHangsSaturateInsteadOfWrapping) {
    auto shared = shared_from(
        R"({"processes":[],"faults":{"hangMs":{"act":18446744073709551615},"nodeReadUs":18446744073709551615}})");
    SleepLog log;
    take_fault(*shared, fault_key::act, log.sleeper());
    sleep_node_read_delay(*shared, log.sleeper());
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(log.sleeps, (std::vector<std::uint64_t>{most, most}));
}

TEST(FaultHook, NodeReadDelaySleepsOnceAndOnlyWhenSet) {
    auto slow = shared_from(R"({"processes":[],"faults":{"nodeReadUs":750}})");
    auto quick = shared_from(R"({"processes":[]})");
    SleepLog log{slow.get()};
    sleep_node_read_delay(*slow, log.sleeper());
    sleep_node_read_delay(*quick, log.sleeper());
    EXPECT_EQ(log.sleeps, (std::vector<std::uint64_t>{750}));
    EXPECT_FALSE(log.slept_under_lock);
}

// A requested panic inside a worker job ends that job with INTERNAL and the worker thread with it; the next job
// runs on a fresh thread with a fresh backend, while the world goes on.
TEST(FaultHook, PanicIsCaughtAtTheWorkerBoundary) {
    init_logging(LogLevel::off);
    auto shared = shared_from(R"({"processes":[],"faults":{"panicOn":["act"]}})");
    auto factory =
        std::make_shared<helvo::agent::testing::ScriptedFactory>(std::make_shared<helvo::agent::testing::Script>());
    Worker worker(factory);
    auto job = [shared](Backend&) -> JobResult {
        take_fault(*shared, fault_key::act, [](std::uint64_t) {});
        return std::any(1);
    };
    const JobResult first = worker.call(5s, job);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().code, ErrorCode::Internal);
    EXPECT_EQ(worker.generation(), 1u);

    const JobResult second = worker.call(5s, [](Backend&) -> JobResult { return std::any(2); });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(worker.generation(), 2u);
    EXPECT_EQ(factory->created.load(), 2);
    EXPECT_EQ(worker.abandoned(), 0u);
}

// ---- effects by read number ----

TEST(ReadEffects, EachEntryFiresOnceAtItsOwnCounter) {
    FakeWorld world = world_from(clinic.substr(0, clinic.size() - 1) + R"(,"faults":{
        "beforeTopWindowSnapshot":{"2":[{"do":"rename","tag":"save","name":"ikinci"}]},
        "beforePathSnapshot":{"1":[{"do":"snapshotErrors","count":3}]}}})");
    const auto name_of = [&](std::string_view tag) {
        return world.nodes[*find_node_by_tag(world.nodes, tag)].element.name;
    };

    EXPECT_EQ(fire_read_effects(world, ReadEffects::before_top_window_snapshot, t0), 1u);
    EXPECT_EQ(name_of("save"), "Kaydet");  // entry 2 waits for the second read
    EXPECT_EQ(world.snapshot_errors, 0u);  // the path map has a counter of its own
    EXPECT_EQ(fire_read_effects(world, ReadEffects::before_top_window_snapshot, t0), 2u);
    EXPECT_EQ(name_of("save"), "ikinci");
    EXPECT_TRUE(world.faults.before_top_window_snapshot.empty());

    EXPECT_EQ(fire_read_effects(world, ReadEffects::before_path_snapshot, t0), 1u);
    EXPECT_EQ(world.snapshot_errors, 3u);
    EXPECT_EQ(world.top_window_reads, 2u);
    EXPECT_EQ(world.path_reads, 1u);
    EXPECT_EQ(world.snapshot_reads, 0u);
}

TEST(ReadEffects, CounterWrapsAndAFiredEntryStaysGone) {
    FakeWorld world =
        world_from(R"({"processes":[],"faults":{"beforePathSnapshot":{"1":[{"do":"snapshotErrors","count":1}]}}})");
    fire_read_effects(world, ReadEffects::before_path_snapshot, t0);
    world.snapshot_errors = 0;
    world.path_reads = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(fire_read_effects(world, ReadEffects::before_path_snapshot, t0), 0u);
    EXPECT_EQ(fire_read_effects(world, ReadEffects::before_path_snapshot, t0), 1u);
    EXPECT_EQ(world.snapshot_errors, 0u);
}

// ---- the chaos box ----

const std::string chaos = R"({"processes":[
  {"pid":5,"name":"gone.exe","windows":[{"controlType":"Window","className":"Gone","tag":"gone"}]},
  {"pid":10,"name":"his.exe","windows":[{"controlType":"Window","className":"Main","tag":"main"}]}],
  "faults":{"boxEveryReads":3,"chaosBox":{"controlType":"Window","className":"#32770","tag":"box",
    "children":[{"controlType":"Button","tag":"ok"}]}}})";

TEST(ChaosBox, OpensEveryThirdReadWhileNotOpenAndReopensAfterClosing) {
    FakeWorld world = world_from(chaos);
    world.processes[0].alive = false;  // the box goes to the first process that still runs
    const auto box_open = [&] { return find_node_by_tag(world.nodes, "box").has_value(); };

    std::vector<bool> open_after_read;
    for (int read = 1; read <= 9; ++read) {
        inject_chaos_box(world, t0);
        open_after_read.push_back(box_open());
        if (read == 7) apply_effect(world, Effect{effect::Close{"box"}}, t0);
    }
    EXPECT_EQ(open_after_read, (std::vector<bool>{false, false, true, true, true, true, true, false, true}));
    EXPECT_EQ(world.chaos_reads, 9u);
    // Opened again at read 9 as the newest window of pid 10; the closed one left the window list.
    ASSERT_EQ(world.processes[1].windows.size(), 2u);
    const NodeIndex newest = world.processes[1].windows.front();
    EXPECT_EQ(world.nodes[newest].element.tag, "box");
    EXPECT_EQ(world.nodes[newest].pid, 10u);
    EXPECT_EQ(world.nodes[newest].child_indices.size(), 1u);
    EXPECT_EQ(world.processes[0].windows.size(), 1u);
}

TEST(ChaosBox, StaysShutWhenOffWithoutAProcessOrWhenAnUntaggedElementLives) {
    FakeWorld off =
        world_from(R"({"processes":[],"faults":{"boxEveryReads":0,"chaosBox":{"controlType":"Window","tag":"box"}}})");
    inject_chaos_box(off, t0);
    EXPECT_EQ(off.chaos_reads, 0u);  // switched off: the counter does not move

    FakeWorld no_process =
        world_from(R"({"processes":[],"faults":{"boxEveryReads":1,"chaosBox":{"controlType":"Window","tag":"box"}}})");
    inject_chaos_box(no_process, t0);
    EXPECT_TRUE(no_process.nodes.empty());

    FakeWorld untagged = world_from(R"({"processes":[{"pid":1,"name":"a.exe","windows":[{"controlType":"Window"}]}],
        "faults":{"boxEveryReads":1,"chaosBox":{"controlType":"Window","className":"#32770"}}})");
    inject_chaos_box(untagged, t0);
    EXPECT_EQ(untagged.nodes.size(), 1u);
}

// ---- re-enabling ----

TEST(Reenable, OnlyDueEntriesLeaveInTheirOrder) {
    FakeWorld world = world_from(clinic);
    apply_effect(world, Effect{effect::DisableFor{"save", 100}}, t0);
    apply_effect(world, Effect{effect::DisableFor{"note", 300}}, t0);
    apply_effect(world, Effect{effect::DisableFor{"main", 0}}, t0);
    const auto enabled = [&](std::string_view tag) {
        return world.nodes[*find_node_by_tag(world.nodes, tag)].element.enabled;
    };

    apply_due_reenables(world, t0 + 100ms);  // due exactly now counts as due
    EXPECT_TRUE(enabled("save"));
    EXPECT_TRUE(enabled("main"));
    EXPECT_FALSE(enabled("note"));
    ASSERT_EQ(world.reenables.size(), 1u);
    apply_due_reenables(world, t0 + 299ms);
    EXPECT_FALSE(enabled("note"));
    apply_due_reenables(world, t0 + 301ms);
    EXPECT_TRUE(enabled("note"));
    EXPECT_TRUE(world.reenables.empty());
}

// ---- reactions and the call log ----

TEST(Reactions, FireInFileOrderOnceUnlessRepeatedAndEveryKeyIsLogged) {
    FakeWorld world = world_from(clinic.substr(0, clinic.size() - 1) + R"(,"reactions":[
        {"on":"invoke:save","effects":[{"do":"rename","tag":"note","name":"a"}]},
        {"on":"invoke:save","repeat":true,"effects":[{"do":"rename","tag":"main","name":"b"},
                                                      {"do":"snapshotErrors","count":1}]},
        {"on":"copy:note","effects":[{"do":"exit","pid":20}]}]})");
    const auto name_of = [&](std::string_view tag) {
        return world.nodes[*find_node_by_tag(world.nodes, tag)].element.name;
    };

    EXPECT_TRUE(fire_reactions(world, "invoke:save", t0));
    EXPECT_EQ(name_of("note"), "a");
    EXPECT_EQ(name_of("main"), "b");
    EXPECT_EQ(world.snapshot_errors, 1u);
    ASSERT_EQ(world.reactions.size(), 2u);
    EXPECT_EQ(world.reactions[0].on, "invoke:save");
    EXPECT_EQ(world.reactions[1].on, "copy:note");

    world.snapshot_errors = 0;
    apply_effect(world, Effect{effect::Rename{"note", "z"}}, t0);
    EXPECT_TRUE(fire_reactions(world, "invoke:save", t0 + 1ms));
    EXPECT_EQ(name_of("note"), "z");  // the one-shot reaction is gone
    EXPECT_EQ(world.snapshot_errors, 1u);

    // No match and a near miss: logged all the same.
    EXPECT_FALSE(fire_reactions(world, "clipboardRead", t0 + 2ms));
    EXPECT_FALSE(fire_reactions(world, "Invoke:save", t0 + 3ms));
    EXPECT_EQ(world.call_log, (std::vector<std::string>{"invoke:save", "invoke:save", "clipboardRead", "Invoke:save"}));
    EXPECT_EQ(world.call_times, (std::vector<Instant>{t0, t0 + 1ms, t0 + 2ms, t0 + 3ms}));
    EXPECT_TRUE(find_process(world, 20)->alive);
}

TEST(Reactions, AfterInABatchOnlySchedules) {
    FakeWorld world = world_from(clinic.substr(0, clinic.size() - 1) + R"(,"reactions":[
        {"on":"close:main","effects":[{"do":"after","ms":50,"effects":[{"do":"exit","pid":10}]}]}]})");
    EXPECT_TRUE(fire_reactions(world, "close:main", t0));
    EXPECT_TRUE(find_process(world, 10)->alive);
    ASSERT_EQ(world.pending_effects.size(), 1u);
    EXPECT_EQ(world.pending_effects[0].due, t0 + 50ms);
}

// ---- call keys ----

TEST(CallKeys, FormsOfEveryOperation) {
    FakeWorld world = world_from(R"({"processes":[{"pid":1,"name":"a.exe","windows":[
        {"controlType":"Window","tag":"main","children":[{"controlType":"Edit"}]}]}]})");
    const FakeNodes& nodes = world.nodes;
    struct Case {
        std::string key;
        const char* expected;
    };
    const Case cases[] = {
        {element_call_key(action_call_word(PatternAction::Kind::invoke), nodes, 0), "invoke:main"},
        {element_call_key(action_call_word(PatternAction::Kind::set_value), nodes, 1), "setValue:#1"},
        {element_call_key(action_call_word(PatternAction::Kind::select), nodes, 1), "select:#1"},
        {element_call_key(action_call_word(PatternAction::Kind::expand), nodes, 1), "expand:#1"},
        {element_call_key(action_call_word(PatternAction::Kind::collapse), nodes, 1), "collapse:#1"},
        {element_call_key("disabled", nodes, 0), "disabled:main"},
        {element_call_key(post_click_call_word(ClickKind::click), nodes, 0), "postClick:main"},
        {element_call_key(post_click_call_word(ClickKind::double_click), nodes, 0), "postDoubleClick:main"},
        {element_call_key(post_click_call_word(ClickKind::right_click), nodes, 0), "postRightClick:main"},
        {element_call_key(mouse_click_call_word(ClickKind::click), nodes, 1), "mouseClick:#1"},
        {element_call_key(mouse_click_call_word(ClickKind::right_click), nodes, 1), "mouseRightClick:#1"},
        {key_call_key(KeyStroke::named(KeyStroke::Kind::ctrl_a), nodes, 1), "key:Ctrl+A:#1"},
        {key_call_key(KeyStroke::of_char(U'ş'), nodes, 0), "key:Char:main"},
        {key_call_key(KeyStroke::named(KeyStroke::Kind::page_down), nodes, std::nullopt), "key:PageDown:"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.expected);
}

}  // namespace
