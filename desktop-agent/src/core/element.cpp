#include "core/element.h"

#include <array>
#include <utility>

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 5> kWindowKindTexts = {"window", "dialog", "menu", "tool", "owned"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kRoles = {{
    {"Tab", "tab"},           {"TabItem", "tab"},        {"Menu", "menu"},
    {"MenuBar", "menu"},      {"ToolBar", "menu"},       {"Tree", "menu"},
    {"MenuItem", "menuItem"}, {"TreeItem", "menuItem"},  {"Edit", "input"},
    {"Slider", "input"},      {"Spinner", "input"},      {"CheckBox", "input"},
    {"RadioButton", "input"}, {"List", "grid"},          {"Table", "grid"},
    {"DataGrid", "grid"},     {"Text", "label"},         {"Group", "section"},
    {"Window", "window"},     {"Button", "button"},      {"SplitButton", "button"},
    {"Header", "heading"},    {"HeaderItem", "heading"}, {"TitleBar", "heading"},
    {"Document", "textarea"}, {"ComboBox", "select"},    {"Hyperlink", "link"},
}};

// Writes the members of an ElementInfo, and for a node its "children" and "isEndNode", in ascending key order.
// Appending at the end of the sorted map in that order spares every insertion its search; an element tree of a
// few thousand nodes is written for every snapshot.
void write_element(const ElementInfo& info, const ElementNode* node, nlohmann::json& out) {
    auto& obj = out.get_ref<nlohmann::json::object_t&>();
    auto put = [&obj](const char* key, nlohmann::json value) { obj.emplace_hint(obj.end(), key, std::move(value)); };
    if (info.automation_id) put("automationId", *info.automation_id);
    if (info.bounds) put("bounds", serialize_bounds(*info.bounds));
    put("childCount", info.child_count);
    if (node) {
        nlohmann::json children = nlohmann::json::array();
        auto& items = children.get_ref<nlohmann::json::array_t&>();
        items.reserve(node->children.size());
        for (const auto& child : node->children) items.push_back(serialize_element_node(child));
        put("children", std::move(children));
    }
    put("className", info.class_name);
    put("controlType", info.control_type);
    put("enabled", info.enabled);
    put("hasHwnd", info.has_hwnd);
    put("id", info.ref);
    if (node) put("isEndNode", node->is_end_node());
    if (info.name) put("name", *info.name);
    if (info.name_shape) put("nameShape", *info.name_shape);
    put("patterns", info.patterns);
    put("ref", info.ref);
    put("state", info.state());
    put("type", info.type());
    put("visible", info.visible);
}

}  // namespace

std::string_view window_kind_text(WindowKind kind) {
    auto index = static_cast<size_t>(kind);
    return index < kWindowKindTexts.size() ? kWindowKindTexts[index] : kWindowKindTexts[0];
}

std::optional<WindowKind> window_kind_from_text(std::string_view text) {
    for (size_t i = 0; i < kWindowKindTexts.size(); ++i)
        if (kWindowKindTexts[i] == text) return static_cast<WindowKind>(i);
    return std::nullopt;
}

std::string_view role_of_control_type(std::string_view control_type) {
    for (const auto& [type, role] : kRoles)
        if (type == control_type) return role;
    return "panel";
}

std::string_view ElementInfo::type() const { return role_of_control_type(control_type); }

std::string_view ElementInfo::state() const {
    if (!visible) return "hidden";
    return enabled ? "enabled" : "disabled";
}

nlohmann::json serialize_bounds(const Bounds& bounds) {
    // nlohmann writes a double in its shortest round-trip form, keeps ".0" on whole values and writes a
    // non-finite value as null, which is exactly the wire form of these four members.
    return nlohmann::json{{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}};
}

nlohmann::json serialize_element_info(const ElementInfo& info) {
    nlohmann::json out = nlohmann::json::object();
    write_element(info, nullptr, out);
    return out;
}

nlohmann::json serialize_element_node(const ElementNode& node) {
    nlohmann::json out = nlohmann::json::object();
    write_element(node.info, &node, out);
    return out;
}

nlohmann::json serialize_snapshot(const Snapshot& snapshot) {
    nlohmann::json out = nlohmann::json::object();
    out["root"] = serialize_element_node(snapshot.root);
    out["nodeCount"] = snapshot.node_count;
    out["truncated"] = snapshot.truncated;
    return out;
}

nlohmann::json serialize_ancestor_path(const std::vector<AncestorStep>& path) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& step : path)
        out.push_back(nlohmann::json{{"className", step.class_name}, {"controlType", step.control_type}});
    return out;
}

}  // namespace helvo::agent
