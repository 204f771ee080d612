#include "present/snapshot.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "common/text_fold.h"
#include "present/disclosure.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

constexpr std::string_view kGridControlTypes[] = {"DataGrid", "Table", "DataItem", "List"};

// 1000 x part / whole rounded to an integer (halves away from zero), in thousandths. The product comes before the
// division, so that a part of exactly half a thousandth rounds up rather than by the error of part / whole.
ElementNode build_node(const SnapshotOptions& options, const UiNode& node, const NameContext& parent,
                       const std::optional<PixelRect>& window, uint64_t& counter) {
    ++counter;
    const NameContext own = node_context(options, parent, node.props);
    ElementNode out;
    out.children.reserve(node.children.size());
    for (const UiNode& child : node.children) {
        if (text_in_list(options.profile.profile.ignored_classes, child.props.class_name)) continue;
        out.children.push_back(build_node(options, child, own, window, counter));
    }
    out.info = build_element_info(options, node.props, parent, window);
    out.screen_rect = node.props.bounds;
    if (node.props.control_type == "ComboBox" && !own.in_patient_field) {
        // A combo box tells how many choices it offers, never which one is chosen.
        if (const uint64_t items = count_list_items(node); items > 0) {
            out.info.name.reset();
            out.info.name_shape = fmt::format("[seçim, {} seçenek]", items);
        }
    }
    return out;
}

}  // namespace

NameContext step_context(NameContext context, std::string_view control_type, std::string_view class_name) {
    context.in_grid = context.in_grid ||
                      std::find(std::begin(kGridControlTypes), std::end(kGridControlTypes), control_type) !=
                          std::end(kGridControlTypes) ||
                      contains_any_folded(class_name, {std::string_view("grid")});
    if (control_type == "TreeItem") ++context.tree_item_depth;
    context.in_combo_box = context.in_combo_box || control_type == "ComboBox";
    return context;
}

NameContext node_context(const SnapshotOptions& options, NameContext context, const ElementProps& element) {
    context = step_context(context, element.control_type, element.class_name);
    if (text_in_list(options.profile.profile.patient_field_classes, element.class_name))
        context.in_patient_field = true;
    return update_read_mask(options, context, element.class_name);
}

NameContext update_read_mask(const SnapshotOptions& options, NameContext context, std::string_view class_name) {
    if (!options.read_mode) return context;
    const auto& rules = options.profile.profile.read_names;
    // The profile compiler allows at most 32 rules, one bit each.
    const size_t count = std::min<size_t>(rules.size(), 32);
    for (size_t i = 0; i < count; ++i) {
        if (!rules[i].dates) continue;
        const uint32_t bit = uint32_t{1} << i;
        if (class_name == rules[i].form) context.read_mask |= bit;
        if (class_name == rules[i].container && (context.read_mask & bit)) context.in_readable_container = true;
    }
    return context;
}

std::optional<Bounds> window_fraction_bounds(const std::optional<PixelRect>& element,
                                             const std::optional<PixelRect>& window) {
    if (!element || !window || window->width < 1 || window->height < 1) return std::nullopt;
    const double w = window->width;
    const double h = window->height;
    // In double: differences of two 32-bit coordinates do not fit 32 bits.
    return Bounds{thousandths(static_cast<double>(element->left) - window->left, w),
                  thousandths(static_cast<double>(element->top) - window->top, h), thousandths(element->width, w),
                  thousandths(element->height, h)};
}

ElementInfo build_element_info(const SnapshotOptions& options, const ElementProps& element, const NameContext& parent,
                               const std::optional<PixelRect>& window) {
    ElementInfo info;
    info.ref = element.ref;
    info.class_name = element.class_name;
    info.control_type = element.control_type;
    info.patterns = element.patterns;
    info.child_count = element.child_count;
    info.enabled = element.enabled;
    info.visible = element.visible;
    info.has_hwnd = element.has_hwnd;
    info.bounds = window_fraction_bounds(element.bounds, window);
    Disclosure disclosed = disclose_element(options, element, parent);
    info.name = std::move(disclosed.name);
    info.name_shape = std::move(disclosed.name_shape);
    info.automation_id = std::move(disclosed.automation_id);
    return info;
}

uint64_t count_list_items(const UiNode& node) {
    uint64_t count = 0;
    for (const UiNode& child : node.children) {
        if (child.props.control_type == "ListItem") ++count;
        count += count_list_items(child);
    }
    return count;
}

Snapshot build_snapshot(const SnapshotOptions& options, const TreeRead& read) {
    NameContext context;
    for (const AncestorStep& step : read.ancestors) context = step_context(context, step.control_type, step.class_name);
    for (const AncestorStep& step : read.ancestors)
        if (text_in_list(options.profile.profile.patient_field_classes, step.class_name))
            context.in_patient_field = true;
    for (const AncestorStep& step : read.ancestors) context = update_read_mask(options, context, step.class_name);

    Snapshot snapshot;
    snapshot.root = build_node(options, read.root, context, read.window_bounds, snapshot.node_count);
    snapshot.truncated = read.truncated;
    return snapshot;
}

std::vector<ElementInfo> to_element_infos(const SnapshotOptions& options, const std::vector<ElementProps>& items) {
    std::vector<ElementInfo> infos;
    if (items.empty()) return infos;
    infos.reserve(items.size());
    const std::optional<PixelRect> window = items.front().bounds;
    NameContext context;
    for (const ElementProps& item : items) {
        infos.push_back(build_element_info(options, item, context, window));
        context = node_context(options, context, item);
    }
    return infos;
}

std::optional<std::pair<ElementInfo, std::vector<AncestorStep>>> element_and_path(
    const SnapshotOptions& options, const std::vector<ElementProps>& items) {
    if (items.empty()) return std::nullopt;
    std::vector<ElementInfo> infos = to_element_infos(options, items);
    std::vector<AncestorStep> path;
    path.reserve(items.size() - 1);
    for (size_t i = 0; i + 1 < items.size(); ++i)
        path.push_back(AncestorStep{items[i].control_type, items[i].class_name});
    return std::make_pair(std::move(infos.back()), std::move(path));
}

}  // namespace helvo::agent
