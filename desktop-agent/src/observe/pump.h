#pragma once
// The observation pump: the thread "gozlem-pompa" of one observation. It turns the raw desktop events of the
// watch and the marks of observe.mark into numbered observation events on standard output (and lines of the
// record file while one is open), enriches clicks and focus changes with their element, and after each quiet
// moment writes a skeleton of the target's screen. It ends on the stop message, a closed channel, the target's
// exit or a read that finds the target gone; the watch is stopped whichever way it ends.
//
// Threading: run_observation_pump owns its PumpState on the pump thread. The jobs it hands to the worker wait
// there in turn with request jobs. Lines go out through the shared MessageWriter, so they never interleave with
// replies.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/channel.h"
#include "observe/observation.h"
#include "observe/record_file.h"
#include "core/profile.h"
#include "core/protocol.h"
#include "backend/worker.h"
#include "core/target_checks.h"

namespace helvo::agent {

inline constexpr std::string_view observe_log_target = "helvo_desktop_agent::observe";
inline constexpr std::string_view record_write_failed_message =
    "Gözlem kayıt dosyasına yazılamadı; kayıt yalnız akışta sürüyor.";
inline constexpr std::chrono::milliseconds skeleton_job_timeout{5000};
inline constexpr std::chrono::milliseconds longest_settle_wait{5000};
inline constexpr uint64_t default_screen_max_nodes = 4000;

using PumpClock = std::chrono::steady_clock;

// Where the pump waits for its messages, and its clock. The session's channel with the steady clock in the agent;
// a scripted inbox with a clock of its own in tests.
class PumpInbox {
public:
    enum class Status { message, timeout, closed };
    virtual ~PumpInbox() = default;
    virtual PumpClock::time_point now() = 0;
    // The next message, waiting until `deadline` at the latest (none: without limit).
    virtual Status next(std::optional<PumpClock::time_point> deadline, std::optional<PumpMessage>& out) = 0;
    // Refuses later messages (their senders see the pump gone); called before "target.gone" is written, so that
    // a mark sent after that line is refused.
    virtual void close() {}
};

std::unique_ptr<PumpInbox> channel_inbox(Receiver<PumpMessage> receiver);

// Everything the pump thread owns.
struct PumpState {
    explicit PumpState(MessageWriter writer) : writer(std::move(writer)) {}

    CompiledProfile profile = compile_empty_profile();
    std::shared_ptr<Worker> worker;
    MessageWriter writer;
    uint32_t pid = 0;
    std::unique_ptr<RecordSink> record;  // none: no record file, or closed after a failed write
    std::string record_path;
    std::unique_ptr<PumpInbox> inbox;
    std::chrono::milliseconds settle{300};
    std::chrono::milliseconds max_settle = longest_settle_wait;
    std::chrono::milliseconds enrich_timeout{2000};
    std::optional<TreeLimits> skeleton;  // none: skeletons off
    WatchFilter filter;
    PumpClock::time_point start{};
    uint64_t events = 0;
    uint64_t dropped = 0;
    bool target_gone = false;
    std::shared_ptr<WatchSlot> watch;
    uint64_t seq = 0;
    // The text of the last skeleton line, kept for the next one: a skeleton of thousands of elements is a line of
    // hundreds of kilobytes, and fresh memory of that size costs more to touch than to write into.
    std::string skeleton_text;
};

// The thread body. A panic inside is logged and ends the pump like a stop; the summary comes back either way.
ObservationSummary run_observation_pump(PumpState& state);

// Writes what one event of the session's process produces; true when the pump must end (the target is gone).
bool process_desktop_event(PumpState& state, const DesktopEvent& event);

// Numbers, stamps and writes one event: the record line first (or, when it fails, the record closed and the
// BACKEND_ERROR line), then the event line.
void emit_observation_event(PumpState& state, std::string_view type, nlohmann::json payload, PumpClock::time_point at);
void emit_target_gone(PumpState& state, PumpClock::time_point at);
// The "skeleton" event of a snapshot, with `screen_member` ({"screen": ...} or {"screenError": ...}) beside it.
void emit_skeleton_snapshot(PumpState& state, const Snapshot& snapshot, const nlohmann::json& screen_member,
                            bool settled, PumpClock::time_point at);

// Reads and writes one skeleton; true when the target was found gone.
bool take_skeleton(PumpState& state, bool settled);

// The two worker jobs of a skeleton: the tree of the target's foreground window, and the screen view as JSON.
JobFn<TreeRead> skeleton_tree_job(uint32_t pid, TreeLimits limits);
JobFn<nlohmann::json> screen_view_job(CompiledProfile profile, uint32_t pid);
// The limits of the screen view read: the profile's screen node limit (else 4000), depth 10, lists pruned.
TreeLimits screen_view_limits(const CompiledProfile& profile);

}  // namespace helvo::agent
