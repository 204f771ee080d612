#pragma once
// Element and tree reads of the fake desktop: arena entries become the records every backend returns
// (ElementProps, UiNode, TreeRead), with the node budget, the depth limit, list pruning, legacy outline nesting,
// the per-node read delay and the effects a fixture fires after a tree read.
//
// Removed entries are never read: a removed child is skipped and left out of its parent's child count, so a read
// never hands out a reference that the next lookup would refuse as gone. A read root removed after the caller
// found it (another thread may close a window between the caller's lock and the read's) is answered ELEMENT_GONE.
//
// Threading: fake_element_props, ancestor_indices and read_fake_subtree work on an arena the caller has locked;
// read_fake_tree takes and releases the world's lock itself (the caller must not hold it) and sleeps without it.
// All of them run on the worker thread that owns `refs`.

#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

#include "core/element.h"
#include "core/records.h"
#include "backend/fake/fake_refs.h"
#include "backend/fake/fake_tree.h"
#include "backend/fake/fake_world.h"
#include "core/errors.h"

namespace helvo::agent::fake {

// Waits out a read delay. The backend sleeps for real; tests pass one that records what was asked.
using ReadDelaySleep = std::function<void(std::uint64_t microseconds)>;

// Sleeps the calling thread; the largest values amount to sleeping for good, as a hang would.
void sleep_microseconds(std::uint64_t microseconds);

// The properties of the entry at `index`, issuing (or renewing) its reference at `now`. Throws std::out_of_range
// for an index outside the arena: a broken arena is a fault of the program, and the worker treats it as a panic.
ElementProps fake_element_props(FakeRefTable& refs, const FakeNodes& nodes, NodeIndex index, Instant now);

// Arena indices from the entry's top-level ancestor down to the entry itself; one index for a top-level entry.
std::vector<NodeIndex> ancestor_indices(const FakeNodes& nodes, NodeIndex index);

// Counters one tree read shares across its whole subtree.
struct SubtreeCounters {
    std::uint64_t budget = 1;   // nodes still allowed; the root is read even at 0
    bool truncated = false;     // a node was left unread because the budget ran out
    std::uint64_t visited = 0;  // nodes the read delay is charged for
};

// The entry at `index` (at `depth` below the read root) with its children as far as `max_depth`, the budget and
// list pruning allow. Children are read depth first in arena child order.
UiNode read_fake_subtree(FakeRefTable& refs, const FakeNodes& nodes, NodeIndex index, std::uint32_t depth,
                         std::uint32_t max_depth, bool prune_lists, SubtreeCounters& counters, Instant now);

// The delay of a read that visited `visited` nodes: one `node_read_us` per node, or per 25 nodes plus one for a
// batch read; saturates at the largest value.
std::uint64_t tree_read_delay_us(std::uint64_t visited, bool batch, std::uint64_t node_read_us);

// Reads the subtree rooted at `index` with `limits`: the tree, the ancestor steps from the top-level window down to
// the root's parent (control types left empty in path mode, where only window classes matter), the top-level
// window's bounds and whether the budget cut the read. Then counts the read in `snapshot_reads`, fires the
// `afterSnapshot` entry of that count, and sleeps the read delay outside the lock. The tree returned is the one
// read before those effects. ELEMENT_GONE when the root has been removed: nothing is read, counted or slept.
std::expected<TreeRead, AgentError> read_fake_tree(SharedFakeWorld& shared, FakeRefTable& refs, NodeIndex index,
                                                   const TreeLimits& limits, bool path_mode,
                                                   const ReadDelaySleep& sleep = sleep_microseconds);

}  // namespace helvo::agent::fake
