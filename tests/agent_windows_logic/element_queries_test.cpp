#include <gtest/gtest.h>

#include "scripted_desktop.h"

namespace {

using namespace win_test;
using namespace std::chrono_literals;

Spec tagged(std::string type, std::string cls, std::string tag, std::vector<Spec> kids = {}, std::uint64_t hwnd = 0,
            std::uint32_t pid = target_pid) {
    return Spec{std::move(type), std::move(cls), std::move(kids), pid, {}, hwnd, std::move(tag)};
}

std::vector<std::string> chain_texts(const std::vector<ElementProps>& chain) {
    std::vector<std::string> texts;
    for (const ElementProps& e : chain) texts.push_back(e.control_type + " " + e.ref);
    return texts;
}

// "Not the process's element": an answer, not an error.
const std::expected<ElementChain, AgentError> no_chain{ElementChain{}};
const std::expected<std::optional<FocusSummary>, AgentError> no_summary{std::optional<FocusSummary>{}};

const AgentError unknown_ref_answer =
    AgentError::make(ErrorCode::UnknownRef, "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");

TEST(WindowsElementQueries, ChainsRunFromTheTopLevelElementDownWithFreshReferences) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    d.add_tree(tagged("Window", "Main", "main", {tagged("Pane", "Body", "body", {tagged("Edit", "Edit", "box")})}));
    d.add_tree(
        tagged("Window", "Other", "other", {tagged("Edit", "Edit", "their box", {}, 0, other_pid)}, 0, other_pid));

    d.focused_element = d.find("box");
    auto chain = read_focus_chain(rig.uia, target_pid);
    ASSERT_TRUE(chain && *chain);
    EXPECT_EQ(chain_texts(**chain), (std::vector<std::string>{"Window w1", "Pane w2", "Edit w3"}));
    for (const ElementProps& e : **chain) EXPECT_EQ(e.child_count, 0u);
    auto again = read_focus_chain(rig.uia, target_pid);
    EXPECT_EQ(chain_texts(**again), (std::vector<std::string>{"Window w4", "Pane w5", "Edit w6"}));
    auto box = rig.refs.lookup(target_pid, "w6");
    EXPECT_EQ(ScriptedDesktop::index_of(*box), d.find("box"));

    // Focus or point in another program: none, not an error.
    d.focused_element = d.find("their box");
    EXPECT_EQ(read_focus_chain(rig.uia, target_pid), no_chain);
    EXPECT_EQ(focused_element_summary(rig.uia, target_pid), no_summary);
    d.element_at = d.find("other");
    EXPECT_EQ(element_at_point(rig.uia, target_pid, 5, 5), no_chain);
    d.element_at = 0;  // the desktop itself
    EXPECT_EQ(element_at_point(rig.uia, target_pid, 5, 5), no_chain);
    d.element_at = d.find("body");
    EXPECT_EQ(chain_texts(**element_at_point(rig.uia, target_pid, 5, 5)),
              (std::vector<std::string>{"Window w7", "Pane w8"}));

    d.focused_element.reset();
    EXPECT_EQ(read_focus_chain(rig.uia, target_pid),
              std::unexpected(AgentError::make(ErrorCode::Backend, "UI Automation hatası (0x80004005).")));
}

TEST(WindowsElementQueries, FocusSummary) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    d.add_tree(tagged("Window", "Main", "main", {tagged("Edit", "TEdit", "box"), tagged("", "TOdd", "odd")}));
    d.focused_element = d.find("box");
    EXPECT_EQ(focused_element_summary(rig.uia, target_pid),
              (std::expected<std::optional<FocusSummary>, AgentError>(FocusSummary{"TEdit", "Edit"})));
    d.focused_element = d.find("odd");
    EXPECT_EQ(focused_element_summary(rig.uia, target_pid),
              (std::expected<std::optional<FocusSummary>, AgentError>(FocusSummary{"TOdd", "Custom"})));
    EXPECT_EQ(rig.refs.size(), 0u);
}

TEST(WindowsElementQueries, ElementForWindowAnswersNoneForWindowsItCannotUse) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    const WindowHandle main = d.add_window({.cls = "Main"});
    const WindowHandle stranger = d.add_window({.pid = other_pid, .cls = "Other"});
    const WindowHandle closing = d.add_window({.cls = "Closing"});
    d.bind_window(main, d.add_tree(tagged("Window", "Main", "main")));
    d.bind_window(stranger, d.add_tree(tagged("Window", "Other", "other", {}, 0, other_pid)));
    d.bind_window(closing, d.add_tree(tagged("Window", "Closing", "closing")));
    d.element(d.find("closing")).gone = true;

    for (WindowHandle window : {WindowHandle{0}, WindowHandle{0xDEAD}, stranger, closing}) {
        EXPECT_EQ(element_for_window(rig.uia, target_pid, window), no_chain) << window;
    }
    EXPECT_EQ(chain_texts(**element_for_window(rig.uia, target_pid, main)), (std::vector<std::string>{"Window w1"}));
}

TEST(WindowsElementQueries, PatternsOfAReference) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    d.add_tree(tagged("Window", "Main", "main"));
    const std::string ref = rig.refs.issue(target_pid, d.handle(d.find("main")));
    EXPECT_EQ(element_patterns(rig.uia, target_pid, ref), std::vector<std::string>{});
    EXPECT_EQ(element_patterns(rig.uia, other_pid, ref), std::unexpected(unknown_ref_answer));
    d.element(d.find("main")).gone = true;
    EXPECT_EQ(element_patterns(rig.uia, target_pid, ref), std::unexpected(element_gone_error()));
}

// Windows: Dialog > Panel > (Edit, List); elements: the dialog's window element holds a pane without a window,
// holding the edit and the list, which own windows; the list holds an item without one.
struct PathRig : Rig {
    WindowHandle dialog, panel, edit, list;
    PathRig() {
        ScriptedDesktop& d = desktop;
        dialog = d.add_window({.cls = "#32770"});
        panel = d.add_window({.cls = "PanelWnd", .parent = dialog});
        edit = d.add_window({.cls = "Edit", .parent = panel});
        list = d.add_window({.cls = "SysListView32", .parent = panel});
        d.add_tree(tagged("Window", "#32770", "dialog",
                          {tagged("Pane", "Inner", "inner",
                                  {tagged("Edit", "Edit", "edit", {}, edit),
                                   tagged("List", "SysListView32", "list",
                                          {tagged("ListItem", "", "item", {tagged("Text", "", "cell")})}, list)})},
                          dialog));
    }
};

TEST(WindowsElementQueries, ElementPathsAnchorAtTheNearestWindow) {
    struct Case {
        std::string tag;
        std::vector<EvidenceStep> path;
    };
    const std::vector<Case> cases = {
        // A control with its own window: no element steps, only its parent windows.
        {"edit", {{"#32770", std::nullopt, true}, {"PanelWnd", std::nullopt, true}}},
        // Element steps up to and including the list, which owns a window, after the list's parent windows.
        {"item", {{"#32770", std::nullopt, true}, {"PanelWnd", std::nullopt, true}, {"SysListView32", "List", true}}},
        {"cell",
         {{"#32770", std::nullopt, true},
          {"PanelWnd", std::nullopt, true},
          {"SysListView32", "List", true},
          {"", "ListItem", false}}},
        // The pane's parent is the dialog's window element: the anchor is the top-level window itself.
        {"inner", {{"#32770", "Window", true}}},
        {"dialog", {}},
    };
    for (const Case& c : cases) {
        PathRig rig;
        const std::string ref = rig.refs.issue(target_pid, rig.desktop.handle(rig.desktop.find(c.tag)));
        auto result = element_with_path(rig.uia, target_pid, ref);
        ASSERT_TRUE(result) << c.tag;
        EXPECT_EQ(result->path, c.path) << c.tag;
        EXPECT_EQ(result->element.ref, ref) << c.tag;
        EXPECT_EQ(result->element.name, c.tag);
        EXPECT_TRUE(result->top_window_visible) << c.tag;
        EXPECT_EQ(rig.refs.size(), 1u) << "no reference issued";
    }

    PathRig rig;
    rig.desktop.window(rig.dialog).visible = false;
    const std::string ref = rig.refs.issue(target_pid, rig.desktop.handle(rig.desktop.find("item")));
    EXPECT_FALSE(element_with_path(rig.uia, target_pid, ref)->top_window_visible);
}

TEST(WindowsElementQueries, ElementPathWithoutAnyWindow) {
    Rig rig;
    rig.desktop.add_tree(
        tagged("Window", "Frame", "frame", {tagged("Pane", "Body", "body", {tagged("Button", "Btn", "ok")})}));
    const std::string ref = rig.refs.issue(target_pid, rig.desktop.handle(rig.desktop.find("ok")));
    auto result = element_with_path(rig.uia, target_pid, ref);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->path, (std::vector<EvidenceStep>{{"Frame", "Window", false}, {"Body", "Pane", false}}));
    EXPECT_FALSE(result->top_window_visible);
}

// Climbs stop after 64 parents, and where the desktop comparison fails.
TEST(WindowsElementQueries, ClimbsAreBounded) {
    Rig rig;
    ScriptedDesktop& d = rig.desktop;
    Spec deepest = tagged("Button", "Btn", "deep");
    for (int i = 0; i < 70; ++i) deepest = tagged("Pane", "Level" + std::to_string(69 - i), "", {deepest});
    d.add_tree(deepest);
    const int deep = d.find("deep");

    d.focused_element = deep;
    auto chain = read_focus_chain(rig.uia, target_pid);
    ASSERT_TRUE(chain && *chain);
    ASSERT_EQ((*chain)->size(), 65u);  // 64 ancestors and the element
    EXPECT_EQ((*chain)->front().class_name, "Level6");
    const std::string ref = rig.refs.issue(target_pid, d.handle(deep));
    auto path = element_with_path(rig.uia, target_pid, ref);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->path.size(), 64u);
    EXPECT_EQ(path->path.front().class_name, "Level6");
    EXPECT_EQ(path->path.back().class_name, "Level69");

    d.comparison_fails_for = *d.element(deep).parent;
    EXPECT_EQ(ancestors_of(d, d.handle(deep)).size(), 0u);
    EXPECT_TRUE(element_with_path(rig.uia, target_pid, ref)->path.empty());
    d.comparison_fails_for = *d.element(*d.element(deep).parent).parent;
    EXPECT_EQ(ancestors_of(d, d.handle(deep)).size(), 1u);
}

TEST(WindowsElementQueries, ElementPathReportsTheReferenceAge) {
    RefClock::time_point now{50s};
    ScriptedDesktop d;
    RefTable refs(std::make_shared<RefCounter>(), [&] { return now; });
    UiaDesktop uia{d, d, refs};
    d.add_tree(tagged("Window", "Main", "main"));
    const std::string ref = refs.issue(target_pid, d.handle(d.find("main")));
    now += 1500ms;
    auto result = element_with_path(uia, target_pid, ref);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ref_age, RefClock::duration(1500ms));
    EXPECT_EQ(element_with_path(uia, other_pid, ref), std::unexpected(unknown_ref_answer));
    d.element(d.find("main")).gone = true;
    EXPECT_EQ(element_with_path(uia, target_pid, ref), std::unexpected(element_gone_error()));
}

}  // namespace
