// The careful preparation of a step's target on a small fake desktop: the popup-menu item lookup, scrolling an
// off-screen target into view (expanding its tree-item parent first), and the wait for a disabled target, all in
// virtual time.

#include "drive/step_phases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drive_fake_support.h"
#include "log_capture.h"

namespace helvo::agent::careful_step_tests {

using namespace drive_fake;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

Evidence evidence(std::string control_type, std::string class_name, std::optional<std::string> name) {
    Evidence e;
    e.control_type = std::move(control_type);
    e.class_name = std::move(class_name);
    e.name = std::move(name);
    return e;
}

TEST(StepPieces, NamelessOffsetClicksAndScrollNeeds) {
    const auto click = [](ActionKind kind, bool offset, std::optional<std::string> name,
                          std::optional<std::string> id) {
        Action a;
        a.kind = kind;
        if (offset) a.offset_px = OffsetPx{5, 5};
        a.target.name = std::move(name);
        a.target.automation_id = std::move(id);
        return a;
    };
    EXPECT_TRUE(is_nameless_offset_click(click(ActionKind::click, true, std::nullopt, std::nullopt)));
    EXPECT_TRUE(is_nameless_offset_click(click(ActionKind::double_click, true, "  ", std::nullopt)));
    EXPECT_FALSE(is_nameless_offset_click(click(ActionKind::click, false, std::nullopt, std::nullopt)));
    EXPECT_FALSE(is_nameless_offset_click(click(ActionKind::click, true, "Ara", std::nullopt)));
    EXPECT_FALSE(is_nameless_offset_click(click(ActionKind::click, true, std::nullopt, "btnAra")));
    EXPECT_FALSE(is_nameless_offset_click(click(ActionKind::right_click, true, std::nullopt, std::nullopt)));

    ElementInfo e;
    e.visible = true;
    e.control_type = "ListItem";
    e.bounds = Bounds{0.1, 0.1, 0.2, 0.05};
    EXPECT_FALSE(needs_scroll(e));  // visible with bounds: never scrolled
    e.bounds.reset();
    EXPECT_TRUE(needs_scroll(e));  // a visible row without bounds
    e.control_type = "Button";
    EXPECT_FALSE(needs_scroll(e));
    e.visible = false;
    EXPECT_TRUE(needs_scroll(e));
}

TEST(StepPieces, StepContextOfEachMode) {
    StepRequest request;
    request.action.kind = ActionKind::menu_item;
    request.action.name = "Rapor";
    EXPECT_EQ(step_context_value(request), (json{{"action", "menuItem"}, {"stepIndex", nullptr}, {"target", nullptr}}));
    request.action.kind = ActionKind::invoke;
    request.action.target = evidence("Button", "TButton", "Hasta 12.03.2024");
    request.step_index = 4;
    request.mode = DriveMode::fast;
    const json context = step_context_value(request);
    EXPECT_EQ(context["mode"], "fast");
    EXPECT_EQ(context["stepIndex"], 4);
    EXPECT_EQ(context["target"]["className"], "TButton");
    EXPECT_THAT(context["target"]["name"].get<std::string>(), Not(HasSubstr("2024")));
}

json popup(json items) {
    return node("Menu", "#32768", "Bağlam",
                {{"windowKind", "menu"}, {"bounds", {300, 200, 160, 60}}, {"children", std::move(items)}});
}
json menu_item(std::string name, std::string tag) {
    return node("MenuItem", "", std::move(name),
                {{"tag", std::move(tag)}, {"patterns", {"Invoke"}}, {"bounds", {300, 200, 160, 20}}});
}

TEST(OpenMenuItem, OnlyInAnOpenPopupAndOnlyOnce) {
    FakeDrive none(fixture({main_window()}));
    EXPECT_EQ(open_menu_item(none.run, "Rapor").error(), (DriveFailure{DriveCode::NOT_FOUND, {{"why", "no-menu"}}}));

    FakeDrive two(fixture({popup({menu_item("Rapor", "a"), menu_item("RAPOR", "b")}), main_window()}));
    EXPECT_EQ(open_menu_item(two.run, "rapor").error(),
              (DriveFailure{DriveCode::AMBIGUOUS, {{"candidates", 2}, {"why", "menu-item"}}}));
    EXPECT_EQ(open_menu_item(two.run, "Yazdır").error(), (DriveFailure{DriveCode::NOT_FOUND, {{"why", "menu-item"}}}));

    FakeDrive one(fixture({popup({menu_item("Rapor Al", "a"), menu_item("Yazdır", "b")}), main_window()}));
    auto found = open_menu_item(one.run, "rapor al");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->element.name, "Rapor Al");
    EXPECT_EQ(found->root.info.class_name, "#32768");
}

// A tree whose second-level item lies off screen.
json tree_window(json parent_patterns, json item_patterns) {
    json item = node("TreeItem", "", "Kan Sayımı",
                     {{"tag", "item"}, {"visible", false}, {"patterns", std::move(item_patterns)}});
    json parent = node("TreeItem", "", "Tahliller",
                       {{"tag", "parent"},
                        {"bounds", {10, 40, 200, 20}},
                        {"patterns", std::move(parent_patterns)},
                        {"children", {item}}});
    return main_window(
        {node("Tree", "TTreeView", "Sonuçlar", {{"bounds", {10, 30, 300, 400}}, {"children", {parent}}})});
}

TEST(ScrollIntoView, ParentExpandedThenScrolledAndResolvedAgain) {
    FakeDrive drive(fixture({tree_window({"ExpandCollapse"}, {"ScrollItem", "SelectionItem"})}));
    const Evidence target = evidence("TreeItem", "", "Kan Sayımı");
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(needs_scroll(found->element));
    auto scrolled = scroll_into_view(drive.run, *found, target);
    ASSERT_TRUE(scrolled.has_value()) << scrolled.error().detail.dump();
    EXPECT_TRUE(scrolled->element.visible);
    const auto calls = drive.calls();
    const auto expand = std::find(calls.begin(), calls.end(), "expand:parent");
    const auto scroll = std::find(calls.begin(), calls.end(), "scrollIntoView:item");
    ASSERT_NE(expand, calls.end());
    EXPECT_LT(expand, scroll);
}

TEST(ScrollIntoView, WithoutExpandOrScrollTheActionStillGoesAhead) {
    testing::LogCapture log(LogLevel::debug);
    FakeDrive drive(fixture({tree_window(json::array(), json::array())}));
    const Evidence target = evidence("TreeItem", "", "Kan Sayımı");
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    auto scrolled = scroll_into_view(drive.run, *found, target);
    ASSERT_TRUE(scrolled.has_value());
    EXPECT_FALSE(scrolled->element.visible);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: ekran dışı hedef kaydırılamadı, eylem yine denenecek"));
}

TEST(ScrollIntoView, StoppedBeforeTheScroll) {
    FakeDrive drive(fixture({tree_window({"ExpandCollapse"}, {"ScrollItem"})}));
    const Evidence target = evidence("TreeItem", "", "Kan Sayımı");
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    drive.run.env.drive->stopped.store(true);
    EXPECT_EQ(scroll_into_view(drive.run, *found, target).error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_THAT(drive.calls(), Not(Contains("expand:parent")));
    EXPECT_THAT(drive.calls(), Not(Contains("scrollIntoView:item")));
}

struct WaitEnabled : ::testing::Test {
    FakeDrive drive{fixture({main_window({button("Listele", "list", {{"enabled", false}})})})};
    StepRequest request;
    Evidence target = evidence("Button", "Button", "Listele");

    WaitEnabled() {
        request.action.kind = ActionKind::invoke;
        request.action.target = target;
        drive.run.env.target.profile.allowed_buttons = {{"TAnaForm", "Listele"}};
    }
};

TEST_F(WaitEnabled, ReResolvedGatedAndActedOnOnceEnabled) {
    testing::LogCapture log;
    drive.on_sleep = [&](SteadyClock::duration since) {
        if (since >= 1200ms) drive.with_node("list", [](fake::FixtureNode& n) { n.enabled = true; });
    };
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    auto enabled = wait_enabled(drive.run, std::move(*found), request, target);
    ASSERT_TRUE(enabled.has_value()) << enabled.error().detail.dump();
    EXPECT_TRUE(enabled->element.enabled);
    EXPECT_EQ(drive.elapsed(), 1200ms);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: hedef yeniden etkin, eylem yapılıyor"));
}

TEST_F(WaitEnabled, StaysDisabledForThreeSecondsOrUntilTheDeadline) {
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(wait_enabled(drive.run, *found, request, target).error(),
              (DriveFailure{DriveCode::ACTION_FAILED, {{"why", "target-disabled"}}}));
    EXPECT_EQ(drive.elapsed(), 3s);

    drive.run.deadline = drive.at + 500ms;
    const auto before = drive.at;
    EXPECT_EQ(wait_enabled(drive.run, *found, request, target).error().detail["why"], "target-disabled");
    EXPECT_EQ(drive.at - before, 500ms);
}

TEST_F(WaitEnabled, EnabledAgainButNoLongerAllowed) {
    drive.on_sleep = [&](SteadyClock::duration) {
        drive.with_node("list", [](fake::FixtureNode& n) { n.enabled = true; });
    };
    auto found = resolve_phase(drive.run, target);
    ASSERT_TRUE(found.has_value());
    drive.run.env.target.profile.allowed_buttons.clear();
    EXPECT_EQ(wait_enabled(drive.run, *found, request, target).error().detail["why"], "not-allowed-button");
}

}  // namespace helvo::agent::careful_step_tests
