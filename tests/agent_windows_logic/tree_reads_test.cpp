#include <gtest/gtest.h>

#include "scripted_desktop.h"

namespace {

using namespace win_test;

Spec button(std::string tag = {}) { return Spec{"Button", "Button", {}, target_pid, {}, 0, std::move(tag)}; }
Spec outline(std::vector<std::uint32_t> levels) {
    Spec tree{"Tree", "SysTreeView32"};
    for (std::uint32_t level : levels) tree.kids.push_back(Spec{"TreeItem", "", {}, target_pid, level});
    return tree;
}
Spec grid(std::vector<std::string> kid_types, std::string type = "DataGrid", std::string cls = "Grid") {
    Spec g{std::move(type), std::move(cls)};
    for (auto& t : kid_types) g.kids.push_back(Spec{t, ""});
    return g;
}

// Both walks must give the same trees: the live one reads a child list per node, the batch one a whole subtree.
struct WalkCase {
    std::string name;
    Spec tree;
    TreeLimits limits;
    std::string shape;
    bool truncated;
};

std::vector<WalkCase> walk_cases() {
    const Spec window{"Window",
                      "Main",
                      {Spec{"Pane", "P1", {button(), button(), button()}}, Spec{"Pane", "P2", {button(), button()}}}};
    return {
        {"maxNodes 0 reads one node", window, {0, 3}, "Window:2", true},
        {"maxNodes 1 reads one node", window, {1, 3}, "Window:2", true},
        {"maxNodes 1 without children", button(), {1, 3}, "Button:0", false},
        {"depth 0 counts without reading", window, {100, 0}, "Window:2", false},
        {"depth 1", window, {100, 1}, "Window:2[Pane:3 Pane:2]", false},
        // depth-first with one budget: the rest of every enclosing list stays unread, counts stay whole
        {"shared budget", window, {4, 3}, "Window:2[Pane:3[Button:0 Button:0]]", true},
        {"budget exactly enough",
         window,
         {8, 3},
         "Window:2[Pane:3[Button:0 Button:0 Button:0] Pane:2[Button:0 Button:0]]",
         false},
        {"other process's children are neither read nor counted",
         Spec{"Window", "Main", {button(), Spec{"Pane", "Hosted", {button()}, other_pid}, button()}},
         {100, 2},
         "Window:2[Button:0 Button:0]",
         false},
        {"pruned grid keeps its header",
         Spec{"Window", "Main", {grid({"Header", "DataItem", "DataItem", "DataItem"})}},
         {100, 3, true},
         "Window:1[DataGrid:2[Header:0]]",
         false},
        {"pruned grid with two headers",
         Spec{"Window", "Main", {grid({"Header", "Header", "Header", "DataItem"})}},
         {100, 3, true},
         "Window:1[DataGrid:3[Header:0 Header:0]]",
         false},
        {"pruned grid of headers only",
         Spec{"Window", "Main", {grid({"Header", "Header"})}},
         {100, 3, true},
         "Window:1[DataGrid:2[Header:0 Header:0]]",
         false},
        {"pruned empty grid", Spec{"Window", "Main", {grid({})}}, {100, 3, true}, "Window:1[DataGrid:0]", false},
        {"pruned tree", Spec{"Window", "Main", {outline({0, 1, 1})}}, {100, 3, true}, "Window:1[Tree:1]", false},
        {"grid by class name",
         Spec{"Window", "Main", {grid({"Header", "Custom"}, "Pane", "TcxGRİDSite")}},
         {100, 3, true},
         "Window:1[Pane:2[Header:0]]",
         false},
        {"pruned grid at the depth limit still peeks",
         Spec{"Window", "Main", {grid({"Header", "DataItem"})}},
         {100, 1, true},
         "Window:1[DataGrid:2]",
         false},
        {"the start element is never pruned",
         grid({"Header", "DataItem", "DataItem"}),
         {100, 1, true},
         "DataGrid:3[Header:0 DataItem:0 DataItem:0]",
         false},
        {"without pruning a grid is read whole",
         Spec{"Window", "Main", {grid({"Header", "DataItem"})}},
         {100, 3},
         "Window:1[DataGrid:2[Header:0 DataItem:0]]",
         false},
        {"levels 0 1 1 0 nest",
         outline({0, 1, 1, 0}),
         {100, 1},
         "Tree:2[TreeItem:2[TreeItem:0 TreeItem:0] TreeItem:0]",
         false},
        {"levels 1 0 stay flat", outline({1, 0}), {100, 1}, "Tree:2[TreeItem:0 TreeItem:0]", false},
        {"all on one level stay flat", outline({0, 0, 0}), {100, 1}, "Tree:3[TreeItem:0 TreeItem:0 TreeItem:0]", false},
    };
}

TEST(WindowsTreeReads, LiveAndBatchWalksFollowBudgetDepthAndPruning) {
    for (const WalkCase& c : walk_cases()) {
        for (bool batch : {false, true}) {
            SCOPED_TRACE(c.name + (batch ? " (batch)" : " (live)"));
            Rig rig;
            rig.desktop.bind_window(rig.desktop.add_window({.cls = c.tree.cls}), rig.desktop.add_tree(c.tree));
            TreeLimits limits = c.limits;
            limits.batch = batch;
            auto read = read_tree(rig.uia, target_pid, TopWindowScope{0}, limits);
            ASSERT_TRUE(read) << read.error().message;
            EXPECT_EQ(shape(read->root), c.shape);
            EXPECT_EQ(read->truncated, c.truncated);
            EXPECT_EQ(rig.desktop.subtree_calls, batch ? 1 : 0);
        }
    }
}

TEST(WindowsTreeReads, HeaderPeekWalksAFewSiblingsOfAHugeGrid) {
    Rig rig;
    std::vector<std::string> kids = {"Header"};
    kids.insert(kids.end(), 5000, "DataItem");
    Spec window{"Window", "Main", {grid(kids)}};
    rig.desktop.bind_window(rig.desktop.add_window({.cls = "Main"}), rig.desktop.add_tree(window));
    auto read = read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{1000, 5, true});
    ASSERT_TRUE(read);
    EXPECT_EQ(shape(read->root), "Window:1[DataGrid:2[Header:0]]");
    EXPECT_LE(rig.desktop.sibling_steps, 3);
    // One children request for the window and one for the header (its own children; the grid's are peeked).
    EXPECT_EQ(rig.desktop.children_calls, 2);
}

TEST(WindowsTreeReads, DepthLimitCountsChildrenWithTheLightRequest) {
    Rig rig;
    Spec window{"Window", "Main", {button(), Spec{"Pane", "Hosted", {}, other_pid}, button()}};
    rig.desktop.bind_window(rig.desktop.add_window({.cls = "Main"}), rig.desktop.add_tree(window));
    auto read = read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 0});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->root.props.child_count, 2u);
    EXPECT_TRUE(read->root.children.empty());
    EXPECT_FALSE(read->truncated);
    EXPECT_EQ(rig.desktop.children_calls, 0);
    EXPECT_EQ(rig.desktop.pid_calls, 1);
}

TEST(WindowsTreeReads, AVanishedChildIsDroppedAndOtherFailuresEndTheRead) {
    Rig rig;
    Spec window{"Window", "Main", {button("a"), Spec{"Pane", "P", {button()}, target_pid, {}, 0, "gone"}, button("c")}};
    rig.desktop.bind_window(rig.desktop.add_window({.cls = "Main"}), rig.desktop.add_tree(window));
    rig.desktop.element(rig.desktop.find("gone")).gone = true;
    auto read = read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 3});
    ASSERT_TRUE(read);
    EXPECT_EQ(shape(read->root), "Window:3[Button:0 Button:0]");

    rig.desktop.element(rig.desktop.find("gone")).gone = false;
    rig.desktop.element(rig.desktop.find("gone")).children_error = map_uia_error(0x80004005);
    EXPECT_EQ(read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 3}),
              std::unexpected(AgentError::make(ErrorCode::Backend, "UI Automation hatası (0x80004005).")));
    rig.desktop.element(rig.desktop.find("gone")).children_error = map_uia_error(0x80131505);
    EXPECT_EQ(read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 3}).error().code, ErrorCode::Timeout);
}

TEST(WindowsTreeReads, EveryNodeGetsAFreshReferenceAfterItsChildren) {
    Rig rig;
    rig.desktop.bind_window(rig.desktop.add_window({.cls = "Main"}),
                            rig.desktop.add_tree(Spec{"Window", "Main", {button("a"), button("b")}}));
    auto first = read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 1});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->root.children[0].props.ref, "w1");
    EXPECT_EQ(first->root.children[1].props.ref, "w2");
    EXPECT_EQ(first->root.props.ref, "w3");
    auto again = read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{100, 1});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->root.props.ref, "w6");
    auto b = rig.refs.lookup(target_pid, "w2");
    ASSERT_TRUE(b);
    EXPECT_EQ(ScriptedDesktop::index_of(*b), rig.desktop.find("b"));
}

TEST(WindowsTreeReads, ElementScopeReadsBelowAReferenceWithItsAncestors) {
    Rig rig;
    Spec window{
        "Window",
        "Main",
        {Spec{
            "Pane",
            "Body",
            {Spec{"List", "Lst", {Spec{"ListItem", "", {}, target_pid, {}, 0, "item"}}, target_pid, {}, 0, "list"}}}}};
    const int root = rig.desktop.add_tree(window);
    rig.desktop.element(root).bounds = PixelRect{100, 50, 800, 600};
    rig.desktop.element(rig.desktop.find("list")).bounds = PixelRect{120, 80, 300, 200};
    const std::string ref = rig.refs.issue(target_pid, rig.desktop.handle(rig.desktop.find("list")));

    auto read = read_tree(rig.uia, target_pid, ElementScope{ref}, TreeLimits{100, 2, true});
    ASSERT_TRUE(read);
    EXPECT_EQ(shape(read->root), "List:1[ListItem:0]");
    EXPECT_EQ(read->ancestors, (std::vector<AncestorStep>{{"Window", "Main"}, {"Pane", "Body"}}));
    EXPECT_EQ(read->window_bounds, (PixelRect{100, 50, 800, 600}));

    const AgentError unknown =
        AgentError::make(ErrorCode::UnknownRef, "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");
    EXPECT_EQ(read_tree(rig.uia, other_pid, ElementScope{ref}, TreeLimits{100, 2}), std::unexpected(unknown));
    rig.desktop.element(rig.desktop.find("list")).gone = true;
    EXPECT_EQ(read_tree(rig.uia, target_pid, ElementScope{ref}, TreeLimits{100, 2}),
              std::unexpected(element_gone_error()));
    EXPECT_TRUE(rig.refs.lookup(target_pid, ref));  // the entry stays

    // A top-level window's read has no ancestors; its own bounds are the window's.
    rig.desktop.bind_window(rig.desktop.add_window({.cls = "Main"}), root);
    auto top = read_tree(rig.uia, target_pid, TopWindowScope{0}, TreeLimits{100, 0});
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->ancestors.empty());
    EXPECT_EQ(top->window_bounds, (PixelRect{100, 50, 800, 600}));
}

TEST(WindowsTreeReads, ScopeWindowFailures) {
    Rig rig;
    rig.desktop.add_window({.cls = "Main", .visible = false});
    EXPECT_EQ(read_tree(rig.uia, target_pid, ForegroundScope{}, TreeLimits{}).error().message,
              "Hedef uygulamanın görünür bir penceresi yok.");
    EXPECT_EQ(read_tree(rig.uia, target_pid, TopWindowScope{1}, TreeLimits{}).error().message,
              "Pencere dizilişi okuma sırasında değişti.");
    // The window has no element (it closed between the calls).
    EXPECT_EQ(read_tree(rig.uia, target_pid, TopWindowScope{0}, TreeLimits{}), std::unexpected(element_gone_error()));
}

TEST(WindowsTreeReads, PathReadsGiveEachWindowItsOwnBudget) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    const WindowHandle hidden = d.add_window({.cls = "Frame", .visible = false});
    const WindowHandle a = d.add_window({.cls = "Frame", .rect = PixelRect{0, 0, 640, 480}});
    d.add_window({.pid = other_pid, .cls = "Frame"});
    const WindowHandle b = d.add_window({.cls = "Frame", .rect = PixelRect{10, 10, 200, 100}});
    const WindowHandle a_body = d.add_window({.cls = "Body", .visible = false, .parent = a});
    const WindowHandle b_body = d.add_window({.cls = "Body", .parent = b});
    d.add_window({.cls = "Other", .parent = b});
    d.bind_window(hidden, d.add_tree(Spec{"Window", "Frame", {button()}}));
    d.bind_window(a, d.add_tree(Spec{"Window", "Frame", {button(), button()}}));
    d.bind_window(b, d.add_tree(Spec{"Window", "Frame", {button(), button()}}));
    d.bind_window(a_body, d.add_tree(Spec{"Pane", "Body", {button(), button()}}));
    d.bind_window(b_body, d.add_tree(Spec{"Pane", "Body", {button()}}));

    auto tops = read_tree_by_path(rig.uia, target_pid, {EvidenceStep{"Frame"}}, TreeLimits{2, 1});
    ASSERT_TRUE(tops);
    ASSERT_EQ(tops->size(), 2u);  // the hidden and the other program's windows are not candidates
    for (const TreeRead& read : *tops) {
        EXPECT_EQ(shape(read.root), "Window:2[Button:0]");
        EXPECT_TRUE(read.truncated);
        EXPECT_TRUE(read.ancestors.empty());
    }
    EXPECT_EQ((*tops)[0].window_bounds, (PixelRect{0, 0, 640, 480}));

    // Child steps match hidden windows too; each result names its parent windows.
    auto bodies =
        read_tree_by_path(rig.uia, target_pid, {EvidenceStep{"Frame"}, EvidenceStep{"Body"}}, TreeLimits{100, 1});
    ASSERT_TRUE(bodies);
    ASSERT_EQ(bodies->size(), 2u);
    EXPECT_EQ(shape((*bodies)[0].root), "Pane:2[Button:0 Button:0]");
    EXPECT_EQ((*bodies)[1].ancestors, (std::vector<AncestorStep>{{"", "Frame"}}));
    EXPECT_EQ((*bodies)[1].window_bounds, (PixelRect{10, 10, 200, 100}));

    EXPECT_EQ(read_tree_by_path(rig.uia, target_pid, {EvidenceStep{"Nothing"}}, TreeLimits{}), std::vector<TreeRead>{});
    EXPECT_EQ(read_tree_by_path(rig.uia, target_pid, {}, TreeLimits{}), std::vector<TreeRead>{});

    // A window whose element is gone is skipped; any other failure ends the call.
    d.element(ScriptedDesktop::index_of(*d.from_window(a))).gone = true;
    auto rest = read_tree_by_path(rig.uia, target_pid, {EvidenceStep{"Frame"}}, TreeLimits{100, 1});
    ASSERT_TRUE(rest);
    ASSERT_EQ(rest->size(), 1u);
    EXPECT_EQ((*rest)[0].window_bounds, (PixelRect{10, 10, 200, 100}));
    d.element(ScriptedDesktop::index_of(*d.from_window(b))).children_error = map_uia_error(0x80070005);
    EXPECT_EQ(read_tree_by_path(rig.uia, target_pid, {EvidenceStep{"Frame"}}, TreeLimits{100, 1}).error().code,
              ErrorCode::AccessDenied);
}

}  // namespace
