#pragma once
// The element arena of the fake desktop: every element of every fake process is one entry, addressed by its index
// for the whole life of the world. Entries are only appended; removal marks an entry (and its subtree) removed, so
// indices, element references and window handles never change meaning.
//
// Threading: plain data and functions; the caller holds the fake world's lock around every call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/desktop_event.h"
#include "core/element.h"
#include "core/records.h"
#include "backend/fake/fixture_node.h"

namespace helvo::agent::fake {

using NodeIndex = std::uint64_t;

struct FakeNode {
    std::optional<NodeIndex> parent_index;
    // Fixture children first, then the generated list items.
    std::vector<NodeIndex> child_indices;
    // The element's run-time state; its `children` stay empty (they live in the arena).
    FixtureNode element;
    std::uint32_t pid = 0;
    bool removed = false;
};

using FakeNodes = std::vector<FakeNode>;

// One desktop-event subscription (made by the fake event source).
struct FakeSubscriber {
    std::uint64_t id = 0;
    WatchFilter filter;
    DesktopEventSender sender;
};

// Window handle of the entry at `index`: never 0, so 0 can mean "no window".
inline std::uint64_t fake_window_handle(NodeIndex index) { return index + 1; }

// True when the entry has a window of its own: `hasHwnd`, or a top-level entry.
bool has_own_window(const FakeNode& node);

// Inserts `node` with its subtree and its generated list items for process `pid`, depth first, and returns the
// index of the new entry. The caller links the result into its parent's children or a process's windows.
NodeIndex fake_insert_node(FakeNodes& nodes, std::uint32_t pid, std::optional<NodeIndex> parent, FixtureNode node);

// First live entry, in arena order, whose tag equals `tag` byte for byte (the empty text finds an untagged one).
std::optional<NodeIndex> find_node_by_tag(const FakeNodes& nodes, std::string_view tag);

// Nearest entry, starting with `index` itself and going up, that has a window of its own.
NodeIndex owning_window_index(const FakeNodes& nodes, NodeIndex index);

// Marks the entry and its whole subtree removed and clears their focus. Parents and process window lists keep
// naming the entry; taking a closed window out of its process's list is the caller's part.
void remove_fake_node(FakeNodes& nodes, NodeIndex index);

// Live, visible and with a window of its own.
bool fake_window_visible(const FakeNodes& nodes, NodeIndex index);

bool node_class_equals(const FakeNodes& nodes, NodeIndex index, std::string_view class_name);

// Number of live children: removed elements drop out of what reads report.
std::uint64_t live_child_count(const FakeNodes& nodes, NodeIndex index);

// Call key of an element in reaction keys and the call log: its tag, or "#" and its index when untagged.
std::string node_call_key(const FakeNodes& nodes, NodeIndex index);

// Window-path matching: the entries reached by following `class_names` from the process's top-level windows
// (`windows`, front first). The first step keeps every visible listed window of that class; each further step
// keeps every live child with a window of its own and that class. Every match is kept, in order.
std::vector<NodeIndex> match_window_path(const FakeNodes& nodes, const std::vector<NodeIndex>& windows,
                                         const std::vector<std::string>& class_names);

// Hands `event` to every subscription whose filter admits its kind, with the instant of publication and `pid`.
// Window opened, closed and foreground need `windows`; focus needs `focus`; tree changed needs `tree` or
// `values`; no other kind is ever delivered here. A subscriber whose receiver is gone is skipped.
void publish_desktop_event(const std::vector<FakeSubscriber>& subscribers, std::uint32_t pid,
                           const DesktopEvent::Kind& event);

}  // namespace helvo::agent::fake
