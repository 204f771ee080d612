#include <gtest/gtest.h>

#include "scripted_desktop.h"

namespace {

using namespace win_test;
using Window = ScriptedDesktop::Window;

const AgentError no_visible_window =
    AgentError::make(ErrorCode::Backend, "Hedef uygulamanın görünür bir penceresi yok.");
const AgentError window_list_changed =
    AgentError::make(ErrorCode::Backend, "Pencere dizilişi okuma sırasında değişti.");

TEST(WindowsWindowWalks, KindRulesAreTriedInOrder) {
    struct Case {
        std::string cls;
        bool tool;
        bool owned;
        WindowKind kind;
    };
    const std::vector<Case> cases = {
        {"#32768", true, true, WindowKind::menu},        {"#32770", true, true, WindowKind::dialog},
        {"ToolFrame", true, true, WindowKind::tool},     {"Popup", false, true, WindowKind::owned},
        {"MainFrame", false, false, WindowKind::window}, {"#32769", false, false, WindowKind::window},
    };
    for (const Case& c : cases) EXPECT_EQ(window_kind_of(c.cls, c.tool, c.owned), c.kind) << c.cls;
}

TEST(WindowsWindowWalks, ProcessWindowsKeepEveryWindowInEnumerationOrder) {
    ScriptedDesktop d;
    d.add_window({.cls = "Tip", .visible = false, .tool = true, .rect = PixelRect{1, 2, 3, 4}});
    d.add_window({.pid = other_pid, .cls = "Other"});
    d.add_window({.cls = "#32770", .owned = true, .rect = PixelRect{0, 0, 300, 200}});
    d.add_window({.cls = "Main", .rect = std::nullopt});
    const std::vector<TopWindow> expected = {
        {"Tip", PixelRect{1, 2, 3, 4}, false, WindowKind::tool},
        {"#32770", PixelRect{0, 0, 300, 200}, true, WindowKind::dialog},
        {"Main", std::nullopt, true, WindowKind::window},
    };
    EXPECT_EQ(process_windows(d, target_pid), expected);
    EXPECT_TRUE(process_windows(d, 999).empty());
}

TEST(WindowsWindowWalks, ChildWindowsStopAt4096) {
    ScriptedDesktop d;
    const WindowHandle top = d.add_window({.cls = "Main"});
    for (int i = 0; i < 4100; ++i) d.add_window({.cls = "Cell", .parent = top});
    EXPECT_EQ(child_windows(d, top).size(), 4096u);
}

// The MDI client is found up to three levels below the top-level window, never deeper; hidden documents are not
// listed.
TEST(WindowsWindowWalks, MdiChildClassesFromTheMdiClient) {
    struct Case {
        int levels_below;  // parents between the top-level window and the MDI client
        std::vector<std::string> classes;
    };
    for (const Case& c : std::vector<Case>{
             {0, {"HastaForm", "LabForm"}}, {1, {"HastaForm", "LabForm"}}, {2, {"HastaForm", "LabForm"}}, {3, {}}}) {
        ScriptedDesktop d;
        d.add_window({.cls = "Splash", .visible = false});
        const WindowHandle top = d.add_window({.cls = "MainFrame"});
        d.add_window({.cls = "StatusBar", .parent = top});
        WindowHandle at = top;
        for (int i = 0; i < c.levels_below; ++i) at = d.add_window({.cls = "Panel", .parent = at});
        const WindowHandle client = d.add_window({.cls = "MDIClient", .parent = at});
        d.add_window({.cls = "HastaForm", .parent = client});
        d.add_window({.cls = "GizliForm", .visible = false, .parent = client});
        d.add_window({.cls = "LabForm", .parent = client});
        EXPECT_EQ(mdi_child_classes(d, target_pid, 1), c.classes) << c.levels_below;
        EXPECT_EQ(mdi_child_classes(d, target_pid, 0), std::vector<std::string>{}) << "no MDI client";
        EXPECT_EQ(mdi_child_classes(d, target_pid, 2), std::unexpected(window_list_changed));
    }
}

TEST(WindowsWindowWalks, AncestorsRunUpToTheTopLevelWindow) {
    ScriptedDesktop d;
    const WindowHandle top = d.add_window({.cls = "Main"});
    const WindowHandle panel = d.add_window({.cls = "Panel", .parent = top});
    const WindowHandle edit = d.add_window({.cls = "Edit", .parent = panel});
    EXPECT_EQ(window_ancestors(d, edit), (std::vector<WindowHandle>{top, panel}));
    EXPECT_TRUE(window_ancestors(d, top).empty());
    EXPECT_TRUE(window_ancestors(d, 0xDEAD).empty());

    WindowHandle deep = top;
    for (int i = 0; i < 70; ++i) deep = d.add_window({.cls = "Nest", .parent = deep});
    const auto above = window_ancestors(d, deep);
    ASSERT_EQ(above.size(), 64u);
    EXPECT_EQ(d.class_name(above.front()), "Nest");  // the 64 nearest parents, topmost first
    EXPECT_EQ(above.back(), d.parent_of(deep));
}

TEST(WindowsWindowWalks, ScopeWindows) {
    ScriptedDesktop d;
    const WindowHandle hidden = d.add_window({.cls = "Hidden", .visible = false});
    const WindowHandle first = d.add_window({.cls = "First"});
    const WindowHandle second = d.add_window({.cls = "Second"});
    const WindowHandle second_child = d.add_window({.cls = "Edit", .parent = second});
    const WindowHandle stranger = d.add_window({.pid = other_pid, .cls = "Other"});

    d.foreground_window = second_child;  // the target is in front: its top-level window
    EXPECT_EQ(foreground_scope_window(d, target_pid), second);
    EXPECT_TRUE(foreground_in_target(d, target_pid));
    d.foreground_window = stranger;  // another program in front: the first visible window
    EXPECT_EQ(foreground_scope_window(d, target_pid), first);
    EXPECT_FALSE(foreground_in_target(d, target_pid));
    d.foreground_window = 0;
    EXPECT_EQ(foreground_scope_window(d, target_pid), first);
    EXPECT_FALSE(foreground_in_target(d, target_pid));
    d.foreground_window = hidden;  // in front but hidden
    EXPECT_EQ(foreground_scope_window(d, target_pid), first);

    EXPECT_EQ(top_window_at(d, target_pid, 0), hidden);  // visible or not, in enumeration order
    EXPECT_EQ(top_window_at(d, target_pid, 2), second);
    EXPECT_EQ(top_window_at(d, target_pid, 3), std::unexpected(window_list_changed));

    d.window(first).visible = false;
    d.window(second).visible = false;
    EXPECT_EQ(foreground_scope_window(d, target_pid), std::unexpected(no_visible_window));
}

}  // namespace
