#pragma once
// The read channels that run as a drive job on the worker thread: a table copied through the clipboard, one
// element's value, text copied through the context menu. The job locates the channel's target with the phases
// of a drive step, runs the channel and answers the step report of its run.
//
// The clipboard channels keep one discipline: the agent's clipboard lock is held from before the user's clipboard
// is saved until it is put back or the saved copy is dropped; exactly one restore or discard follows every
// successful backup. After a failure the copy is dropped when nothing touched the clipboard, otherwise it is
// written back against the current sequence (which the backend does only while the target owns the clipboard, so
// content another application put there stays). Every text read from the target is wiped before release.
//
// Threading: everything here runs on the worker thread inside one drive job; the stop flag, the job's cancelled
// flag and the user-input flag are raised by other threads and seen within one wait slice.

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/element.h"
#include "drive/channel_request.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"

namespace helvo::agent {

inline constexpr uint64_t clipboard_lock_wait_ms = 3000;
inline constexpr uint64_t clipboard_lock_retry_ms = 25;
inline constexpr uint64_t clipboard_poll_ms = 50;
inline constexpr uint64_t input_copy_wait_ms = 2000;
inline constexpr uint64_t menu_copy_wait_ms = 2000;
inline constexpr uint64_t popup_menu_wait_ms = 1500;
inline constexpr uint64_t popup_menu_poll_ms = 50;
inline constexpr uint64_t click_first_pause_ms = 150;

// The held clipboard lock; released when it goes out of scope.
using ClipboardLockHold = std::unique_lock<std::mutex>;

// Tries the lock every 25 ms for 3 s: CLIPBOARD_BUSY {} when it stays taken, STOPPED when the drive stops
// meanwhile.
std::expected<ClipboardLockHold, DriveFailure> acquire_clipboard_lock(StepRun& run);

// Whether the clipboard sequence differs from `sequence` within `timeout_ms` (read at once, then every 50 ms);
// STOPPED when the drive stops meanwhile.
std::expected<bool, DriveFailure> wait_clipboard_change(StepRun& run, uint32_t sequence, uint64_t timeout_ms);

// The restored flag of restore_clipboard, or its error as a drive failure.
std::expected<bool, DriveFailure> restore_outcome(StepRun& run, std::expected<bool, AgentError> restored);

// The end of a failed clipboard channel: the saved copy dropped when the sequence still equals the backup's,
// else written back against the current sequence, its answer ignored.
void settle_failed_clipboard(StepRun& run, uint32_t backup_sequence);

// Whether a popup menu of the target is open (awaited open) or none is (awaited closed) within 1.5 s, looked at
// every 50 ms through the session check; its failures and STOPPED end the wait.
std::expected<bool, DriveFailure> wait_popup_menu(StepRun& run, bool open);

// Where the channel's target is, found with the phases of a drive step (careful: settled screen, state check,
// resolve, and with an action the gate; fast: window layout, `at`, optionally the state, fast resolve, gate).
// `where_done`, when given, is set once a careful where phase has read the screen.
std::expected<ElementInfo, DriveFailure> locate_channel_target(StepRun& run, const ChannelRequest& request,
                                                               const Evidence& target, const Action* action,
                                                               bool* where_done = nullptr);

// The channels' copy work once the target is located (and, for the clipboard channels, the lock is held and the
// clipboard saved).
StepOutcome read_value_of(StepRun& run, const ElementInfo& target);
StepOutcome read_menu_copy(StepRun& run, const std::vector<std::string>& items, const ElementInfo& target,
                           const std::optional<OffsetPx>& offset_px, uint32_t backup_sequence);
StepOutcome read_clipboard_table(StepRun& run, const ChannelRequest& request, const Evidence& target,
                                 const std::optional<ClickFirst>& click, bool* where_done = nullptr);

// The after-copy part both clipboard channels share: the clipboard read, the owner check, the restore, the
// measure, added to the channel's own success data.
StepOutcome finish_clipboard_copy(StepRun& run, nlohmann::json data);

// The whole job: TARGET_GONE (agent error) when the target has ended before anything ran; otherwise the step report
// of the channel's outcome. A failed channel reports a freshly read where state (fast mode always, careful mode once
// its where phase has run).
std::expected<nlohmann::json, AgentError> read_channel_job(DriveEnv env, ChannelRequest request, Backend& backend);

}  // namespace helvo::agent
