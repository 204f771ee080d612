#include <gtest/gtest.h>

#include <functional>

#include "test_paths.h"
#include "backend/fake/effects.h"
#include "fake_test_support.h"

namespace {

using namespace fake_test;
using namespace std::chrono_literals;

FakeWorld load_world(const std::string& name) {
    auto fixture = load_fixture(helvo::testing::source_path("/tests/fixtures/fake/") + name);
    EXPECT_TRUE(fixture.has_value()) << name << ": " << (fixture ? "" : fixture.error());
    return build_fake_world(fixture.value_or(Fixture{}));
}

// Each fixture of the shared library loads and shows the feature later suites rely on.
TEST(FixtureLibrary, EveryFixtureHoldsWhatItPromises) {
    const std::vector<std::pair<std::string, std::function<void(FakeWorld&)>>> cases = {
        {"main_window.json",
         [](FakeWorld& world) {
             for (const char* tag : {"mainWindow", "menuBar", "patientGrid", "row1002", "saveButton"}) {
                 EXPECT_TRUE(find_node_by_tag(world.nodes, tag).has_value()) << tag;
             }
             // What the save button's reaction does: the dialog opens 300 ms later, in front.
             const Instant start = std::chrono::steady_clock::now();
             for (const Effect& effect : world.reactions.at(0).effects) apply_effect(world, effect, start);
             run_scheduler_pass(world, start + 299ms);
             EXPECT_FALSE(find_node_by_tag(world.nodes, "savedDialog").has_value());
             run_scheduler_pass(world, start + 300ms);
             const auto dialog = find_node_by_tag(world.nodes, "savedDialog");
             ASSERT_TRUE(dialog.has_value());
             EXPECT_EQ(world.processes[0].windows.front(), *dialog);
         }},
        {"login_window.json",
         [](FakeWorld& world) { EXPECT_EQ(world.nodes.at(0).element.class_name, "HbysLoginForm"); }},
        {"chaos_box.json",
         [](FakeWorld& world) {
             EXPECT_EQ(world.faults.box_every_reads, 3u);
             ASSERT_TRUE(world.faults.chaos_box.has_value());
             // The box is not on the desktop until it pops up.
             EXPECT_FALSE(find_node_by_tag(world.nodes, world.faults.chaos_box->tag).has_value());
         }},
        {"hang_targets_list.json",
         [](FakeWorld& world) { EXPECT_EQ(world.faults.hang_ms.at("targets.list"), 60000u); }},
        {"panic_targets_list.json",
         [](FakeWorld& world) { EXPECT_EQ(world.faults.panic_on, std::vector<std::string>{"targets.list"}); }},
        {"integrity.json",
         [](FakeWorld& world) {
             EXPECT_EQ(world.processes.at(0).integrity, IntegrityLevel::high);
             EXPECT_TRUE(world.processes.at(1).token_access_denied);
             EXPECT_FALSE(world.processes.at(2).token_access_denied);
         }},
        {"clipboard_target_owner.json",
         [](FakeWorld& world) { EXPECT_EQ(world.clipboard.value().owner_pid, world.processes.at(0).pid); }},
        {"clipboard_other_owner.json",
         [](FakeWorld& world) {
             EXPECT_NE(world.clipboard.value().owner_pid, world.processes.at(0).pid);
             EXPECT_EQ(world.clipboard.value().owner_pid, world.processes.at(1).pid);
         }},
        {"scripted_events.json",
         [](FakeWorld& world) {
             ASSERT_EQ(world.events.size(), 2u);
             EXPECT_TRUE(std::holds_alternative<ScriptWindowOpened>(world.events[0].kind));
             EXPECT_TRUE(std::holds_alternative<ScriptExit>(world.events[1].kind));
         }},
        {"untagged_window.json",
         [](FakeWorld& world) {
             EXPECT_EQ(node_call_key(world.nodes, 0), "#0");
             EXPECT_EQ(node_call_key(world.nodes, 1), "#1");
         }},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        FakeWorld world = load_world(name);
        check(world);
    }
}

}  // namespace
