#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/element.h"

namespace helvo::agent {
namespace {

ElementInfo button_info() {
    ElementInfo info;
    info.ref = "w7";
    info.class_name = "TButton";
    info.control_type = "Button";
    info.name = "Kaydet";
    info.enabled = true;
    info.visible = true;
    info.bounds = Bounds{0.125, 0.5, 1.0, 0.333};
    info.child_count = 0;
    info.has_hwnd = true;
    info.patterns = {"Invoke"};
    return info;
}

TEST(ElementNodeJson, GoldenFormKeysSortedFloatsKeepFraction) {
    ElementNode parent;
    parent.info.ref = "w1";
    parent.info.class_name = "TForm";
    parent.info.control_type = "Window";
    parent.info.name_shape = "[metin, 4 kr, 0 sayı]";
    parent.info.automation_id = "main";
    parent.info.visible = true;
    parent.info.enabled = false;
    parent.info.child_count = 3;
    parent.children.push_back(ElementNode{button_info(), {}});

    const std::string expected =
        R"({"automationId":"main","childCount":3,"children":[)"
        R"({"bounds":{"height":0.333,"width":1.0,"x":0.125,"y":0.5},"childCount":0,"children":[],)"
        R"("className":"TButton","controlType":"Button","enabled":true,"hasHwnd":true,"id":"w7",)"
        R"("isEndNode":true,"name":"Kaydet","patterns":["Invoke"],"ref":"w7","state":"enabled",)"
        R"("type":"button","visible":true}],)"
        R"("className":"TForm","controlType":"Window","enabled":false,"hasHwnd":false,"id":"w1",)"
        R"("isEndNode":false,"nameShape":"[metin, 4 kr, 0 sayı]","patterns":[],"ref":"w1",)"
        R"("state":"disabled","type":"window","visible":true})";
    EXPECT_EQ(serialize_element_node(parent).dump(), expected);
}

TEST(ElementNodeJson, NonFiniteBoundsAreNull) {
    Bounds b{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 2.0, 0.001};
    EXPECT_EQ(serialize_bounds(b).dump(), R"({"height":0.001,"width":2.0,"x":null,"y":null})");
}

TEST(ElementNodeJson, SnapshotWrapsRootWithCountAndTruncation) {
    Snapshot snap{ElementNode{button_info(), {}}, 1, true};
    auto json = serialize_snapshot(snap);
    EXPECT_EQ(json["nodeCount"], 1);
    EXPECT_EQ(json["truncated"], true);
    EXPECT_EQ(json["root"]["ref"], "w7");
    EXPECT_EQ(serialize_ancestor_path({{"Pane", "X"}, {"Window", "Y"}}).dump(),
              R"([{"className":"X","controlType":"Pane"},{"className":"Y","controlType":"Window"}])");
}

TEST(ElementInfoRole, RoleTableAndState) {
    struct Case {
        const char* control_type;
        const char* role;
    } cases[] = {
        {"Tab", "tab"},           {"TabItem", "tab"},       {"ToolBar", "menu"},
        {"Tree", "menu"},         {"TreeItem", "menuItem"}, {"Spinner", "input"},
        {"RadioButton", "input"}, {"DataGrid", "grid"},     {"Text", "label"},
        {"Group", "section"},     {"Window", "window"},     {"SplitButton", "button"},
        {"TitleBar", "heading"},  {"Document", "textarea"}, {"ComboBox", "select"},
        {"Hyperlink", "link"},    {"Pane", "panel"},        {"", "panel"},
        {"button", "panel"},      {"Custom", "panel"},
    };
    for (const auto& c : cases) EXPECT_EQ(role_of_control_type(c.control_type), c.role) << c.control_type;

    ElementInfo info;
    info.visible = false;
    info.enabled = false;
    EXPECT_EQ(info.state(), "hidden");
    info.enabled = true;
    EXPECT_EQ(info.state(), "hidden");
    info.visible = true;
    EXPECT_EQ(info.state(), "enabled");
}

TEST(WindowKindText, RoundTripsAndRefusesOthers) {
    for (auto kind : {WindowKind::window, WindowKind::dialog, WindowKind::menu, WindowKind::tool, WindowKind::owned})
        EXPECT_EQ(window_kind_from_text(window_kind_text(kind)), kind);
    EXPECT_EQ(window_kind_text(WindowKind::owned), "owned");
    EXPECT_FALSE(window_kind_from_text("Dialog"));
}

}  // namespace
}  // namespace helvo::agent
