#include "backend/fake/fake_tree.h"

#include <utility>

namespace helvo::agent::fake {

FixtureNode zero_fixture_node() {
    FixtureNode node;
    node.enabled = false;
    node.visible = false;
    node.focusable = false;
    return node;
}

bool has_own_window(const FakeNode& node) { return node.element.has_hwnd || !node.parent_index; }

namespace {

// A generated row of a heavy list: a list item with three text cells, all else at the zero value.
FixtureNode generated_item(std::uint32_t number) {
    const std::string item_name = "Kayıt " + std::to_string(number);
    FixtureNode item = zero_fixture_node();
    item.control_type = "ListItem";
    item.name = item_name;
    item.patterns = {"SelectionItem"};
    for (int column = 1; column <= 3; ++column) {
        FixtureNode cell = zero_fixture_node();
        cell.control_type = "Text";
        cell.name = item_name + " sütun " + std::to_string(column);
        item.children.push_back(std::move(cell));
    }
    return item;
}

}  // namespace

NodeIndex fake_insert_node(FakeNodes& nodes, std::uint32_t pid, std::optional<NodeIndex> parent, FixtureNode node) {
    std::vector<FixtureNode> children = std::move(node.children);
    node.children.clear();
    const std::uint32_t heavy_items = node.heavy_items;

    const NodeIndex index = nodes.size();
    nodes.push_back(FakeNode{parent, {}, std::move(node), pid, false});

    // `nodes` may reallocate during the recursion: collect the child indices first, then store them.
    std::vector<NodeIndex> child_indices;
    child_indices.reserve(children.size() + heavy_items);
    for (FixtureNode& child : children) {
        child_indices.push_back(fake_insert_node(nodes, pid, index, std::move(child)));
    }
    for (std::uint32_t i = 1; i <= heavy_items && i != 0; ++i) {
        child_indices.push_back(fake_insert_node(nodes, pid, index, generated_item(i)));
    }
    nodes[index].child_indices = std::move(child_indices);
    return index;
}

std::optional<NodeIndex> find_node_by_tag(const FakeNodes& nodes, std::string_view tag) {
    for (NodeIndex i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].removed && nodes[i].element.tag == tag) return i;
    }
    return std::nullopt;
}

NodeIndex owning_window_index(const FakeNodes& nodes, NodeIndex index) {
    while (!has_own_window(nodes.at(index))) index = *nodes[index].parent_index;
    return index;
}

void remove_fake_node(FakeNodes& nodes, NodeIndex index) {
    // Iterative: a subtree grown by repeated effects may be deeper than any fixture.
    std::vector<NodeIndex> pending{index};
    while (!pending.empty()) {
        FakeNode& node = nodes.at(pending.back());
        pending.pop_back();
        node.removed = true;
        node.element.focused = false;
        pending.insert(pending.end(), node.child_indices.rbegin(), node.child_indices.rend());
    }
}

bool fake_window_visible(const FakeNodes& nodes, NodeIndex index) {
    const FakeNode& node = nodes.at(index);
    return !node.removed && node.element.visible && has_own_window(node);
}

bool node_class_equals(const FakeNodes& nodes, NodeIndex index, std::string_view class_name) {
    return nodes.at(index).element.class_name == class_name;
}

std::uint64_t live_child_count(const FakeNodes& nodes, NodeIndex index) {
    std::uint64_t count = 0;
    for (NodeIndex child : nodes.at(index).child_indices) {
        if (!nodes.at(child).removed) ++count;
    }
    return count;
}

std::string node_call_key(const FakeNodes& nodes, NodeIndex index) {
    const std::string& tag = nodes.at(index).element.tag;
    if (!tag.empty()) return tag;
    // Appended rather than "#" + text: g++ 12 warns falsely (-Wrestrict) on that form.
    std::string key = "#";
    key += std::to_string(index);
    return key;
}

std::vector<NodeIndex> match_window_path(const FakeNodes& nodes, const std::vector<NodeIndex>& windows,
                                         const std::vector<std::string>& class_names) {
    std::vector<NodeIndex> kept;
    if (class_names.empty()) return kept;
    for (NodeIndex window : windows) {
        const FakeNode& node = nodes.at(window);
        if (node.element.visible && node.element.class_name == class_names.front()) kept.push_back(window);
    }
    for (std::size_t step = 1; step < class_names.size() && !kept.empty(); ++step) {
        std::vector<NodeIndex> next;
        for (NodeIndex parent : kept) {
            for (NodeIndex child : nodes.at(parent).child_indices) {
                const FakeNode& node = nodes.at(child);
                if (!node.removed && has_own_window(node) && node.element.class_name == class_names[step]) {
                    next.push_back(child);
                }
            }
        }
        kept = std::move(next);
    }
    return kept;
}

namespace {

bool admits(const WatchFilter& filter, const DesktopEvent::Kind& event) {
    if (std::holds_alternative<desktop_event::WindowOpened>(event) ||
        std::holds_alternative<desktop_event::WindowClosed>(event) ||
        std::holds_alternative<desktop_event::Foreground>(event)) {
        return filter.windows;
    }
    if (std::holds_alternative<desktop_event::Focus>(event)) return filter.focus;
    if (std::holds_alternative<desktop_event::TreeChanged>(event)) return filter.tree || filter.values;
    return false;
}

}  // namespace

void publish_desktop_event(const std::vector<FakeSubscriber>& subscribers, std::uint32_t pid,
                           const DesktopEvent::Kind& event) {
    for (const FakeSubscriber& subscriber : subscribers) {
        if (!admits(subscriber.filter, event)) continue;
        // A failed send means the watch's receiver is gone; the entry stays until its watch is stopped.
        (void)subscriber.sender.send(DesktopEvent{pid, std::chrono::steady_clock::now(), event});
    }
}

}  // namespace helvo::agent::fake
