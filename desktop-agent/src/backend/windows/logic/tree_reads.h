#pragma once
// Tree reads and element queries of the Windows backend as plain logic over the element and window sources and the
// reference table: the live walk (one children request per node), the batch walk (one request for the subtree),
// path reads, focus and point chains, and element paths. Every returned element gets a new reference; a read that
// fails part-way keeps the references issued so far.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "backend/windows/logic/element_source.h"
#include "backend/windows/logic/ref_table.h"
#include "backend/windows/logic/window_walks.h"

namespace helvo::agent::win {

inline constexpr std::size_t element_ancestor_limit = 64;
inline constexpr std::size_t header_peek_limit = 2;

// What one read works with. Threading: the worker thread's, like everything it points to.
struct UiaDesktop {
    ElementSource& elements;
    WindowSource& windows;
    RefTable& refs;
};

// The node budget and truncated flag one read shares across its whole walk.
struct WalkBudget {
    std::uint64_t remaining = 1;
    bool truncated = false;
};

struct WalkLimits {
    std::uint32_t depth_limit = 0;
    bool prune = false;
};

// The live walk from `element` at `depth`.
std::expected<UiNode, AgentError> read_subtree(UiaDesktop& desktop, const ElementHandle& element, std::uint32_t pid,
                                               std::uint32_t depth, const WalkLimits& limits, WalkBudget& budget);

// The batch walk over an element that carries the whole-subtree cache; reads nothing live and cannot fail.
UiNode read_cached_subtree(UiaDesktop& desktop, const ElementHandle& element, std::uint32_t pid, std::uint32_t depth,
                           const WalkLimits& limits, WalkBudget& budget);

// Raw-view parents up to (not including) the desktop, topmost first, at most 64.
std::vector<ElementHandle> ancestors_of(ElementSource& elements, const ElementHandle& element);

// The element of a reference, freshly read: UNKNOWN_REF, or the failure of the fresh read.
std::expected<ElementHandle, AgentError> resolve_ref(UiaDesktop& desktop, std::uint32_t pid, std::string_view ref);

std::expected<TreeRead, AgentError> read_tree(UiaDesktop& desktop, std::uint32_t pid, const TreeScope& scope,
                                              const TreeLimits& limits);

// The subtrees at the end of a window-class path: visible top-level windows of the first class, then children
// of each further class; each window read with its own budget. A window whose element has gone is skipped.
std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(UiaDesktop& desktop, std::uint32_t pid,
                                                                   const std::vector<EvidenceStep>& path,
                                                                   const TreeLimits& limits);

using ElementChain = std::optional<std::vector<ElementProps>>;

// The element's ancestors and itself, topmost first, each with a new reference; none when the element is not the
// process's.
ElementChain element_chain(UiaDesktop& desktop, std::uint32_t pid, const ElementHandle& element);

std::expected<ElementChain, AgentError> read_focus_chain(UiaDesktop& desktop, std::uint32_t pid);
std::expected<ElementChain, AgentError> element_at_point(UiaDesktop& desktop, std::uint32_t pid, std::int32_t x,
                                                         std::int32_t y);
std::expected<ElementChain, AgentError> element_for_window(UiaDesktop& desktop, std::uint32_t pid, WindowHandle window);
std::expected<std::vector<std::string>, AgentError> element_patterns(UiaDesktop& desktop, std::uint32_t pid,
                                                                     std::string_view ref);
std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(UiaDesktop& desktop, std::uint32_t pid);

// The element and its path: element steps up to the nearest element with a window of its own (the anchor; the
// element itself when it has one), preceded by the anchor's parent windows. Issues no reference.
std::expected<ElementWithPath, AgentError> element_with_path(UiaDesktop& desktop, std::uint32_t pid,
                                                             std::string_view ref);

}  // namespace helvo::agent::win
