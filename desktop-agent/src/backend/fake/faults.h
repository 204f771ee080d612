#pragma once
// How the fake desktop misbehaves on purpose and answers what the agent does: the fault hook of an operation (a
// configured hang, then a requested panic), the node read delay, the effect maps keyed by read number, the chaos
// box, the timed re-enabling of elements, reactions and the call log.
//
// Threading: `take_fault` and `sleep_node_read_delay` take the world's lock themselves, only to read their
// settings, and sleep after releasing it, so the effect scheduler and the script threads go on while an operation
// hangs. Every other function here runs on a world the caller has locked; the effects they apply publish desktop
// events from inside that lock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/fake/fake_reads.h"
#include "backend/fake/fake_world.h"
#include "core/records.h"

namespace helvo::agent::fake {

// The operation names a fixture's `hangMs`, `panicOn` and `hangSequenceMs` are keyed by. Only the operations
// listed here have a fault hook; any other name in those maps is never consulted.
namespace fault_key {
inline constexpr std::string_view targets_list = "targets.list";              // list_processes
inline constexpr std::string_view snapshot = "snapshot";                      // read_tree and read_tree_by_path
inline constexpr std::string_view focus_chain = "focusChain";                 // read_focus_chain
inline constexpr std::string_view element_from_point = "elementFromPoint";    // element_at_point
inline constexpr std::string_view element_from_handle = "elementFromHandle";  // element_for_window
inline constexpr std::string_view clipboard_shape = "clipboardShape";         // read_clipboard_shape
inline constexpr std::string_view act = "act";                                // act_by_pattern
}  // namespace fault_key

// What one call of an operation's fault hook was told to do.
struct FaultPlan {
    std::optional<std::chrono::milliseconds> hang;  // none: no hang configured
    bool panics = false;
    friend bool operator==(const FaultPlan&, const FaultPlan&) = default;
};

// Takes the fault of one call on a locked world: the first value of the operation's `hangSequenceMs` list
// (removed), else its `hangMs`; a panic when `panicOn` holds the name exactly.
FaultPlan take_fault_plan(FakeWorld& world, std::string_view operation);

// The panic message of a requested panic ("sahte arka uç: {} için panik istendi").
std::string fault_panic_message(std::string_view operation);

// The fault hook, called first thing by the operations above, before they lock the world: takes the plan under
// the lock, sleeps its hang without the lock, then panics (throws AgentPanic) when asked to. The worker's panic
// guard turns the panic into an INTERNAL answer and retires the worker thread.
void take_fault(SharedFakeWorld& shared, std::string_view operation, const ReadDelaySleep& sleep = sleep_microseconds);

// Reads `nodeReadUs` under the lock and sleeps it once without the lock (nothing when it is 0).
void sleep_node_read_delay(SharedFakeWorld& shared, const ReadDelaySleep& sleep = sleep_microseconds);

// The effect maps keyed by read number that fire before a read (`afterSnapshot` fires inside read_fake_tree).
enum class ReadEffects : std::uint8_t {
    before_top_window_snapshot,  // counter top_window_reads: before a top-window read finds its window
    before_path_snapshot,        // counter path_reads: before a path read matches its path
};

// On a locked world: counts one more read of that kind (wrapping at 2^32) and applies the effects of the map entry
// with the new number, in order, removing the entry so it fires once per run. Returns the new read number.
std::uint32_t fire_read_effects(FakeWorld& world, ReadEffects which, Instant now);

// On a locked world, by the tree reads after `apply_due_reenables`: every `boxEveryReads` reads opens the chaos box
// as the newest window of the first live process, unless a live element already carries its tag.
void inject_chaos_box(FakeWorld& world, Instant now);

// On a locked world: elements whose `disableFor` time is over (due not after `now`) become enabled again, in the
// order they were disabled; the other entries keep waiting in their order.
void apply_due_reenables(FakeWorld& world, Instant now);

// On a locked world: logs `key` with `now` in the call log and applies the effects of every reaction whose `on`
// equals it byte for byte, in reaction order (a reaction without `repeat` is retired). True when one matched.
bool fire_reactions(FakeWorld& world, std::string key, Instant now);

// ---- call keys ----

// "word:" and the element's call key (its tag, or "#" and its arena index).
std::string element_call_key(std::string_view word, const FakeNodes& nodes, NodeIndex index);
// "invoke", "setValue", "select", "expand", "collapse".
std::string_view action_call_word(PatternAction::Kind kind);
// "postClick", "postDoubleClick", "postRightClick".
std::string post_click_call_word(ClickKind kind);
// "mouseClick", "mouseDoubleClick", "mouseRightClick".
std::string mouse_click_call_word(ClickKind kind);
// "key:", the key's name ("Char" for any character) and ":" with the focused element's call key, empty when
// nothing is focused.
std::string key_call_key(const KeyStroke& key, const FakeNodes& nodes, std::optional<NodeIndex> focused);

}  // namespace helvo::agent::fake
