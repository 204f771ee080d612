#pragma once
// Carrying out one effect on the fake world, and the thread that carries out `after` effects when they fall due.

#include <memory>

#include "backend/fake/effect.h"
#include "backend/fake/fake_world.h"

namespace helvo::agent::fake {

// Applies one effect to `world`, which the caller has locked for the whole call, and publishes the desktop events
// it causes. `now` is the instant of application (due times of `disableFor` and `after` start there). An effect
// whose tag, pid or window class names nothing does nothing, except `open`, which always inserts its window.
// `after` only schedules its effects; no effect applies another directly.
void apply_effect(FakeWorld& world, Effect effect, Instant now);

// Closes the entry at `index` as the `close` effect closes a tagged one: it and its subtree are removed, it leaves
// every process's window list, and a window-closed event (only for a listed top-level window) and a tree-changed
// event go out with the entry's pid. The caller has locked the world.
void close_fake_node(FakeWorld& world, NodeIndex index);

// One scheduler pass at `now` on a locked world: the batches due at `now` leave `pending_effects` and are applied
// in the order they were scheduled; batches scheduled meanwhile wait for a later pass.
void run_scheduler_pass(FakeWorld& world, Instant now);

// Body of the effect scheduler thread: every 5 ms one pass, for as long as the world exists.
void run_effect_scheduler(std::weak_ptr<SharedFakeWorld> world);

// Starts the scheduler as a detached thread holding only `world`'s weak reference. False when the thread cannot be
// started.
[[nodiscard]] bool start_effect_scheduler(std::weak_ptr<SharedFakeWorld> world);

}  // namespace helvo::agent::fake
