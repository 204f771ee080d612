// Window summaries and the canonical texts hashed into state keys: what a summary holds and leaves out, the exact
// bytes of the canonical text and of the hash, and the active child of a multiple-document window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "present/summary.h"

namespace helvo::agent::summary_tests {

struct Spec {
    std::string control_type;
    std::string class_name;
    std::optional<std::string> name;
    std::vector<ElementNode> children;
};

ElementNode el(std::string control_type, std::string class_name, std::optional<std::string> name = std::nullopt,
               std::vector<ElementNode> children = {}) {
    ElementNode node;
    node.info.control_type = std::move(control_type);
    node.info.class_name = std::move(class_name);
    node.info.name = std::move(name);
    node.info.visible = true;
    node.info.enabled = true;
    node.info.child_count = children.size();
    node.children = std::move(children);
    return node;
}

ElementNode hidden(ElementNode node) {
    node.info.visible = false;
    return node;
}

ElementNode shaped(ElementNode node, std::string shape) {
    node.info.name.reset();
    node.info.name_shape = std::move(shape);
    return node;
}

ElementNode window(std::vector<ElementNode> children) { return el("Window", "TForm", "Form", std::move(children)); }

CompiledProfile profile_with(std::vector<std::string> ignored = {}, std::vector<std::string> screen_ignored = {},
                             std::vector<std::string> sub_state = {}) {
    AppProfile profile;
    profile.ignored_classes = std::move(ignored);
    profile.screen.ignored_classes = std::move(screen_ignored);
    profile.screen.sub_state_classes = std::move(sub_state);
    return CompiledProfile{std::move(profile), {}, {}, {}};
}

using Texts = std::vector<std::string>;
using Controls = std::vector<SummaryControl>;

TEST(StateKeyHash, FnvOneA64TestValues) {
    EXPECT_EQ(state_key_hash(""), "cbf29ce484222325");
    EXPECT_EQ(state_key_hash("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(state_key_hash("foobar"), "85944171f73967e8");
    // Leading zeros are kept: always 16 digits.
    for (std::string text : {"x", "ekran-v2|A||{}", "Şube"}) EXPECT_EQ(state_key_hash(text).size(), 16u) << text;
}

TEST(SkeletonJson, ExactBytes) {
    EXPECT_EQ(write_skeleton_json({}), R"({"skeleton":[],"controls":[],"columns":[]})");

    WindowSummary summary;
    summary.skeleton = {"Button:B", "Pane:P > Edit:E"};
    summary.controls = {{"Button", "B", "Kaydet"}, {"CheckBox", "C", "~"}};
    summary.columns = {"Ad", "Tarih"};
    EXPECT_EQ(write_skeleton_json(summary),
              R"({"skeleton":["Button:B","Pane:P > Edit:E"],"controls":[{"controlType":"Button","className":"B",)"
              R"("name":"Kaydet"},{"controlType":"CheckBox","className":"C","name":"~"}],"columns":["Ad","Tarih"]})");

    // Minimal escaping: quote and backslash, the five short escapes, \u00xx for other control characters, every
    // other character (also DEL and non-ASCII) as its UTF-8 bytes.
    WindowSummary odd;
    odd.columns = {std::string("q\"b\\") + "\b\t\n\f\r" + std::string("\x01\x1f\x7f", 3) + "Çığ/€"};
    EXPECT_EQ(write_skeleton_json(odd),
              "{\"skeleton\":[],\"controls\":[],\"columns\":[\"q\\\"b\\\\\\b\\t\\n\\f\\r"
              "\\u0001\\u001f\x7f"
              "Çığ/€\"]}");
}

TEST(RegionText, SummaryIsTheObjectItself) {
    Region region{"Tab:PC", {"Genel", "Ek \"1\""}, {{"Edit:E"}, {}, {}}};
    EXPECT_EQ(write_region_text({}), "[]");
    EXPECT_EQ(write_region_text({region, region}),
              R"([{"at":"Tab:PC","tabs":["Genel","Ek \"1\""],"summary":{"skeleton":["Edit:E"],"controls":[],)"
              R"("columns":[]}},{"at":"Tab:PC","tabs":["Genel","Ek \"1\""],"summary":{"skeleton":["Edit:E"],)"
              R"("controls":[],"columns":[]}}])");
}

TEST(SkeletonText, NamesShapesAndMasks) {
    struct Case {
        ElementNode element;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {el("Button", "B", "Kaydet"), "Kaydet"},
        {el("Button", "B", "Hasta [sayı:7]"), "~"},
        {el("Button", "B", "Onayla [TC]"), "~"},
        {el("Button", "B", "[tarih]"), "~"},
        {el("Button", "B", "[sayı]"), "[sayı]"},  // not a token the filter writes
        {shaped(el("Button", "B"), "[ad]"), "~"},
        {el("Button", "B"), ""},
        {el("Button", "B", ""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(skeleton_text(c.element), c.expected) << c.element.info.name.value_or("-");
}

TEST(SummarizeWindow, WhatGoesIn) {
    const CompiledProfile profile = profile_with({"TReklam"}, {"TDurum"});
    struct Case {
        std::string what;
        ElementNode root;
        Texts skeleton;
        Controls controls;
        Texts columns;
    };
    const std::vector<Case> cases = {
        {"edit and button",
         window({el("Edit", "E", "1234"), el("Button", "B", "Kaydet")}),
         {"Button:B", "Edit:E"},
         {{"Button", "B", "Kaydet"}},
         {}},
        {"repeats collapse",
         window({el("Pane", "P", std::nullopt, {el("Button", "B", "Tamam")}),
                 el("Pane", "P", std::nullopt, {el("Button", "B", "Tamam")})}),
         {"Pane:P", "Pane:P > Button:B"},
         {{"Button", "B", "Tamam"}},
         {}},
        {"masked and nameless buttons",
         window({el("Button", "B", "Hasta [sayı:4]"), el("Button", "C")}),
         {"Button:B", "Button:C"},
         {{"Button", "B", "~"}, {"Button", "C", ""}},
         {}},
        {"grid headers, never rows",
         window({el("DataGrid", "G", "Liste",
                    {el("Header", "H", std::nullopt, {el("HeaderItem", "", "Tarih"), el("HeaderItem", "", "Ad")}),
                     el("DataItem", "", "Ayşe", {el("Button", "B", "Sil")})})}),
         {"DataGrid:G"},
         {},
         {"Ad", "Tarih"}},
        {"value classes are scanned, not walked",
         window({el("Pane", "TcxMemoPanel", std::nullopt, {el("HeaderItem", "", "Not"), el("Button", "B", "X")})}),
         {"Pane:TcxMemoPanel"},
         {},
         {"Not"}},
        {"skipped types and ignored classes take their subtrees",
         window({el("TitleBar", "T", std::nullopt, {el("Button", "B", "Kapat")}),
                 el("Pane", "TReklam", std::nullopt, {el("Button", "B", "Reklam")}),
                 el("Pane", "TDurum", std::nullopt, {el("Button", "B", "Durum")}),
                 el("Pane", "MDIClient", std::nullopt, {el("Button", "B", "Alt")}),
                 el("Window", "TIc", std::nullopt, {el("Button", "B", "İç")})}),
         {},
         {},
         {}},
        {"four levels, not five",
         window(
             {el("Pane", "L1", std::nullopt,
                 {el("Pane", "L2", std::nullopt,
                     {el("Pane", "L3", std::nullopt, {el("Button", "L4", "Dört", {el("Button", "L5", "Beş")})})})})}),
         {"Pane:L1", "Pane:L1 > Pane:L2", "Pane:L1 > Pane:L2 > Pane:L3", "Pane:L1 > Pane:L2 > Pane:L3 > Button:L4"},
         {{"Button", "L4", "Dört"}},
         {}},
    };
    for (const Case& c : cases) {
        const SummaryResult result = summarize_window(profile, c.root);
        EXPECT_EQ(result.summary.skeleton, c.skeleton) << c.what;
        EXPECT_EQ(result.summary.controls, c.controls) << c.what;
        EXPECT_EQ(result.summary.columns, c.columns) << c.what;
        EXPECT_TRUE(result.regions.empty()) << c.what;
    }
}

TEST(SummarizeWindow, FieldValuesDoNotChangeTheSummaryButLabelsDo) {
    const CompiledProfile profile = profile_with();
    const auto form = [](std::string value, std::string label) {
        ElementNode edit = el("Edit", "E", std::move(value));
        edit.info.name_shape = "[ad]";
        return window({el("Pane", "P", std::nullopt, {std::move(edit), el("Button", "B", std::move(label))})});
    };
    const WindowSummary a = summarize_window(profile, form("Ayşe", "Kaydet")).summary;
    EXPECT_EQ(write_skeleton_json(a), write_skeleton_json(summarize_window(profile, form("Mehmet", "Kaydet")).summary));
    EXPECT_NE(write_skeleton_json(a), write_skeleton_json(summarize_window(profile, form("Ayşe", "Gönder")).summary));
}

TEST(SummarizeWindow, TabContainersBecomeRegions) {
    const CompiledProfile profile = profile_with({}, {}, {"TDurumPanel"});
    const ElementNode root =
        window({el("Pane", "P", std::nullopt,
                   {el("Tab", "TTabs", std::nullopt,
                       {el("TabItem", "TI", "Genel"), hidden(el("TabItem", "TI", "Gizli")), el("TabItem", "TI", ""),
                        shaped(el("TabItem", "TI"), "[ad]"), el("ScrollBar", "S", "Kaydır"),
                        el("Pane", "Sayfa", "Muayene", {el("Edit", "E"), el("Button", "B", "Ara")})}),
                    el("Pane", "TcxPageControl", std::nullopt, {el("Button", "B", "Sekme")}),
                    el("Pane", "TDurumPanel", std::nullopt, {})})});
    const SummaryResult result = summarize_window(profile, root);

    EXPECT_EQ(result.summary.skeleton,
              (Texts{"Pane:P", "Pane:P > Pane:TDurumPanel", "Pane:P > Pane:TcxPageControl", "Pane:P > Tab:TTabs"}));
    EXPECT_TRUE(result.summary.controls.empty());  // the tab items belong to the region
    ASSERT_EQ(result.regions.size(), 3u);

    const Region& tabs = result.regions[0];
    EXPECT_EQ(tabs.at, "Pane:P > Tab:TTabs");
    EXPECT_EQ(tabs.tabs, (Texts{"Genel", "[ad]", "Muayene"}));
    EXPECT_EQ(tabs.summary.controls, (Controls{{"Button", "B", "Ara"},
                                               {"TabItem", "TI", ""},
                                               {"TabItem", "TI", "Genel"},
                                               {"TabItem", "TI", "Gizli"},
                                               {"TabItem", "TI", "~"}}));
    // The region's walk starts at the container's depth: here two levels are left below it.
    EXPECT_EQ(tabs.summary.skeleton,
              (Texts{"Pane:Sayfa", "Pane:Sayfa > Button:B", "Pane:Sayfa > Edit:E", "TabItem:TI"}));
    EXPECT_EQ(result.regions[1].at, "Pane:P > Pane:TcxPageControl");
    EXPECT_EQ(result.regions[2].at, "Pane:P > Pane:TDurumPanel");
    EXPECT_TRUE(result.regions[2].tabs.empty());
}

TEST(SummarizeWindow, TabsInsideARegionAreWalkedNotSplit) {
    const ElementNode root =
        window({el("Tab", "Dis", std::nullopt, {el("Tab", "Ic", std::nullopt, {el("TabItem", "TI", "İç sekme")})})});
    const SummaryResult result = summarize_window(profile_with(), root);
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_EQ(result.regions[0].summary.controls, (Controls{{"TabItem", "TI", "İç sekme"}}));
}

TEST(FindMdiChild, VisibleChildWithinThreeLevels) {
    const auto client = [](std::vector<ElementNode> children) {
        return el("Pane", "MDIClient", std::nullopt, std::move(children));
    };
    const ElementNode root = window({el("Pane", "P", std::nullopt,
                                        {client({hidden(el("Window", "TGizli")), el("Pane", "X"),
                                                 el("Window", "THastaForm"), el("Window", "TDiger")})})});
    const ElementNode* child = find_mdi_child(root);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->info.class_name, "THastaForm");

    const auto nested = [&](int levels) {
        ElementNode node = client({el("Window", "TDerin")});
        for (int i = 0; i < levels; ++i) node = el("Pane", "P", std::nullopt, {std::move(node)});
        return window({std::move(node)});
    };
    EXPECT_NE(find_mdi_child(nested(2)), nullptr);  // the client three levels down
    EXPECT_EQ(find_mdi_child(nested(3)), nullptr);  // four levels down
    EXPECT_EQ(find_mdi_child(window({el("Window", "TIc", std::nullopt, {client({el("Window", "W")})})})), nullptr);
    EXPECT_EQ(find_mdi_child(window({client({hidden(el("Window", "W"))})})), nullptr);
}

TEST(SummaryJson, KeysInByteOrder) {
    WindowSummary summary{{"Button:B"}, {{"Button", "B", "Tamam"}}, {"Ad"}};
    EXPECT_EQ(serialize_window_summary(summary).dump(),
              R"({"columns":["Ad"],"controls":[{"className":"B","controlType":"Button","name":"Tamam"}],)"
              R"("skeleton":["Button:B"]})");
    EXPECT_EQ(serialize_regions({Region{"Tab:T", {"Genel"}, {}}}).dump(),
              R"([{"at":"Tab:T","summary":{"columns":[],"controls":[],"skeleton":[]},"tabs":["Genel"]}])");
}

}  // namespace helvo::agent::summary_tests
