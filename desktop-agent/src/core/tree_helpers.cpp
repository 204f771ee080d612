#include "core/tree_helpers.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "common/text_fold.h"

namespace helvo::agent {

std::optional<uint32_t> parse_small_number(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > 64) return std::nullopt;
    return value;
}

namespace {

bool is_legacy_item(const UiNode& node) { return node.props.legacy_kind != LegacyKind::none; }

// The tests under which a sibling list is a flat legacy outline that can be re-nested.
bool forms_flat_outline(const std::vector<UiNode>& items) {
    std::optional<uint32_t> first;
    std::optional<uint32_t> previous;
    uint32_t lowest = UINT32_MAX;
    bool all_equal = true;
    for (const auto& item : items) {
        if (!is_legacy_item(item)) continue;
        if (item.props.legacy_kind != LegacyKind::number || !item.props.level) return false;
        if (!item.children.empty()) return false;
        uint32_t level = *item.props.level;
        if (!first) first = level;
        if (previous && level > *previous && level - *previous > 1) return false;
        if (previous && level != *previous) all_equal = false;
        lowest = std::min(lowest, level);
        previous = level;
    }
    if (!first) return false;
    if (*first != lowest) return false;
    return !all_equal;
}

}  // namespace

std::vector<UiNode> nest_items_by_level(std::vector<UiNode> items) {
    if (!forms_flat_outline(items)) return items;

    std::vector<UiNode> result;
    std::vector<std::pair<UiNode, uint32_t>> open;  // open parents with their levels, innermost last
    auto close_top = [&] {
        UiNode node = std::move(open.back().first);
        open.pop_back();
        node.props.child_count = node.children.size();
        if (open.empty())
            result.push_back(std::move(node));
        else
            open.back().first.children.push_back(std::move(node));
    };

    for (auto& item : items) {
        if (is_legacy_item(item)) {
            uint32_t level = *item.props.level;
            while (!open.empty() && open.back().second >= level) close_top();
            open.emplace_back(std::move(item), level);
        } else {
            while (!open.empty()) close_top();
            result.push_back(std::move(item));
        }
    }
    while (!open.empty()) close_top();
    return result;
}

std::expected<bool, AgentError> legacy_expand_toggle(uint32_t state, bool want_expanded) {
    bool expanded = (state & kLegacyStateExpanded) != 0;
    bool collapsed = (state & kLegacyStateCollapsed) != 0;
    if (expanded && !collapsed) return !want_expanded;
    if (collapsed && !expanded) return want_expanded;
    return std::unexpected(unsupported_way_error("ExpandCollapse"));
}

AgentError unsupported_way_error(std::string_view way) {
    return AgentError{ErrorCode::UnsupportedAction, fmt::format("Eleman bu yolu desteklemiyor: {}.", way)};
}

bool is_grid_like(std::string_view control_type, std::string_view class_name) {
    static constexpr std::string_view kListTypes[] = {"Table", "List", "DataGrid", "Tree", "TreeItem"};
    if (std::find(std::begin(kListTypes), std::end(kListTypes), control_type) != std::end(kListTypes)) return true;
    if (class_name.empty()) return false;
    return fold_turkish(class_name).find("grid") != std::string::npos;
}

}  // namespace helvo::agent
