#pragma once
// The shared fake desktop: processes, the element arena, the clipboard, faults, reactions, scripted events and
// the run-time state that backend operations, effects and scripted events change.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/fake/effect.h"
#include "backend/fake/fake_tree.h"
#include "backend/fake/fixture.h"
#include "backend/fake/script_event.h"

namespace helvo::agent::fake {

using Instant = std::chrono::steady_clock::time_point;

struct FakeProcess {
    std::string name;
    std::uint32_t pid = 0;
    // Arena indices of the top-level windows, newest (topmost) first.
    std::vector<NodeIndex> windows;
    bool token_access_denied = false;
    bool alive = true;
    IntegrityLevel integrity = IntegrityLevel::medium;
};

// Effects of one `after` effect, waiting for their instant.
struct PendingEffect {
    Instant due;
    std::vector<Effect> effects;
};

// An element disabled by `disableFor`, enabled again by the first re-enable pass after `due`.
struct Reenable {
    NodeIndex node = 0;
    Instant due;
};

struct FakeWorld {
    std::vector<FakeProcess> processes;
    FakeNodes nodes;
    FixtureFaults faults;
    std::vector<ScriptEvent> events;
    std::vector<FakeSubscriber> subscribers;
    std::vector<Reaction> reactions;
    std::vector<std::string> call_log;
    std::vector<Instant> call_times;
    std::vector<Reenable> reenables;
    // In the order they were scheduled, never sorted by due time.
    std::vector<PendingEffect> pending_effects;
    std::optional<std::uint32_t> foreground_pid;
    // Extra age of every element reference, grown by `ageRefs` and saturating at its maximum.
    std::chrono::milliseconds ref_age{0};
    std::map<std::string, std::int64_t> cursors;
    std::uint32_t path_reads = 0;
    std::uint32_t chaos_reads = 0;
    std::uint32_t snapshot_reads = 0;
    std::uint32_t top_window_reads = 0;
    std::uint32_t snapshot_errors = 0;
    bool input_watch = false;
    bool user_input = false;
    bool select_all_pending = false;
    bool action_error = false;
    std::optional<FixtureClipboard> clipboard;
    bool clipboard_history_on = false;
    IntegrityLevel own_integrity = IntegrityLevel::medium;
};

// The one fake world of a run behind its one mutex.
// Threading: shared by the worker thread (every fake backend operation), the effect scheduler thread, the script
// threads and the event source. Every read or write of `world` holds `mutex`; nobody sleeps while holding it.
// The scheduler keeps only a weak reference, so the world ends with its last strong holder.
struct SharedFakeWorld {
    std::mutex mutex;
    FakeWorld world;
};

// Builds the world from a loaded fixture: processes in file order, each process's windows inserted depth first in
// file order (the first window of the first process is arena index 0), the rest taken over as read.
FakeWorld build_fake_world(Fixture fixture);

// The world of a run, built from its fixture and ready to be shared behind its lock.
std::shared_ptr<SharedFakeWorld> make_shared_fake_world(Fixture fixture);

// The first process with `pid`, whether alive or not (a later process with the same pid is never found).
FakeProcess* find_process(FakeWorld& world, std::uint32_t pid);
const FakeProcess* find_process(const FakeWorld& world, std::uint32_t pid);

}  // namespace helvo::agent::fake
