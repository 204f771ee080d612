#pragma once
// How a drive step ends and how it is reported. Every phase of a step ends in success or in a DriveFailure (one
// DriveCode plus a JSON detail); StepRun is the context all phases of one step share (deadline, phase timers,
// the logs of answered boxes, emitted interruptions and ladder attempts); step_report turns the final outcome and
// the StepRun into the JSON object drive.step answers with, and writes the step's log lines. Read channels and
// go-home reuse the same pieces.
//
// DriveEnv is what one drive job takes from the agent to the worker thread.
//
// Threading: a StepRun belongs to the one worker thread that runs its job. A DriveEnv is built on the request
// loop and moved into the job; the flags it shares (the drive stop flag, `cancelled`) are atomics written by
// other threads.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "drive/drive_control.h"
#include "core/profile.h"
#include "core/protocol.h"

namespace helvo::agent {

// The log target of every drive step line.
inline constexpr std::string_view drive_log_target = "helvo_desktop_agent::drive";

enum class DriveCode : uint8_t {
    NOT_FOUND,
    AMBIGUOUS,
    UNEXPECTED_STATE,
    TIMEOUT,
    BLOCKED_BY_DIALOG,
    TARGET_GONE,
    SESSION_LOST,
    STOPPED,
    INPUT_NOT_ALLOWED,
    FOCUS_NOT_ON_TARGET,
    USER_INPUT,
    ACTION_FAILED,
    MANUAL_TIMEOUT,
    CLIPBOARD_CHANGED,
    CLIPBOARD_BUSY,
    NO_DATA,
    HOME_UNREACHABLE,
    FORBIDDEN_TARGET,
    TARGET_NOT_ALLOWED,
    STALE_REF,
    NOT_ARRIVED,
};
inline constexpr std::size_t drive_code_count = 21;

// The wire text: the code's own name.
std::string_view drive_code_str(DriveCode code);
// The fixed Turkish message of the report.
std::string_view drive_code_message(DriveCode code);
// True for the codes about the target application, its session, the drive as a whole or the package's rules.
bool drive_code_system(DriveCode code);

struct DriveFailure {
    DriveCode code = DriveCode::NOT_FOUND;
    nlohmann::json detail = nlohmann::json::object();
    friend bool operator==(const DriveFailure&, const DriveFailure&) = default;
};

// Success carries the step's data object.
using StepOutcome = std::expected<nlohmann::json, DriveFailure>;

inline std::unexpected<DriveFailure> drive_failure(DriveCode code, nlohmann::json detail = nlohmann::json::object()) {
    return std::unexpected(DriveFailure{code, std::move(detail)});
}

enum class StepPhase : uint8_t { where, resolve, gate, action, arrive, boxes };
inline constexpr std::size_t step_phase_count = 6;
std::string_view step_phase_name(StepPhase phase);

// One box the drive answered (confirmed or closed).
struct InterruptionEntry {
    std::string class_name;
    std::string button;  // empty for a closed box
    std::string text;
    std::string_view kind;    // "form", "bilgi" or "soru"
    std::string_view action;  // "confirmed" or "closed"
    uint64_t t = 0;           // wall-clock Unix milliseconds after the press or close
    friend bool operator==(const InterruptionEntry&, const InterruptionEntry&) = default;
};
nlohmann::json interruption_entry_value(const InterruptionEntry& entry);

// What one drive job takes with it to the worker thread.
struct DriveEnv {
    CompiledProfile target;
    uint32_t pid = 0;
    std::shared_ptr<DriveControl> drive;
    // Raised by the job runner when the job overran its budget: an abandoned job that comes back from a hung call
    // stops at its next wait instead of acting further on the desktop.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // Raised by the user-input watcher while real input may be sent: the user took over, the drive stops.
    std::shared_ptr<std::atomic<bool>> user_input = std::make_shared<std::atomic<bool>>(false);
    std::optional<MessageWriter> writer;          // drive events are dropped without one
    std::optional<std::string> input_blocked_by;  // "launch-flag", "request" or "observation"; none: input allowed
    std::shared_ptr<EventSource> events;

    // True once the drive was stopped or this job was cancelled.
    bool stop_requested() const;
};

using SteadyClock = std::chrono::steady_clock;

// Sums of microseconds per phase, wide enough never to overflow (__extension__ keeps -Wpedantic quiet about the type).
__extension__ using PhaseMicros = unsigned __int128;

struct StepRun {
    std::optional<nlohmann::json> step_context;
    std::optional<nlohmann::json> where;
    Backend* backend = nullptr;
    DriveEnv env;
    SteadyClock::time_point deadline;
    std::array<PhaseMicros, step_phase_count> phase_totals{};  // microseconds
    std::vector<std::pair<StepPhase, SteadyClock::time_point>> phase_stack;
    std::vector<InterruptionEntry> confirmations;
    std::vector<nlohmann::json> interruptions;
    std::vector<nlohmann::json> attempts;
    bool nameless_offset_click = false;
    // The monotonic clock of this step, and the sleep of a step clock: tests replace both. Without a sleep the
    // step waits on the real clock and its waits are woken by the events they wait for (wait_or_stop, the arrival
    // wait).
    std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };
    std::function<void(SteadyClock::duration)> sleep;
};

// Deadline 10 s from now; every log and timer empty.
StepRun new_step_run(Backend& backend, DriveEnv env);

// Time is charged to the innermost running phase only: an outer phase pauses while an inner one runs.
void phase_begin(StepRun& run, StepPhase phase);
void phase_end(StepRun& run);

// Deep copy in which every non-finite floating-point number becomes null.
nlohmann::json value_to_value(const nlohmann::json& value);
nlohmann::json array_to_value(const std::vector<nlohmann::json>& values);
std::optional<nlohmann::json> clone_opt_value(const std::optional<nlohmann::json>& value);

// {className, controlType, name (masked, dates too; only when given), automationId (60 characters; only when
// given)}.
nlohmann::json target_summary(const Evidence& evidence);

// The report of a step; `start` is the instant taken just before the StepRun was created. Writes the step's log
// lines.
nlohmann::json step_report(const StepOutcome& outcome, const StepRun& run, SteadyClock::time_point start);

}  // namespace helvo::agent
