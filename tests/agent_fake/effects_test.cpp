#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "backend/fake/effects.h"
#include "fake_test_support.h"

namespace {

using namespace fake_test;
using namespace std::chrono_literals;
namespace fx = helvo::agent::fake::effect;
namespace ev = helvo::agent::desktop_event;

const Instant t0 = std::chrono::steady_clock::now();

const std::string desktop = R"({"processes":[
  {"pid":10,"name":"his.exe","windows":[
    {"controlType":"Window","className":"Main","tag":"main","children":[
      {"controlType":"List","tag":"list","children":[{"controlType":"Text","tag":"cell"}]},
      {"controlType":"Button","tag":"save","focused":true}]}]},
  {"pid":20,"name":"other.exe","windows":[{"controlType":"Window","className":"Other","tag":"other"}]}],
  "clipboard":{"text":"eski","ownerPid":10,"sequence":4294967295}})";

FixtureNode window_node(std::string class_name, std::string tag) {
    FixtureNode node;
    node.control_type = "Window";
    node.class_name = std::move(class_name);
    node.tag = std::move(tag);
    return node;
}

void apply(FakeWorld& world, EffectKind kind, Instant now = t0) { apply_effect(world, Effect{std::move(kind)}, now); }

TEST(ApplyEffect, OpenPutsTheNewWindowInFrontAndAnnouncesIt) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());
    FixtureNode dialog = window_node("Dlg", "dialog");
    dialog.window_kind = WindowKind::dialog;
    dialog.children.push_back(window_node("Inner", ""));
    apply(world, fx::Open{10, dialog});
    apply(world, fx::Open{10, window_node("Later", "")});

    // Arena: 0..3 from the fixture's first process, 4 from the second, then the dialog (5, 6) and the later one.
    EXPECT_EQ(world.processes[0].windows, (std::vector<NodeIndex>{7, 5, 0}));
    EXPECT_EQ(world.nodes[6].parent_index, NodeIndex{5});
    EXPECT_EQ(world.nodes[6].pid, 10u);
    const auto events = recorder.take_kinds();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0],
              (std::pair<std::uint32_t, DesktopEvent::Kind>{10, ev::WindowOpened{6, "Dlg", WindowKind::dialog}}));
    EXPECT_TRUE(std::holds_alternative<ev::TreeChanged>(events[1].second));
    EXPECT_EQ(events[2].second, (DesktopEvent::Kind{ev::WindowOpened{8, "Later", WindowKind::window}}));

    // A pid that no process has: the window still enters the arena and the events still go out.
    apply(world, fx::Open{99, window_node("Stray", "stray")});
    EXPECT_EQ(world.processes[0].windows.size(), 3u);
    EXPECT_EQ(world.processes[1].windows.size(), 1u);
    EXPECT_EQ(find_node_by_tag(world.nodes, "stray"), NodeIndex{8});
    const auto stray = recorder.take_kinds();
    ASSERT_EQ(stray.size(), 2u);
    EXPECT_EQ(stray[0].first, 99u);
}

TEST(ApplyEffect, CloseRemovesTheElementAndTellsWhatClosed) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());

    apply(world, fx::Close{"list"});
    EXPECT_TRUE(world.nodes[1].removed && world.nodes[2].removed);
    auto events = recorder.take_kinds();
    ASSERT_EQ(events.size(), 1u);  // not a top-level window: only the tree changed
    EXPECT_EQ(events[0].first, 10u);
    EXPECT_TRUE(std::holds_alternative<ev::TreeChanged>(events[0].second));

    apply(world, fx::Close{"main"});
    EXPECT_TRUE(world.processes[0].windows.empty());
    EXPECT_TRUE(world.nodes[3].removed);
    events = recorder.take_kinds();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second, (DesktopEvent::Kind{ev::WindowClosed{1, "Main"}}));

    apply(world, fx::Close{"main"});  // already gone
    apply(world, fx::Close{"absent"});
    EXPECT_TRUE(recorder.take().empty());
}

TEST(ApplyEffect, FocusMovesToTheTaggedElementOnly) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());
    // A removed element that still holds the flag loses it too.
    world.nodes[1].removed = true;
    world.nodes[1].element.focused = true;

    apply(world, fx::Focus{"cell"});
    apply(world, fx::Focus{"other"});
    EXPECT_FALSE(world.nodes[1].element.focused);
    EXPECT_FALSE(world.nodes[3].element.focused);
    EXPECT_TRUE(world.nodes[4].element.focused);
    const auto events = recorder.take_kinds();
    ASSERT_EQ(events.size(), 2u);
    // The cell has no window of its own: the event names its owning window.
    EXPECT_EQ(events[0], (std::pair<std::uint32_t, DesktopEvent::Kind>{10, ev::Focus{1, "Main"}}));
    EXPECT_EQ(events[1], (std::pair<std::uint32_t, DesktopEvent::Kind>{20, ev::Focus{5, "Other"}}));

    apply(world, fx::Focus{"absent"});
    EXPECT_TRUE(world.nodes[4].element.focused);
}

TEST(ApplyEffect, ClipboardSequenceStartsAtOneAndWraps) {
    FakeWorld world = world_from(desktop);
    apply(world, fx::Clipboard{"yeni", std::nullopt});
    ASSERT_TRUE(world.clipboard.has_value());
    EXPECT_EQ(*world.clipboard, (FixtureClipboard{std::nullopt, "yeni", {"CF_UNICODETEXT"}, 0}));

    FakeWorld empty = world_from(R"({"processes":[]})");
    apply(empty, fx::Clipboard{"ilk", 10});
    EXPECT_EQ(*empty.clipboard, (FixtureClipboard{10, "ilk", {"CF_UNICODETEXT"}, 1}));
}

TEST(ApplyEffect, FlagsCountersAndProcesses) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());
    apply(world, fx::Exit{20});
    apply(world, fx::Foreground{20});
    apply(world, fx::UserInput{});
    apply(world, fx::ActionError{});
    apply(world, fx::SnapshotErrors{2});
    apply(world, fx::SnapshotErrors{2});
    apply(world, fx::Exit{77});
    EXPECT_FALSE(world.processes[1].alive);
    EXPECT_EQ(world.processes[1].windows.size(), 1u);
    EXPECT_EQ(world.foreground_pid, 20u);
    EXPECT_TRUE(world.user_input && world.action_error);
    EXPECT_EQ(world.snapshot_errors, 2u);
    EXPECT_TRUE(recorder.take().empty());
}

TEST(ApplyEffect, DelaysAndAgesSaturate) {
    FakeWorld world = world_from(desktop);
    apply(world, fx::DisableFor{"save", 0});
    apply(world, fx::DisableFor{"main", std::numeric_limits<std::uint64_t>::max()});
    apply(world, fx::DisableFor{"absent", 5});
    EXPECT_FALSE(world.nodes[3].element.enabled);
    ASSERT_EQ(world.reenables.size(), 2u);
    EXPECT_EQ(world.reenables[0].node, 3u);
    EXPECT_EQ(world.reenables[0].due, t0);
    EXPECT_EQ(world.reenables[1].due, Instant::max());

    apply(world, fx::AgeRefs{1500});
    EXPECT_EQ(world.ref_age, 1500ms);
    apply(world, fx::AgeRefs{std::numeric_limits<std::uint64_t>::max()});
    apply(world, fx::AgeRefs{1});
    EXPECT_EQ(world.ref_age, std::chrono::milliseconds::max());

    apply(world, fx::After{std::numeric_limits<std::uint64_t>::max(), {}});
    EXPECT_EQ(world.pending_effects.at(0).due, Instant::max());
}

TEST(ApplyEffect, SetChildrenReplacesTheSubtree) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());
    FixtureNode row;
    row.control_type = "ListItem";
    row.heavy_items = 1;
    apply(world, fx::SetChildren{"list", {row, row}});
    EXPECT_TRUE(world.nodes[2].removed);
    // Each new row brings one generated item with three cells: 5 entries per row, from index 5 on.
    EXPECT_EQ(world.nodes[1].child_indices, (std::vector<NodeIndex>{5, 10}));
    EXPECT_EQ(world.nodes[10].parent_index, NodeIndex{1});
    EXPECT_EQ(world.nodes[14].pid, 10u);
    EXPECT_EQ(live_child_count(world.nodes, 1), 2u);
    ASSERT_EQ(recorder.take_kinds().size(), 1u);

    apply(world, fx::SetChildren{"list", {}});
    EXPECT_TRUE(world.nodes[1].child_indices.empty());
    EXPECT_TRUE(world.nodes[5].removed && world.nodes[14].removed);
}

TEST(ApplyEffect, RenameMessagesAndVisibility) {
    FakeWorld world = world_from(desktop);
    Recorder recorder(world, all_flags());
    apply(world, fx::Rename{"save", "Kaydet"});
    EXPECT_EQ(world.nodes[3].element.name, "Kaydet");
    EXPECT_EQ(recorder.take().size(), 1u);

    world.nodes[3].element.messages = {{"WM_COPY", "eski"}, {"WM_GETTEXT", "başlık"}};
    apply(world, fx::SetMessages{"save", {{"WM_COPY", "yeni"}, {"CTRL_C", "kopya"}}});
    EXPECT_EQ(world.nodes[3].element.messages,
              (std::map<std::string, std::string>{{"CTRL_C", "kopya"}, {"WM_COPY", "yeni"}, {"WM_GETTEXT", "başlık"}}));
    EXPECT_TRUE(recorder.take().empty());

    // By window class: the frontmost window of that class in the first process that has one, ended or not.
    apply(world, fx::Open{20, window_node("Main", "front")});
    world.processes[0].alive = false;
    recorder.take();
    apply(world, fx::SetVisible{"", "Main", false});
    EXPECT_FALSE(world.nodes[0].element.visible);
    EXPECT_TRUE(world.nodes[5].element.visible);
    EXPECT_EQ(recorder.take_kinds().at(0).first, 10u);

    // Without a class: by tag, where the empty tag means the first live untagged element.
    world.nodes[0].element.tag = "";
    apply(world, fx::SetVisible{"", std::nullopt, false});
    apply(world, fx::SetVisible{"", "Absent", true});
    EXPECT_FALSE(world.nodes[0].element.visible);
    EXPECT_EQ(recorder.take().size(), 1u);
}

TEST(ApplyEffect, CursorsMoveWithinTheirValues) {
    FakeWorld world = world_from(desktop);
    const std::vector<std::string> abc = {"a", "b", "c"};
    struct Step {
        std::int64_t step;
        bool reset;
        std::string written;
    };
    const std::vector<Step> steps = {
        {1, false, "b"},
        {5, false, "c"},
        {-9, false, "a"},
        {2, false, "c"},
        {0, true, "a"},
        {std::numeric_limits<std::int64_t>::max(), false, "c"},
        {std::numeric_limits<std::int64_t>::min(), false, "a"},
    };
    for (const Step& s : steps) {
        apply(world, fx::Cursor{"rows", s.reset, s.step, "save", "WM_GETTEXT", abc});
        EXPECT_EQ(world.nodes[3].element.messages.at("WM_GETTEXT"), s.written) << "step " << s.step;
    }
    // Cursors of one name share their position whatever their element and key.
    apply(world, fx::Cursor{"rows", false, 1, "main", "WM_COPY", abc});
    EXPECT_EQ(world.nodes[0].element.messages.at("WM_COPY"), "b");

    apply(world, fx::Cursor{"empty", false, 3, "save", "CTRL_C", {}});
    EXPECT_EQ(world.cursors.at("empty"), 0);
    EXPECT_FALSE(world.nodes[3].element.messages.contains("CTRL_C"));
    apply(world, fx::Cursor{"lost", false, 1, "absent", "k", abc});
    EXPECT_EQ(world.cursors.at("lost"), 1);
}

TEST(EffectScheduler, AfterWaitsForAPassAtOrPastItsDueTime) {
    FakeWorld world = world_from(desktop);
    apply(world, fx::After{0, {{fx::Rename{"save", "sıfır"}}}});
    EXPECT_EQ(world.nodes[3].element.name, "");  // never applied by the after itself
    run_scheduler_pass(world, t0);
    EXPECT_EQ(world.nodes[3].element.name, "sıfır");
    EXPECT_TRUE(world.pending_effects.empty());

    apply(world, fx::After{100, {{fx::After{50, {{fx::Rename{"save", "iç"}}}}}}});
    run_scheduler_pass(world, t0 + 99ms);
    EXPECT_EQ(world.pending_effects.size(), 1u);
    run_scheduler_pass(world, t0 + 100ms);
    // The inner delay starts when the outer batch is applied, and waits for a later pass even when due.
    ASSERT_EQ(world.pending_effects.size(), 1u);
    EXPECT_EQ(world.pending_effects[0].due, t0 + 150ms);
    run_scheduler_pass(world, t0 + 149ms);
    EXPECT_EQ(world.nodes[3].element.name, "sıfır");
    run_scheduler_pass(world, t0 + 150ms);
    EXPECT_EQ(world.nodes[3].element.name, "iç");
}

TEST(EffectScheduler, DueBatchesRunInSchedulingOrder) {
    FakeWorld world = world_from(desktop);
    apply(world, fx::After{50, {{fx::Rename{"save", "first"}}, {fx::Rename{"main", "first"}}}});
    apply(world, fx::After{10, {{fx::Rename{"save", "second"}}}});
    apply(world, fx::After{500, {{fx::Rename{"main", "late"}}}});
    apply(world, fx::After{0, {{fx::After{0, {{fx::Rename{"list", "nested"}}}}}}});

    run_scheduler_pass(world, t0 + 60ms);
    // The later-scheduled batch was due first but runs second.
    EXPECT_EQ(world.nodes[3].element.name, "second");
    EXPECT_EQ(world.nodes[0].element.name, "first");
    // Waiting batches keep their order, with the ones scheduled during the pass behind them.
    ASSERT_EQ(world.pending_effects.size(), 2u);
    EXPECT_EQ(world.pending_effects[0].due, t0 + 500ms);
    EXPECT_EQ(world.pending_effects[1].due, t0 + 60ms);
    run_scheduler_pass(world, t0 + 60ms);
    EXPECT_EQ(world.nodes[1].element.name, "nested");
    EXPECT_EQ(world.pending_effects.size(), 1u);
}

template <class Predicate>
bool eventually(Predicate predicate) {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(EffectScheduler, ThreadAppliesDueEffectsAndLetsTheWorldGo) {
    auto shared = std::make_shared<SharedFakeWorld>();
    shared->world = world_from(desktop);
    {
        std::lock_guard lock(shared->mutex);
        apply_effect(shared->world, Effect{fx::After{0, {{fx::Rename{"save", "zamanında"}}}}},
                     std::chrono::steady_clock::now());
    }
    ASSERT_TRUE(start_effect_scheduler(shared));
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(shared->mutex);
        return shared->world.nodes[3].element.name == "zamanında";
    }));

    // Between passes the thread holds only a weak reference: the world ends with its last owner.
    const std::weak_ptr<SharedFakeWorld> watch = shared;
    shared.reset();
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

}  // namespace
