#pragma once
// Small pure helpers both backends use on element trees: the level of a legacy outline item, re-nesting a flat
// legacy outline, the expand/collapse decision for such items, and the list-likeness test of list pruning.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/element.h"
#include "core/errors.h"

namespace helvo::agent {

// A level exactly when the text is one or two ASCII digits spelling at most 64 ("07" is 7); otherwise none.
std::optional<uint32_t> parse_small_number(std::string_view text);

// When the siblings form a flat legacy outline (see the .cpp), each legacy item moves under the nearest earlier
// legacy item of a lower level; an ordinary item closes every open parent and stays at the top. Otherwise the list
// comes back unchanged. Moved parents get their child count set to their new direct children.
std::vector<UiNode> nest_items_by_level(std::vector<UiNode> items);

// UNSUPPORTED_ACTION "Eleman bu yolu desteklemiyor: {way}.": a means the element does not offer; the caller tries
// its next means.
AgentError unsupported_way_error(std::string_view way);

// Legacy state bits of an outline item.
inline constexpr uint32_t kLegacyStateExpanded = 0x200;
inline constexpr uint32_t kLegacyStateCollapsed = 0x400;

// Whether an outline item with these state bits needs its default action (a toggle) to reach the wanted state:
// false when it already is there; UNSUPPORTED_ACTION (way "ExpandCollapse") when the bits tell nothing.
std::expected<bool, AgentError> legacy_expand_toggle(uint32_t state, bool want_expanded);

// List-like elements: control type Table, List, DataGrid, Tree or TreeItem, or a class name containing "grid"
// after Turkish folding.
bool is_grid_like(std::string_view control_type, std::string_view class_name);

}  // namespace helvo::agent
