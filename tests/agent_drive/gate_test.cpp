// The gate on built trees: which action on which element the profile's allow lists let through, and the exact
// refusal for the rest, in the careful form (tree) and the fast form (ancestor steps).

#include "drive/gate.h"

#include <gtest/gtest.h>

namespace helvo::agent::gate_tests {

using nlohmann::json;

ElementNode el(std::string ref, std::string control_type, std::string class_name, std::optional<std::string> name,
               std::vector<ElementNode> children = {}) {
    ElementNode n;
    n.info.ref = std::move(ref);
    n.info.control_type = std::move(control_type);
    n.info.class_name = std::move(class_name);
    n.info.name = std::move(name);
    n.info.child_count = children.size();
    n.children = std::move(children);
    return n;
}

// A form "TMuayene" holding buttons, an edit, a list and a combo box with items; a second form "TDiger".
ElementNode form_tree() {
    return el(
        "w0", "Window", "TAna", "Ana",
        {el("w1", "Pane", "TMuayene", std::nullopt,
            {el("b1", "Button", "TButton", "Hesapla"), el("b2", "Button", "TButton", "Kaydet"),
             el("b3", "Button", "TButton", std::nullopt), el("b4", "Button", "TButton", "~"),
             el("b5", "Button", "TButton", "  "), el("e1", "Edit", "TEdit", "Not", {}),
             el("e2", "Edit", "TEdit", "Tanı", {}),
             el("l1", "List", "TListBox", "Liste", {el("i1", "ListItem", "", "Sil"), el("i2", "ListItem", "", "Ayşe")}),
             el("c1", "ComboBox", "TComboBox", "Bölüm",
                {el("c2", "List", "", std::nullopt, {el("i3", "ListItem", "", "Sil")})}),
             el("g1", "Pane", "TPanel", "Panel")}),
         el("w2", "Pane", "TDiger", std::nullopt, {el("b6", "Button", "TButton", "HESAPLA")}),
         el("w3", "Pane", "tmuayene", std::nullopt, {el("b7", "Button", "TButton", "Hesapla")})});
}

CompiledProfile profile_with_lists() {
    CompiledProfile profile;
    profile.profile.allowed_buttons = {{"TMuayene", "hesapla"}, {"TMuayene", "Kaydet"}, {"TMuayene", "~"}};
    Evidence note;
    note.class_name = "TEdit";
    note.control_type = "Edit";
    note.name = "Not";
    profile.profile.writable_fields = {{"TMuayene", note}};
    return profile;
}

Action act(ActionKind kind, std::vector<std::string> keys = {}, bool offset = false) {
    Action a;
    a.kind = kind;
    a.keys = std::move(keys);
    if (offset) a.offset_px = OffsetPx{3, 4};
    return a;
}

const ElementNode* find(const ElementNode& node, std::string_view ref) {
    if (node.info.ref == ref) return &node;
    for (const ElementNode& child : node.children) {
        if (const ElementNode* found = find(child, ref)) return found;
    }
    return nullptr;
}

TEST(GateCareful, DecisionTable) {
    using K = ActionKind;
    struct Case {
        const char* ref;
        Action action;
        const char* why;  // nullptr: allowed
    };
    const Case cases[] = {
        {"b1", act(K::invoke), nullptr},               // allowed button, name compared folded
        {"b2", act(K::invoke), "forbidden-name"},      // listed, but forbidden wins
        {"b3", act(K::invoke), "not-allowed-button"},  // no name
        {"b4", act(K::invoke), "not-allowed-button"},  // withheld name, whatever the list says
        {"b5", act(K::invoke), "not-allowed-button"},  // blank name
        {"b6", act(K::invoke), "not-allowed-button"},  // under another form
        {"b7", act(K::invoke), "not-allowed-button"},  // form class differs in case only
        {"b1", act(K::menu_item), nullptr},
        {"b1", act(K::right_click), nullptr},
        {"b6", act(K::right_click), nullptr},  // right click needs no list
        {"b2", act(K::right_click), "forbidden-name"},
        {"g1", act(K::click), "not-allowed-button"},
        {"e1", act(K::click), "not-allowed-button"},  // a writable field, but no offset
        {"e1", act(K::click, {}, true), nullptr},     // with an offset, the writable field counts
        {"e2", act(K::click, {}, true), "not-allowed-button"},
        {"i1", act(K::click), nullptr},  // a list item named Sil: read rule first
        {"i1", act(K::select), nullptr},
        {"i1", act(K::double_click), "forbidden-name"},  // only click and select skip the name test
        {"i2", act(K::double_click), nullptr},
        {"i3", act(K::click), "forbidden-name"},  // the same item inside a combo box
        {"i3", act(K::select), "not-in-read-container"},
        {"b1", act(K::expand), "not-in-read-container"},
        {"e1", act(K::set_value), nullptr},
        {"e2", act(K::set_value), "not-writable"},
        {"e2", act(K::double_click), "not-allowed-button"},
        {"l1", act(K::keys, {"down"}), nullptr},            // no rule needed for moving in a list
        {"l1", act(K::keys, {"Return"}), "not-writable"},   // Enter needs a writable field
        {"l1", act(K::keys, {"bilinmez", "up"}), nullptr},  // an unknown key is the ladder's business
        {"e2", act(K::keys, {"a"}), "not-writable"},        // typing into an edit needs a writable field
        {"e1", act(K::keys, {"a", "enter"}), nullptr},
        {"g1", act(K::none), nullptr},
    };
    const ElementNode root = form_tree();
    const CompiledProfile profile = profile_with_lists();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ref) + " " + std::string(action_kind_name(c.action.kind)));
        const ElementNode* target = find(root, c.ref);
        ASSERT_NE(target, nullptr);
        auto result = gate_target(c.action, target->info, root, profile);
        if (!c.why) {
            EXPECT_TRUE(result.has_value()) << result.error().detail.dump();
            continue;
        }
        ASSERT_FALSE(result.has_value());
        const std::string why = c.why;
        const DriveCode code = why == "forbidden-name" ? DriveCode::FORBIDDEN_TARGET : DriveCode::TARGET_NOT_ALLOWED;
        EXPECT_EQ(
            result.error(),
            (DriveFailure{
                code,
                {{"className", target->info.class_name}, {"controlType", target->info.control_type}, {"why", why}}}));
    }
}

TEST(GateCareful, TargetMissingFromTheFreshTree) {
    const ElementNode root = form_tree();
    ElementInfo gone;
    gone.ref = "w99";
    gone.class_name = "TButton";
    gone.control_type = "Button";
    auto result = gate_target(act(ActionKind::right_click), gone, root, profile_with_lists());
    EXPECT_EQ(result.error(),
              (DriveFailure{DriveCode::UNEXPECTED_STATE,
                            {{"className", "TButton"}, {"controlType", "Button"}, {"why", "target-not-in-tree"}}}));
}

TEST(GateCareful, WritableFieldMustResolveToTheTargetItself) {
    // Two edits named "Not" make the field's evidence ambiguous: neither is writable.
    ElementNode root = form_tree();
    root.children[0].children.push_back(el("e3", "Edit", "TEdit", "Not"));
    auto result = gate_target(act(ActionKind::set_value), find(root, "e1")->info, root, profile_with_lists());
    EXPECT_EQ(result.error().detail["why"], "not-writable");
}

// ---- fast form ----

FastPathStep step(std::string class_name, std::optional<std::string> control_type = std::nullopt) {
    return FastPathStep{std::move(class_name), std::move(control_type), true};
}

ElementInfo info(std::string control_type, std::string class_name, std::optional<std::string> name,
                 std::optional<std::string> automation_id = std::nullopt) {
    ElementInfo i;
    i.ref = "f1";
    i.control_type = std::move(control_type);
    i.class_name = std::move(class_name);
    i.name = std::move(name);
    i.automation_id = std::move(automation_id);
    return i;
}

WritableField field(std::optional<std::string> automation_id, std::optional<std::vector<EvidenceStep>> path,
                    std::optional<std::string> parent_name = std::nullopt) {
    WritableField f;
    f.form = "TMuayene";
    f.target.class_name = "TEdit";
    f.target.control_type = "Edit";
    f.target.automation_id = std::move(automation_id);
    f.target.path = std::move(path);
    f.target.parent_name = std::move(parent_name);
    return f;
}

TEST(GateFast, WritableFieldsNeedAnAnchor) {
    const std::vector<FastPathStep> steps = {step("TAna"), step("TMuayene", "Pane")};
    const std::vector<EvidenceStep> matching = {{"TAna", "Window", true}, {"TMuayene", "Pane", false}};
    const std::vector<EvidenceStep> other = {{"TAna", "Window", true}, {"TMuayene", "Group", false}};
    struct Case {
        const char* title;
        WritableField field;
        std::optional<std::string> target_id;
        bool writable;
    };
    const Case cases[] = {
        {"same automation id", field("txtNot", std::nullopt), "txtNot", true},
        {"other automation id", field("txtNot", std::nullopt), "txtTani", false},
        {"no anchor at all", field(std::nullopt, std::nullopt), "txtNot", false},
        {"matching path", field(std::nullopt, matching), std::nullopt, true},
        {"path with another control type", field(std::nullopt, other), std::nullopt, false},
        {"parent name never matches", field("txtNot", matching, "Grup"), "txtNot", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CompiledProfile profile;
        profile.profile.writable_fields = {c.field};
        auto result =
            gate_target_fast(act(ActionKind::set_value), info("Edit", "TEdit", "Not", c.target_id), steps, profile);
        EXPECT_EQ(result.has_value(), c.writable);
        if (!c.writable) {
            EXPECT_EQ(result.error().detail["why"], "not-writable");
        }
    }
}

TEST(GateFast, ReadContainerItemsAndTheirHints) {
    const CompiledProfile profile;
    const ElementInfo item = info("ListItem", "", "Sil");
    // Outer steps carry only classes; an inner List makes the item readable.
    EXPECT_TRUE(gate_target_fast(act(ActionKind::select), item, {step("TAna"), step("TListBox", "List")}, profile));
    // A window class alone is no container hint.
    EXPECT_EQ(gate_target_fast(act(ActionKind::select), item, {step("TAna"), step("TListBox")}, profile).error().detail,
              (json{{"className", ""}, {"controlType", "ListItem"}, {"why", "not-in-read-container"}}));
    // Combo boxes by control type or class name.
    for (const FastPathStep& combo : {step("X", "ComboBox"), step("TDBComboBoxEx"), step("ComboLBox")}) {
        auto result = gate_target_fast(act(ActionKind::click), item, {step("TAna"), combo, step("L", "List")}, profile);
        EXPECT_EQ(result.error().code, DriveCode::FORBIDDEN_TARGET) << combo.class_name;
    }
}

TEST(GateFast, AllowedButtonsByFoldedNameUnderTheExactForm) {
    CompiledProfile profile;
    profile.profile.allowed_buttons = {{"TMuayene", "hesapla"}};
    const ElementInfo button = info("Button", "TButton", "HESAPLA");
    EXPECT_TRUE(gate_target_fast(act(ActionKind::invoke), button, {step("TAna"), step("TMuayene")}, profile));
    EXPECT_FALSE(gate_target_fast(act(ActionKind::invoke), button, {step("TAna"), step("tmuayene")}, profile));
    EXPECT_EQ(gate_target_fast(act(ActionKind::invoke), info("Button", "TButton", "Sil"), {step("TMuayene")}, profile)
                  .error()
                  .code,
              DriveCode::FORBIDDEN_TARGET);
}

TEST(MenuItems, CollectedByFoldedNameDepthFirst) {
    const ElementNode root =
        el("m0", "MenuItem", "", "Rapor",
           {el("m1", "MenuItem", "", "RAPOR", {el("m2", "MenuItem", "", "rapor")}), el("m3", "Button", "", "Rapor"),
            el("m4", "MenuItem", "", std::nullopt), el("m5", "MenuItem", "", "Raporlar")});
    const auto items = collect_menu_items(root, "Rapor");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->info.ref, "m1");
    EXPECT_EQ(items[1]->info.ref, "m2");
}

}  // namespace helvo::agent::gate_tests
