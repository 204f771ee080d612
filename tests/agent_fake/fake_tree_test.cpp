#include <gtest/gtest.h>

#include "backend/fake/fake_tree.h"
#include "fake_test_support.h"

namespace {

using namespace fake_test;

const std::string two_processes = R"({"processes":[
  {"pid":10,"name":"his.exe","windows":[
    {"controlType":"Window","className":"Main","tag":"main","children":[
      {"controlType":"Button","name":"Kaydet","tag":"save"},
      {"controlType":"Edit","name":"Ad"}],
     "heavyItems":2},
    {"controlType":"Window","className":"Login","tag":"login"}]},
  {"pid":20,"name":"other.exe","windows":[{"controlType":"Window","className":"Other"}]}]})";

std::vector<std::string> names(const FakeWorld& world) {
    std::vector<std::string> out;
    for (const FakeNode& node : world.nodes) out.push_back(node.element.name);
    return out;
}

TEST(FakeTree, ArenaFollowsTheFixtureDepthFirst) {
    const FakeWorld world = world_from(two_processes);
    // Window, two children, then two generated rows of a list item and three cells each.
    const std::vector<std::string> expected = {"",
                                               "Kaydet",
                                               "Ad",
                                               "Kayıt 1",
                                               "Kayıt 1 sütun 1",
                                               "Kayıt 1 sütun 2",
                                               "Kayıt 1 sütun 3",
                                               "Kayıt 2",
                                               "Kayıt 2 sütun 1",
                                               "Kayıt 2 sütun 2",
                                               "Kayıt 2 sütun 3",
                                               "",
                                               ""};
    EXPECT_EQ(names(world), expected);
    EXPECT_EQ(world.nodes[0].child_indices, (std::vector<NodeIndex>{1, 2, 3, 7}));
    EXPECT_EQ(world.nodes[7].child_indices, (std::vector<NodeIndex>{8, 9, 10}));
    EXPECT_EQ(world.nodes[9].parent_index, NodeIndex{7});
    EXPECT_EQ(world.nodes[11].element.tag, "login");
    EXPECT_FALSE(world.nodes[11].parent_index.has_value());

    ASSERT_EQ(world.processes.size(), 2u);
    EXPECT_EQ(world.processes[0].windows, (std::vector<NodeIndex>{0, 11}));
    EXPECT_EQ(world.processes[1].windows, (std::vector<NodeIndex>{12}));
    EXPECT_EQ(world.nodes[12].pid, 20u);
    EXPECT_EQ(world.nodes[8].pid, 10u);
    EXPECT_EQ(fake_window_handle(0), 1u);

    // Generated rows carry the zero value, not the fixture defaults.
    const FixtureNode& row = world.nodes[3].element;
    EXPECT_EQ(row.control_type, "ListItem");
    EXPECT_EQ(row.patterns, std::vector<std::string>{"SelectionItem"});
    EXPECT_FALSE(row.enabled || row.visible || row.focusable);
    EXPECT_EQ(world.nodes[10].element.control_type, "Text");
    EXPECT_TRUE(world.nodes[10].element.children.empty());
    EXPECT_TRUE(world.nodes[0].element.children.empty());
}

TEST(FakeTree, FindByTagSkipsRemovedEntries) {
    FakeWorld world = world_from(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","tag":"w","children":[
          {"controlType":"Button","tag":"twin"},{"controlType":"Button","tag":"twin"}]},
        {"controlType":"Window"}]}]})");
    EXPECT_EQ(find_node_by_tag(world.nodes, "twin"), NodeIndex{1});
    EXPECT_EQ(find_node_by_tag(world.nodes, ""), NodeIndex{3});
    EXPECT_EQ(find_node_by_tag(world.nodes, "Twin"), std::nullopt);
    remove_fake_node(world.nodes, 1);
    EXPECT_EQ(find_node_by_tag(world.nodes, "twin"), NodeIndex{2});
    remove_fake_node(world.nodes, 3);
    EXPECT_EQ(find_node_by_tag(world.nodes, ""), std::nullopt);
}

TEST(FakeTree, RemovalMarksTheSubtreeAndDropsItFromChildCounts) {
    FakeWorld world = world_from(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","children":[
          {"controlType":"Pane","focused":true,"children":[{"controlType":"Edit","focused":true}]},
          {"controlType":"Button"}]}]}]})");
    EXPECT_EQ(live_child_count(world.nodes, 0), 2u);
    remove_fake_node(world.nodes, 1);
    EXPECT_TRUE(world.nodes[1].removed && world.nodes[2].removed);
    EXPECT_FALSE(world.nodes[1].element.focused || world.nodes[2].element.focused);
    EXPECT_FALSE(world.nodes[3].removed);
    // The parent still names the entry, but reads count only live children.
    EXPECT_EQ(world.nodes[0].child_indices, (std::vector<NodeIndex>{1, 3}));
    EXPECT_EQ(live_child_count(world.nodes, 0), 1u);

    remove_fake_node(world.nodes, 0);
    for (const FakeNode& node : world.nodes) EXPECT_TRUE(node.removed);
    EXPECT_EQ(world.processes[0].windows, std::vector<NodeIndex>{0});
}

TEST(FakeTree, OwningWindowIsTheNearestEntryWithAWindow) {
    FakeWorld world = world_from(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","children":[{"controlType":"List","children":[{"controlType":"Text"}]}]}]}]})");
    EXPECT_EQ(owning_window_index(world.nodes, 2), 0u);
    EXPECT_EQ(owning_window_index(world.nodes, 0), 0u);
    world.nodes[1].element.has_hwnd = true;
    EXPECT_EQ(owning_window_index(world.nodes, 2), 1u);
    EXPECT_EQ(node_call_key(world.nodes, 2), "#2");
}

TEST(FakeTree, WindowPathsMatchEveryEntryAlongTheWay) {
    FakeWorld world = world_from(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","className":"Frame","visible":false},
        {"controlType":"Window","className":"Frame","children":[
          {"controlType":"Pane","className":"MDIClient","hasHwnd":true},
          {"controlType":"Pane","className":"MDIClient"}]},
        {"controlType":"Window","className":"Frame","children":[
          {"controlType":"Pane","className":"MDIClient","hasHwnd":true},
          {"controlType":"Pane","className":"MDIClient","hasHwnd":true}]}]}]})");
    const auto& windows = world.processes[0].windows;
    EXPECT_EQ(match_window_path(world.nodes, windows, {"Frame"}), (std::vector<NodeIndex>{1, 4}));
    // A child without its own window is no step of a window path.
    EXPECT_EQ(match_window_path(world.nodes, windows, {"Frame", "MDIClient"}), (std::vector<NodeIndex>{2, 5, 6}));
    remove_fake_node(world.nodes, 5);
    EXPECT_EQ(match_window_path(world.nodes, windows, {"Frame", "MDIClient"}), (std::vector<NodeIndex>{2, 6}));
    EXPECT_TRUE(match_window_path(world.nodes, windows, {"frame"}).empty());
    EXPECT_TRUE(match_window_path(world.nodes, windows, {"Frame", "Nothing", "MDIClient"}).empty());

    EXPECT_FALSE(fake_window_visible(world.nodes, 0));
    EXPECT_TRUE(fake_window_visible(world.nodes, 6));
    EXPECT_FALSE(fake_window_visible(world.nodes, 3));
}

TEST(FakeTree, PublishingReachesTheSubscriptionsThatAdmitTheEvent) {
    FakeWorld world = world_from(R"({"processes":[]})");
    Recorder focus_only(world, WatchFilter{.focus = true});
    Recorder values_only(world, WatchFilter{.values = true});
    Recorder everything(world, all_flags());
    {
        // A subscription whose receiver is gone is passed over without disturbing the others.
        auto [sender, receiver] = make_channel<DesktopEvent>();
        world.subscribers.push_back(FakeSubscriber{9, all_flags(), sender});
    }

    publish_desktop_event(world.subscribers, 7, desktop_event::Focus{3, "Main"});
    publish_desktop_event(world.subscribers, 8, desktop_event::TreeChanged{});
    publish_desktop_event(world.subscribers, 9, desktop_event::MenuStart{true});
    publish_desktop_event(world.subscribers, 9, desktop_event::Exit{});

    const auto focus_events = focus_only.take_kinds();
    ASSERT_EQ(focus_events.size(), 1u);
    EXPECT_EQ(focus_events[0].first, 7u);
    EXPECT_EQ(std::get<desktop_event::Focus>(focus_events[0].second), (desktop_event::Focus{3, "Main"}));

    const auto value_events = values_only.take_kinds();
    ASSERT_EQ(value_events.size(), 1u);
    EXPECT_EQ(value_events[0].first, 8u);
    EXPECT_TRUE(std::holds_alternative<desktop_event::TreeChanged>(value_events[0].second));

    // Menus, clicks and exits never travel this way, whatever the flags say.
    EXPECT_EQ(everything.take().size(), 2u);
}

}  // namespace
