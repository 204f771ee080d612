#include "drive/gate.h"

#include <algorithm>
#include <array>

#include "common/unicode.h"
#include "drive/boxes.h"
#include "drive/resolve.h"
#include "drive/validate.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 4> item_types = {"TreeItem", "ListItem", "DataItem", "TabItem"};
constexpr std::array<std::string_view, 5> readable_containers = {"Tree", "List", "Table", "DataGrid", "Tab"};
constexpr std::array<std::string_view, 7> writable_types = {"Edit",   "ComboBox", "Document",   "Spinner",
                                                            "Slider", "CheckBox", "RadioButton"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A name the allow lists can never cover: none, blank, or the withheld-name marker.
bool pressable_name(const ElementInfo& target) {
    if (!target.name) return false;
    if (unicode::trim_white_space(*target.name).empty()) return false;
    return *target.name != "~";
}

bool is_fast_combo_box(const FastPathStep& step) {
    if (step.control_type && *step.control_type == "ComboBox") return true;
    return step.class_name.find("ComboBox") != std::string::npos || step.class_name == "ComboLBox";
}

bool has_enter(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        auto parsed = parse_key_name(key);
        if (parsed && parsed->kind == KeyStroke::Kind::enter) return true;
    }
    return false;
}

std::unexpected<DriveFailure> refuse_target(DriveCode code, const ElementInfo& target, std::string_view why) {
    return drive_failure(code, gate_refusal(target, why));
}

// The rules both forms share; the predicates come from the form.
template <class ReadItem, class AllowedButton_, class Writable>
std::expected<void, DriveFailure> gate_rules(const Action& action, const ElementInfo& target, ReadItem read_item,
                                             AllowedButton_ allowed_button, Writable writable) {
    switch (action.kind) {
        case ActionKind::select:
        case ActionKind::expand:
        case ActionKind::collapse:
            if (read_item()) return {};
            return refuse_target(DriveCode::TARGET_NOT_ALLOWED, target, "not-in-read-container");
        default: break;
    }
    if (action.kind == ActionKind::click && read_item()) return {};
    if (target.name && is_forbidden_name(*target.name))
        return refuse_target(DriveCode::FORBIDDEN_TARGET, target, "forbidden-name");

    bool allowed = false;
    switch (action.kind) {
        case ActionKind::invoke:
        case ActionKind::menu_item: allowed = allowed_button(); break;
        case ActionKind::click: allowed = allowed_button() || (action.offset_px && writable()); break;
        case ActionKind::double_click: allowed = read_item() || allowed_button() || writable(); break;
        case ActionKind::set_value: allowed = writable(); break;
        case ActionKind::keys:
            if (has_enter(action.keys) || is_writable_control_type(target.control_type)) {
                allowed = writable();
            } else {
                allowed = true;
            }
            break;
        case ActionKind::right_click:
        case ActionKind::none: allowed = true; break;
        default: break;
    }
    if (allowed) return {};
    const bool writes = action.kind == ActionKind::set_value || action.kind == ActionKind::keys;
    return refuse_target(DriveCode::TARGET_NOT_ALLOWED, target, writes ? "not-writable" : "not-allowed-button");
}

void collect_menu_items_below(const ElementNode& node, std::string_view name, std::vector<const ElementNode*>& out) {
    for (const ElementNode& child : node.children) {
        if (child.info.control_type == "MenuItem" && child.info.name && same_name(*child.info.name, name))
            out.push_back(&child);
        collect_menu_items_below(child, name, out);
    }
}

}  // namespace

nlohmann::json gate_refusal(const ElementInfo& target, std::string_view why) {
    return {{"className", target.class_name}, {"controlType", target.control_type}, {"why", why}};
}

bool is_item_type(std::string_view control_type) { return among(item_types, control_type); }
bool is_readable_container(std::string_view control_type) { return among(readable_containers, control_type); }
bool is_writable_control_type(std::string_view control_type) { return among(writable_types, control_type); }

bool is_read_container_item(std::string_view control_type, const std::vector<const ElementNode*>& ancestors) {
    if (!is_item_type(control_type)) return false;
    bool container = false;
    for (const ElementNode* ancestor : ancestors) {
        if (ancestor->info.control_type == "ComboBox") return false;
        container = container || is_readable_container(ancestor->info.control_type);
    }
    return container;
}

bool has_form_ancestor(std::string_view form, const std::vector<const ElementNode*>& ancestors) {
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [&](const ElementNode* a) { return a->info.class_name == form; });
}

bool is_allowed_button(const ElementInfo& target, const std::vector<const ElementNode*>& ancestors,
                       const std::vector<AllowedButton>& allowed) {
    if (!pressable_name(target)) return false;
    return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedButton& button) {
        return same_name(button.name, *target.name) && has_form_ancestor(button.form, ancestors);
    });
}

bool is_writable_field(const ElementInfo& target, const std::vector<const ElementNode*>& ancestors,
                       const ElementNode& root, const std::vector<WritableField>& fields) {
    for (const WritableField& field : fields) {
        if (!has_form_ancestor(field.form, ancestors)) continue;
        const Resolution resolution = resolve_by_evidence(root, field.target);
        if (resolution.status == ResolutionStatus::found && resolution.element && resolution.element->ref == target.ref)
            return true;
    }
    return false;
}

bool is_read_container_item(std::string_view control_type, const std::vector<FastPathStep>& ancestors) {
    if (!is_item_type(control_type)) return false;
    bool container = false;
    for (const FastPathStep& step : ancestors) {
        if (is_fast_combo_box(step)) return false;
        // A step without a control type never counts as a container.
        container = container || (step.control_type && is_readable_container(*step.control_type));
    }
    return container;
}

bool has_form_ancestor(std::string_view form, const std::vector<FastPathStep>& ancestors) {
    return std::any_of(ancestors.begin(), ancestors.end(), [&](const FastPathStep& s) { return s.class_name == form; });
}

bool is_allowed_button(const ElementInfo& target, const std::vector<FastPathStep>& ancestors,
                       const std::vector<AllowedButton>& allowed) {
    if (!pressable_name(target)) return false;
    return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedButton& button) {
        return same_name(button.name, *target.name) && has_form_ancestor(button.form, ancestors);
    });
}

bool fast_path_matches(const std::vector<EvidenceStep>& path, const std::vector<FastPathStep>& steps) {
    if (path.size() != steps.size()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (steps[i].class_name != path[i].class_name) return false;
        if (steps[i].control_type && (!path[i].control_type || *steps[i].control_type != *path[i].control_type))
            return false;
    }
    return true;
}

bool is_writable_field(const ElementInfo& target, const std::vector<FastPathStep>& ancestors,
                       const std::vector<WritableField>& fields) {
    for (const WritableField& field : fields) {
        const Evidence& evidence = field.target;
        if (!has_form_ancestor(field.form, ancestors)) continue;
        if (evidence.class_name != target.class_name || evidence.control_type != target.control_type) continue;
        if (evidence.name && !(target.name && same_name(*evidence.name, *target.name))) continue;
        // Parent names and sibling positions cannot be checked without a tree: such a field never matches here.
        if (evidence.parent_name || evidence.sibling_index) continue;
        const bool path_given = evidence.path.has_value();
        if (path_given && !fast_path_matches(*evidence.path, ancestors)) continue;
        const bool by_id =
            evidence.automation_id && target.automation_id && *evidence.automation_id == *target.automation_id;
        if (by_id || path_given) return true;
    }
    return false;
}

std::expected<void, DriveFailure> gate_target(const Action& action, const ElementInfo& target, const ElementNode& root,
                                              const CompiledProfile& profile) {
    const auto found = ancestors_of_ref(root, target.ref);
    if (!found) return refuse_target(DriveCode::UNEXPECTED_STATE, target, "target-not-in-tree");
    const std::vector<const ElementNode*>& ancestors = *found;
    const AppProfile& p = profile.profile;
    return gate_rules(
        action, target, [&] { return is_read_container_item(target.control_type, ancestors); },
        [&] { return is_allowed_button(target, ancestors, p.allowed_buttons); },
        [&] { return is_writable_field(target, ancestors, root, p.writable_fields); });
}

std::expected<void, DriveFailure> gate_target_fast(const Action& action, const ElementInfo& target,
                                                   const std::vector<FastPathStep>& ancestors,
                                                   const CompiledProfile& profile) {
    const AppProfile& p = profile.profile;
    return gate_rules(
        action, target, [&] { return is_read_container_item(target.control_type, ancestors); },
        [&] { return is_allowed_button(target, ancestors, p.allowed_buttons); },
        [&] { return is_writable_field(target, ancestors, p.writable_fields); });
}

std::vector<const ElementNode*> collect_menu_items(const ElementNode& root, std::string_view name) {
    std::vector<const ElementNode*> items;
    collect_menu_items_below(root, name, items);
    return items;
}

}  // namespace helvo::agent
