#include "present/disclosure.h"

#include <algorithm>
#include <array>

#include "common/regex.h"
#include "core/filter.h"
#include "present/name_lists.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 2> kTitleControlTypes = {"Window", "TitleBar"};
constexpr std::array<std::string_view, 11> kStructuralControlTypes = {
    "Button", "SplitButton", "MenuItem", "Menu",        "MenuBar", "TabItem",
    "Tab",    "HeaderItem",  "Header",   "RadioButton", "CheckBox"};

constexpr std::string_view kIdentifierPattern = "^[A-Za-z_][A-Za-z0-9_]*$";
constexpr std::string_view kShowGroup = "show";

bool any_pattern_matches(const std::vector<Regex>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const Regex& p) { return profile_pattern_matches(p, text); });
}

Disclosure shown(std::string name) { return Disclosure{std::move(name), std::nullopt, std::nullopt}; }
Disclosure shaped(std::string shape) { return Disclosure{std::nullopt, std::move(shape), std::nullopt}; }

// The name through the filter; dates stay readable only inside a readable container.
Disclosure keep(const ElementProps& e, const NameContext& parent) {
    return shown(mask_text(e.name, !parent.in_readable_container));
}

Disclosure shape(const ElementProps& e, const NameContext& parent) { return shaped(shape_value(e, parent.in_grid)); }

// A window title: known titles as they are, titles matched by a pattern by their "show" part only (or not at
// all), any other title through the filter.
Disclosure title(const CompiledProfile& profile, const ElementProps& e) {
    const AppProfile& rules = profile.profile;
    if (!rules.known_titles.empty() && text_in_list(rules.known_titles, e.name)) return shown(mask_text(e.name, true));
    for (const Regex& pattern : profile.title_patterns) {
        auto found = pattern.find(e.name);
        if (!found || !*found) continue;  // a match error counts as no match
        const auto show = pattern.group_number(kShowGroup);
        if (show && *show < (*found)->groups.size() && (*found)->groups[*show])
            return shown(mask_text(*(*found)->groups[*show], true) + " […]");
        return shown("[bilinen başlık]");
    }
    return shown(mask_text(e.name, true));
}

Disclosure decide_name(const SnapshotOptions& options, const ElementProps& e, const NameContext& parent) {
    const CompiledProfile& profile = options.profile;
    const AppProfile& rules = profile.profile;

    if (parent.in_combo_box) {
        // The choices of a combo box are shown only to reads that ask for them, never in a patient field, and
        // nothing else inside a combo box is shown at all.
        if (options.read_mode && e.control_type == "ListItem" && !parent.in_patient_field && !e.name.empty())
            return shown(mask_text(e.name, false));
        return {};
    }

    const std::string_view text = element_text(e);
    if (text.empty()) {
        if (is_value_control(e, parent.in_grid) && !parent.in_patient_field) return shaped("[boş]");
        return {};
    }
    if (parent.in_patient_field || text_in_list(rules.patient_field_classes, e.class_name))
        return shaped(plain_text_shape(text));
    if (is_data_control(e.control_type, parent.in_grid, false)) return shape(e, parent);
    if (one_of(kTitleControlTypes, e.control_type)) return title(profile, e);
    if (has_value_class_fragment(e.class_name)) {
        if (!e.name.empty() && any_pattern_matches(profile.safe_name_patterns, e.name)) return keep(e, parent);
        return shape(e, parent);
    }
    if (e.control_type == "TreeItem") {
        const uint32_t depth = std::max(parent.tree_item_depth, e.level.value_or(0));
        const auto max_depth = rules.tree_name_max_depth;
        if (!max_depth || uint64_t{depth} + 1 <= *max_depth) return keep(e, parent);
        return shape(e, parent);
    }
    if (one_of(kStructuralControlTypes, e.control_type)) return keep(e, parent);
    // A static label ("Text") is free text of the application: only a safe name pattern shows it.
    if (e.control_type != "Text" && !e.class_name.empty() && text_in_list(rules.safe_classes, e.class_name))
        return keep(e, parent);
    if (!e.name.empty() && any_pattern_matches(profile.safe_name_patterns, e.name)) return keep(e, parent);
    return shape(e, parent);
}

// An automation id is shown only when it is a plain identifier that the filter would leave alone, on an element
// whose name was not hidden and that holds no value.
bool automation_id_shown(const ElementProps& e, const NameContext& parent, const Disclosure& decided) {
    if (decided.name_shape || e.automation_id.empty()) return false;
    if (is_data_control(e.control_type, parent.in_grid, parent.in_combo_box)) return false;
    if (has_value_class_fragment(e.class_name)) return false;
    if (!is_identifier(e.automation_id)) return false;
    return !mask_changes_text(e.automation_id);
}

}  // namespace

bool is_identifier(std::string_view text) {
    static const Regex identifier = compile_fixed_pattern(kIdentifierPattern);
    return profile_pattern_matches(identifier, text);
}

Disclosure disclose_element(const SnapshotOptions& options, const ElementProps& element, const NameContext& parent) {
    Disclosure decided = decide_name(options, element, parent);
    if (automation_id_shown(element, parent, decided)) decided.automation_id = element.automation_id;
    return decided;
}

}  // namespace helvo::agent
