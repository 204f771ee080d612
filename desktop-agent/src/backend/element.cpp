#include "backend/element.h"

#include <array>
#include <utility>

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 5> kWindowKindTexts = {"window", "dialog", "menu", "tool", "owned"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kRoles = {{
    {"Tab", "tab"},          {"TabItem", "tab"},
    {"Menu", "menu"},        {"MenuBar", "menu"},       {"ToolBar", "menu"},    {"Tree", "menu"},
    {"MenuItem", "menuItem"}, {"TreeItem", "menuItem"},
    {"Edit", "input"},       {"Slider", "input"},       {"Spinner", "input"},   {"CheckBox", "input"},
    {"RadioButton", "input"},
    {"List", "grid"},        {"Table", "grid"},         {"DataGrid", "grid"},
    {"Text", "label"},
    {"Group", "section"},
    {"Window", "window"},
    {"Button", "button"},    {"SplitButton", "button"},
    {"Header", "heading"},   {"HeaderItem", "heading"}, {"TitleBar", "heading"},
    {"Document", "textarea"},
    {"ComboBox", "select"},
    {"Hyperlink", "link"},
}};

// Writes the members shared by ElementInfo and ElementNode.
void write_info_members(const ElementInfo& info, nlohmann::json& out) {
    out["ref"] = info.ref;
    out["id"] = info.ref;
    out["className"] = info.class_name;
    out["controlType"] = info.control_type;
    if (info.name) out["name"] = *info.name;
    if (info.name_shape) out["nameShape"] = *info.name_shape;
    if (info.automation_id) out["automationId"] = *info.automation_id;
    out["enabled"] = info.enabled;
    out["visible"] = info.visible;
    if (info.bounds) out["bounds"] = serialize_bounds(*info.bounds);
    out["childCount"] = info.child_count;
    out["hasHwnd"] = info.has_hwnd;
    out["patterns"] = info.patterns;
    out["type"] = info.type();
    out["state"] = info.state();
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
    write_info_members(info, out);
    return out;
}

nlohmann::json serialize_element_node(const ElementNode& node) {
    nlohmann::json out = nlohmann::json::object();
    write_info_members(node.info, out);
    nlohmann::json children = nlohmann::json::array();
    children.get_ref<nlohmann::json::array_t&>().reserve(node.children.size());
    for (const auto& child : node.children) children.push_back(serialize_element_node(child));
    out["children"] = std::move(children);
    out["isEndNode"] = node.is_end_node();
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
