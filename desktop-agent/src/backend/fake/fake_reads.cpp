#include "backend/fake/fake_reads.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "backend/fake/effects.h"
#include "core/tree_helpers.h"

namespace helvo::agent::fake {

namespace {

// The role and provider text by which an accessibility proxy marks an item of a legacy outline control.
constexpr std::uint32_t kOutlineItemRole = 36;
constexpr std::string_view kProxyProvider = "MSAA Proxy";

// The number of kept leading headers of a pruned list.
constexpr std::size_t kPrunedHeaders = 2;

void set_legacy_level(const FixtureNode& element, ElementProps& props) {
    if (element.legacy_role != kOutlineItemRole ||
        element.provider_description.find(kProxyProvider) == std::string::npos) {
        return;
    }
    if (const auto level = parse_small_number(element.legacy_value)) {
        props.legacy_kind = LegacyKind::number;
        props.level = *level;
    } else {
        props.legacy_kind = LegacyKind::no_number;
    }
}

void take_one(SubtreeCounters& counters) {
    if (counters.budget > 0) --counters.budget;
    ++counters.visited;
}

// A list below the read root keeps only its leading headers (at most two): a grid of thousands of rows would
// otherwise swallow the node budget meant for the rest of the window. The child count tells the reader that more
// follows.
void read_pruned_list(FakeRefTable& refs, const FakeNodes& nodes, const FakeNode& list, UiNode& out,
                      std::uint32_t depth, std::uint32_t max_depth, SubtreeCounters& counters, Instant now) {
    std::vector<NodeIndex> headers;
    bool cut = false;
    for (NodeIndex child : list.child_indices) {
        const FakeNode& node = nodes.at(child);
        if (node.removed) continue;
        if (node.element.control_type != "Header" || headers.size() == kPrunedHeaders) {
            cut = true;
            // The element that ended the walk was looked at, so it is charged like a read one.
            ++counters.visited;
            break;
        }
        headers.push_back(child);
    }
    out.props.child_count = headers.size() + (cut ? 1 : 0);
    if (depth >= max_depth) return;
    for (NodeIndex header : headers) {
        if (counters.budget == 0) {
            counters.truncated = true;
            break;
        }
        out.children.push_back(read_fake_subtree(refs, nodes, header, depth + 1, max_depth, true, counters, now));
    }
}

}  // namespace

void sleep_microseconds(std::uint64_t microseconds) {
    // In steps of a day: a delay near the largest value must not overflow the platform's sleep call.
    constexpr std::uint64_t kStep = 86'400ULL * 1'000'000ULL;
    while (microseconds > 0) {
        const std::uint64_t step = std::min(microseconds, kStep);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(step)));
        microseconds -= step;
    }
}

ElementProps fake_element_props(FakeRefTable& refs, const FakeNodes& nodes, NodeIndex index, Instant now) {
    const FakeNode& node = nodes.at(index);
    const FixtureNode& element = node.element;
    ElementProps props;
    props.ref = refs.issue(index, now);
    props.class_name = element.class_name;
    props.control_type = element.control_type;
    props.name = element.name;
    props.automation_id = element.automation_id;
    props.patterns = element.patterns;
    if (element.control_type == "Edit" || element.control_type == "Document") props.value = element.value;
    props.window_handle = has_own_window(node) ? fake_window_handle(index) : 0;
    props.child_count = live_child_count(nodes, index);
    props.bounds = element.bounds;
    set_legacy_level(element, props);
    props.legacy_state = element.legacy_state;
    props.enabled = element.enabled;
    props.visible = element.visible;
    props.has_hwnd = element.has_hwnd;
    return props;
}

std::vector<NodeIndex> ancestor_indices(const FakeNodes& nodes, NodeIndex index) {
    std::vector<NodeIndex> chain{index};
    for (auto parent = nodes.at(index).parent_index; parent; parent = nodes.at(*parent).parent_index) {
        chain.push_back(*parent);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

UiNode read_fake_subtree(FakeRefTable& refs, const FakeNodes& nodes, NodeIndex index, std::uint32_t depth,
                         std::uint32_t max_depth, bool prune_lists, SubtreeCounters& counters, Instant now) {
    take_one(counters);
    UiNode out{fake_element_props(refs, nodes, index, now), {}};
    const FakeNode& node = nodes[index];

    // The read root is never pruned: a read aimed at a list wants its rows.
    if (depth != 0 && prune_lists && is_grid_like(node.element.control_type, node.element.class_name)) {
        read_pruned_list(refs, nodes, node, out, depth, max_depth, counters, now);
        return out;
    }

    if (depth >= max_depth) {
        // Children left unread at the depth limit are still charged: a real reader has to count them.
        counters.visited += out.props.child_count;
        return out;
    }

    std::vector<UiNode> children;
    for (NodeIndex child : node.child_indices) {
        if (nodes.at(child).removed) continue;
        if (counters.budget == 0) {
            counters.truncated = true;
            break;
        }
        children.push_back(read_fake_subtree(refs, nodes, child, depth + 1, max_depth, prune_lists, counters, now));
    }
    const std::size_t read = children.size();
    out.children = nest_items_by_level(std::move(children));
    if (out.children.size() != read) out.props.child_count = out.children.size();
    return out;
}

std::uint64_t tree_read_delay_us(std::uint64_t visited, bool batch, std::uint64_t node_read_us) {
    const std::uint64_t charged = batch ? visited / 25 + 1 : visited;
    std::uint64_t delay = 0;
    if (__builtin_mul_overflow(charged, node_read_us, &delay)) return std::numeric_limits<std::uint64_t>::max();
    return delay;
}

std::expected<TreeRead, AgentError> read_fake_tree(SharedFakeWorld& shared, FakeRefTable& refs, NodeIndex index,
                                                   const TreeLimits& limits, bool path_mode,
                                                   const ReadDelaySleep& sleep) {
    TreeRead read;
    std::uint64_t delay_us = 0;
    {
        std::lock_guard lock(shared.mutex);
        const FakeWorld& world = shared.world;
        if (world.nodes.at(index).removed) return std::unexpected(element_gone_error());
        const std::vector<NodeIndex> chain = ancestor_indices(world.nodes, index);
        read.ancestors.reserve(chain.size() - 1);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const FixtureNode& element = world.nodes[chain[i]].element;
            read.ancestors.push_back(
                AncestorStep{path_mode ? std::string() : element.control_type, element.class_name});
        }
        read.window_bounds = world.nodes[chain.front()].element.bounds;

        SubtreeCounters counters{limits.budget(), false, 0};
        read.root = read_fake_subtree(refs, world.nodes, index, 0, limits.depth, limits.prune_lists, counters,
                                      std::chrono::steady_clock::now());
        read.truncated = counters.truncated;
        delay_us = tree_read_delay_us(counters.visited, limits.batch, world.faults.node_read_us);
    }
    {
        // Taken again for the fixture's after-read effects; another thread may have changed the world in between,
        // which the tree already read does not see.
        std::lock_guard lock(shared.mutex);
        FakeWorld& world = shared.world;
        ++world.snapshot_reads;  // wraps at 2^32 like the other read counters
        auto fired = world.faults.after_snapshot.extract(world.snapshot_reads);
        if (!fired.empty()) {
            const Instant now = std::chrono::steady_clock::now();
            for (Effect& effect : fired.mapped()) apply_effect(world, std::move(effect), now);
        }
    }
    if (delay_us > 0 && sleep) sleep(delay_us);
    return read;
}

}  // namespace helvo::agent::fake
