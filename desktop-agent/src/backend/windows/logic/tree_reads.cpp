#include "backend/windows/logic/tree_reads.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/tree_helpers.h"
#include "backend/windows/logic/errors.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view header_type = "Header";

void spend_one(WalkBudget& budget) {
    if (budget.remaining > 0) --budget.remaining;
}

bool of_process(ElementSource& elements, const ElementHandle& element, std::uint32_t pid) {
    return elements.cached_pid(element) == pid;
}

bool is_header(ElementSource& elements, const ElementHandle& element) {
    auto id = elements.cached_control_type(element);
    return id && control_type_id_name(*id) == header_type;
}

// The list-pruning peek: up to two leading headers among the process's children, walked one sibling at a time so
// that a grid of thousands of rows costs a few calls. `more` tells whether the walk stopped before the end.
struct HeaderPeek {
    std::vector<ElementHandle> headers;
    bool more = false;
};

HeaderPeek peek_headers(ElementSource& elements, const ElementHandle& element, std::uint32_t pid) {
    HeaderPeek peek;
    for (auto child = elements.first_child(element); child; child = elements.next_sibling(*child)) {
        if (!of_process(elements, *child, pid)) continue;
        if (peek.headers.size() < header_peek_limit && is_header(elements, *child)) {
            peek.headers.push_back(*child);
            continue;
        }
        peek.more = true;
        break;
    }
    return peek;
}

// Reads the children in order while the budget lasts; a child that vanished meanwhile is left out, any other
// failure ends the read.
template <class ReadChild>
std::expected<std::vector<UiNode>, AgentError> read_children(const std::vector<ElementHandle>& children,
                                                             WalkBudget& budget, ReadChild read_child) {
    std::vector<UiNode> nodes;
    for (const ElementHandle& child : children) {
        if (budget.remaining == 0) {
            budget.truncated = true;
            break;
        }
        std::expected<UiNode, AgentError> node = read_child(child);
        if (!node) {
            if (node.error().code == ErrorCode::ElementGone) continue;
            return std::unexpected(node.error());
        }
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

// Classic outline items come as one flat list; nesting them changes how many children the parent shows.
void nest_children(UiNode& node, std::vector<UiNode> children) {
    const std::size_t read = children.size();
    node.children = nest_items_by_level(std::move(children));
    if (node.children.size() != read) node.props.child_count = node.children.size();
}

std::vector<AncestorStep> ancestor_steps(ElementSource& elements, const std::vector<ElementHandle>& ancestors,
                                         std::optional<PixelRect>& topmost_bounds) {
    std::vector<AncestorStep> steps;
    for (const ElementHandle& ancestor : ancestors) {
        ElementProps props = elements.props(ancestor, LegacyRead::live);
        if (steps.empty()) topmost_bounds = props.bounds;
        steps.push_back(AncestorStep{std::move(props.control_type), std::move(props.class_name)});
    }
    return steps;
}

// The element a read starts from; for an element scope also its ancestors.
std::expected<ElementHandle, AgentError> scope_start(UiaDesktop& desktop, std::uint32_t pid, const TreeScope& scope,
                                                     std::vector<ElementHandle>& ancestors) {
    if (const auto* element_scope = std::get_if<ElementScope>(&scope)) {
        auto element = resolve_ref(desktop, pid, element_scope->ref);
        if (element) ancestors = ancestors_of(desktop.elements, *element);
        return element;
    }
    auto window = std::holds_alternative<ForegroundScope>(scope)
                      ? foreground_scope_window(desktop.windows, pid)
                      : top_window_at(desktop.windows, pid, std::get<TopWindowScope>(scope).index);
    if (!window) return std::unexpected(window.error());
    return desktop.elements.from_window(*window);
}

}  // namespace

std::expected<UiNode, AgentError> read_subtree(UiaDesktop& desktop, const ElementHandle& element, std::uint32_t pid,
                                               std::uint32_t depth, const WalkLimits& limits, WalkBudget& budget) {
    ElementSource& elements = desktop.elements;
    spend_one(budget);
    UiNode node;
    node.props = elements.props(element, LegacyRead::live);
    auto read_child = [&](const ElementHandle& child) {
        return read_subtree(desktop, child, pid, depth + 1, limits, budget);
    };

    if (limits.prune && depth != 0 && is_grid_like(node.props.control_type, node.props.class_name)) {
        HeaderPeek peek = peek_headers(elements, element, pid);
        node.props.child_count = peek.headers.size() + (peek.more ? 1 : 0);
        if (depth < limits.depth_limit) {
            auto children = read_children(peek.headers, budget, read_child);
            if (!children) return std::unexpected(children.error());
            node.children = std::move(*children);
        }
    } else if (depth < limits.depth_limit) {
        auto all = elements.children(element);
        if (!all) return std::unexpected(all.error());
        std::vector<ElementHandle> kept;
        for (const ElementHandle& child : *all) {
            if (of_process(elements, child, pid)) kept.push_back(child);
        }
        node.props.child_count = kept.size();
        auto children = read_children(kept, budget, read_child);
        if (!children) return std::unexpected(children.error());
        nest_children(node, std::move(*children));
    } else {
        const auto pids = elements.child_pids(element);
        node.props.child_count = static_cast<std::uint64_t>(std::count(pids.begin(), pids.end(), pid));
    }
    node.props.ref = desktop.refs.issue(pid, element);
    return node;
}

UiNode read_cached_subtree(UiaDesktop& desktop, const ElementHandle& element, std::uint32_t pid, std::uint32_t depth,
                           const WalkLimits& limits, WalkBudget& budget) {
    ElementSource& elements = desktop.elements;
    spend_one(budget);
    UiNode node;
    node.props = elements.props(element, LegacyRead::cached);

    std::vector<ElementHandle> kept;
    for (const ElementHandle& child : elements.cached_children(element)) {
        if (of_process(elements, child, pid)) kept.push_back(child);
    }
    const bool headers_only =
        limits.prune && depth != 0 && is_grid_like(node.props.control_type, node.props.class_name);
    std::vector<ElementHandle> to_read;
    if (headers_only) {
        for (const ElementHandle& child : kept) {
            if (to_read.size() == header_peek_limit || !is_header(elements, child)) break;
            to_read.push_back(child);
        }
        node.props.child_count = to_read.size() + (to_read.size() < kept.size() ? 1 : 0);
    } else {
        to_read = std::move(kept);
        node.props.child_count = to_read.size();
    }

    if (depth < limits.depth_limit) {
        auto children = read_children(to_read, budget, [&](const ElementHandle& child) {
            return std::expected<UiNode, AgentError>(
                read_cached_subtree(desktop, child, pid, depth + 1, limits, budget));
        });
        if (headers_only) {
            node.children = std::move(*children);
        } else {
            nest_children(node, std::move(*children));
        }
    }
    node.props.ref = desktop.refs.issue(pid, element);
    return node;
}

std::vector<ElementHandle> ancestors_of(ElementSource& elements, const ElementHandle& element) {
    std::vector<ElementHandle> result;
    ElementHandle at = element;
    while (result.size() < element_ancestor_limit) {
        auto parent = elements.parent(at);
        if (!parent) break;
        auto desktop = elements.is_desktop(*parent);
        if (!desktop || *desktop) break;
        result.push_back(*parent);
        at = std::move(*parent);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

std::expected<ElementHandle, AgentError> resolve_ref(UiaDesktop& desktop, std::uint32_t pid, std::string_view ref) {
    auto element = desktop.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    return desktop.elements.refresh(*element);
}

std::expected<TreeRead, AgentError> read_tree(UiaDesktop& desktop, std::uint32_t pid, const TreeScope& scope,
                                              const TreeLimits& limits) {
    std::vector<ElementHandle> ancestors;
    auto start = scope_start(desktop, pid, scope, ancestors);
    if (!start) return std::unexpected(start.error());

    TreeRead read;
    std::optional<PixelRect> topmost_bounds;
    read.ancestors = ancestor_steps(desktop.elements, ancestors, topmost_bounds);

    WalkBudget budget{limits.budget(), false};
    const WalkLimits walk{limits.depth, limits.prune_lists};
    if (limits.batch) {
        auto cached = desktop.elements.with_subtree(*start);
        if (!cached) return std::unexpected(cached.error());
        read.root = read_cached_subtree(desktop, *cached, pid, 0, walk, budget);
    } else {
        auto root = read_subtree(desktop, *start, pid, 0, walk, budget);
        if (!root) return std::unexpected(root.error());
        read.root = std::move(*root);
    }
    read.window_bounds = ancestors.empty() ? read.root.props.bounds : topmost_bounds;
    read.truncated = budget.truncated;
    return read;
}

std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(UiaDesktop& desktop, std::uint32_t pid,
                                                                   const std::vector<EvidenceStep>& path,
                                                                   const TreeLimits& limits) {
    std::vector<TreeRead> reads;
    if (path.empty()) return reads;
    WindowSource& windows = desktop.windows;

    std::vector<WindowHandle> candidates;
    for (WindowHandle window : windows_of_process(windows, pid)) {
        if (windows.is_visible(window) && windows.class_name(window) == path.front().class_name)
            candidates.push_back(window);
    }
    for (std::size_t step = 1; step < path.size(); ++step) {
        std::vector<WindowHandle> next;
        for (WindowHandle candidate : candidates) {
            for (WindowHandle child : child_windows(windows, candidate)) {
                if (windows.class_name(child) == path[step].class_name) next.push_back(child);
            }
        }
        candidates = std::move(next);
    }

    const WalkLimits walk{limits.depth, limits.prune_lists};
    for (WindowHandle window : candidates) {
        TreeRead read;
        const std::vector<WindowHandle> above = window_ancestors(windows, window);
        for (WindowHandle ancestor : above) read.ancestors.push_back(AncestorStep{"", windows.class_name(ancestor)});
        read.window_bounds = windows.rect(above.empty() ? window : above.front());

        auto element = desktop.elements.from_window(window);
        if (!element) {
            if (element.error().code == ErrorCode::ElementGone) continue;
            return std::unexpected(element.error());
        }
        WalkBudget budget{limits.budget(), false};
        auto root = read_subtree(desktop, *element, pid, 0, walk, budget);
        if (!root) return std::unexpected(root.error());
        read.root = std::move(*root);
        read.truncated = budget.truncated;
        reads.push_back(std::move(read));
    }
    return reads;
}

ElementChain element_chain(UiaDesktop& desktop, std::uint32_t pid, const ElementHandle& element) {
    if (!of_process(desktop.elements, element, pid)) return std::nullopt;
    std::vector<ElementHandle> line = ancestors_of(desktop.elements, element);
    line.push_back(element);
    std::vector<ElementProps> chain;
    for (const ElementHandle& at : line) {
        ElementProps props = desktop.elements.props(at, LegacyRead::live);
        props.child_count = 0;
        props.ref = desktop.refs.issue(pid, at);
        chain.push_back(std::move(props));
    }
    return chain;
}

std::expected<ElementChain, AgentError> read_focus_chain(UiaDesktop& desktop, std::uint32_t pid) {
    auto focused = desktop.elements.focused();
    if (!focused) return std::unexpected(focused.error());
    return element_chain(desktop, pid, *focused);
}

std::expected<ElementChain, AgentError> element_at_point(UiaDesktop& desktop, std::uint32_t pid, std::int32_t x,
                                                         std::int32_t y) {
    auto element = desktop.elements.at_point(x, y);
    if (!element) return std::unexpected(element.error());
    return element_chain(desktop, pid, *element);
}

std::expected<ElementChain, AgentError> element_for_window(UiaDesktop& desktop, std::uint32_t pid,
                                                           WindowHandle window) {
    WindowSource& windows = desktop.windows;
    if (window == 0 || !windows.is_window(window) || windows.window_pid(window) != pid) return std::nullopt;
    auto element = desktop.elements.from_window(window);
    if (!element) {
        if (element.error().code == ErrorCode::ElementGone) return std::nullopt;
        return std::unexpected(element.error());
    }
    return element_chain(desktop, pid, *element);
}

std::expected<std::vector<std::string>, AgentError> element_patterns(UiaDesktop& desktop, std::uint32_t pid,
                                                                     std::string_view ref) {
    auto element = resolve_ref(desktop, pid, ref);
    if (!element) return std::unexpected(element.error());
    return desktop.elements.props(*element, LegacyRead::live).patterns;
}

std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(UiaDesktop& desktop, std::uint32_t pid) {
    ElementSource& elements = desktop.elements;
    auto focused = elements.focused();
    if (!focused) return std::unexpected(focused.error());
    if (!of_process(elements, *focused, pid)) return std::optional<FocusSummary>{};
    return FocusSummary{elements.cached_class_name(*focused).value_or(""),
                        control_type_name(elements.cached_control_type(*focused))};
}

std::expected<ElementWithPath, AgentError> element_with_path(UiaDesktop& desktop, std::uint32_t pid,
                                                             std::string_view ref) {
    ElementSource& elements = desktop.elements;
    WindowSource& windows = desktop.windows;
    ElementWithPath result;
    result.ref_age = desktop.refs.age(pid, ref);
    auto element = resolve_ref(desktop, pid, ref);
    if (!element) return std::unexpected(element.error());
    result.element = elements.props(*element, LegacyRead::live);
    result.element.ref = std::string(ref);

    WindowHandle anchor = result.element.window_handle;
    std::vector<EvidenceStep> element_steps;
    if (anchor == 0) {
        ElementHandle at = *element;
        while (element_steps.size() < element_ancestor_limit) {
            auto parent = elements.parent(at);
            if (!parent) break;
            auto is_desktop = elements.is_desktop(*parent);
            if (!is_desktop || *is_desktop) break;
            const WindowHandle handle = elements.cached_window_handle(*parent);
            element_steps.push_back(EvidenceStep{elements.cached_class_name(*parent).value_or(""),
                                                 control_type_name(elements.cached_control_type(*parent)),
                                                 handle != 0});
            if (handle != 0) {
                anchor = handle;
                break;
            }
            at = std::move(*parent);
        }
        std::reverse(element_steps.begin(), element_steps.end());
    }

    if (anchor != 0) {
        for (WindowHandle window : window_ancestors(windows, anchor))
            result.path.push_back(EvidenceStep{windows.class_name(window), std::nullopt, true});
        const WindowHandle top = windows.root_of(anchor);
        result.top_window_visible = top != 0 && windows.is_visible(top);
    }
    result.path.insert(result.path.end(), std::make_move_iterator(element_steps.begin()),
                       std::make_move_iterator(element_steps.end()));
    return result;
}

}  // namespace helvo::agent::win
