#pragma once
// The gate between finding a target and acting on it: whether the drive may touch the element at all, decided
// from the element's own name, control type and class, its ancestors, and the allow lists of the attached
// application's profile (allowed buttons, writable fields). It never reads the screen and never acts.
//
// Two forms with the same rules: gate_target works on the tree just read for a careful step; gate_target_fast on
// the element and the ancestor steps fast resolution gives (no tree).
//
// A refusal's detail is exactly {"className", "controlType", "why"}:
//   target-not-in-tree   UNEXPECTED_STATE    (careful only) the element's reference is not in the tree
//   forbidden-name       FORBIDDEN_TARGET    the element's name holds a forbidden word
//   not-in-read-container TARGET_NOT_ALLOWED select/expand/collapse of something that is no readable item
//   not-allowed-button   TARGET_NOT_ALLOWED  a press or click the allow lists do not cover
//   not-writable         TARGET_NOT_ALLOWED  setValue or keys on something that is no writable field
//
// Threading: pure functions over values; any thread.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "core/profile.h"

namespace helvo::agent {

// One ancestor of a fast target, outermost first. Ancestors above the subtree fast resolution read carry only
// their class (no control type, has_hwnd true).
struct FastPathStep {
    std::string class_name;
    std::optional<std::string> control_type;
    bool has_hwnd = false;
    friend bool operator==(const FastPathStep&, const FastPathStep&) = default;
};

// {"className", "controlType", "why"} of the element.
nlohmann::json gate_refusal(const ElementInfo& target, std::string_view why);

// Item types (TreeItem, ListItem, DataItem, TabItem), readable containers (Tree, List, Table, DataGrid, Tab) and
// writable control types (Edit, ComboBox, Document, Spinner, Slider, CheckBox, RadioButton); exact names.
bool is_item_type(std::string_view control_type);
bool is_readable_container(std::string_view control_type);
bool is_writable_control_type(std::string_view control_type);

// Careful forms: ancestors root first, parent last.
bool is_read_container_item(std::string_view control_type, const std::vector<const ElementNode*>& ancestors);
bool has_form_ancestor(std::string_view form, const std::vector<const ElementNode*>& ancestors);
bool is_allowed_button(const ElementInfo& target, const std::vector<const ElementNode*>& ancestors,
                       const std::vector<AllowedButton>& allowed);
// Each writable field whose form is an ancestor costs one full resolution over the tree.
bool is_writable_field(const ElementInfo& target, const std::vector<const ElementNode*>& ancestors,
                       const ElementNode& root, const std::vector<WritableField>& fields);

// Fast forms: ancestors outermost first.
bool is_read_container_item(std::string_view control_type, const std::vector<FastPathStep>& ancestors);
bool has_form_ancestor(std::string_view form, const std::vector<FastPathStep>& ancestors);
bool is_allowed_button(const ElementInfo& target, const std::vector<FastPathStep>& ancestors,
                       const std::vector<AllowedButton>& allowed);
bool is_writable_field(const ElementInfo& target, const std::vector<FastPathStep>& ancestors,
                       const std::vector<WritableField>& fields);
// Same length, equal classes, and equal control types where the step knows one.
bool fast_path_matches(const std::vector<EvidenceStep>& path, const std::vector<FastPathStep>& steps);

std::expected<void, DriveFailure> gate_target(const Action& action, const ElementInfo& target, const ElementNode& root,
                                              const CompiledProfile& profile);
std::expected<void, DriveFailure> gate_target_fast(const Action& action, const ElementInfo& target,
                                                   const std::vector<FastPathStep>& ancestors,
                                                   const CompiledProfile& profile);

// Every "MenuItem" below the root (the root itself not tested) whose name matches by same_name, depth first.
std::vector<const ElementNode*> collect_menu_items(const ElementNode& root, std::string_view name);

}  // namespace helvo::agent
