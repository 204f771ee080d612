#pragma once
// Interruption boxes: a message, a question, a confirmation or a small form the target puts in front of a drive
// step. handle_boxes treats at most one box per call: it answers the box by the step's policy (press one of its
// buttons, close it) or stops the step with BLOCKED_BY_DIALOG, reports each decision as a drive.interruption
// event, records the boxes it answered, and waits until an answered box has really gone. Its callers call it again
// until no box is in front.
//
// Also here: the forbidden-word test the gate applies to targets, and modal_box_open, with which the ladder and the
// settling before an action notice a box just before they act.
//
// Threading: everything runs on the worker thread inside one drive job; the drive stop flag, the cancel flag and
// the user-input flag are atomics raised by other threads and only read here. Events go through the shared
// MessageWriter, whose lock serialises writers.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "drive/drive_records.h"
#include "drive/outcomes.h"

namespace helvo::agent {

// Tree limits of box reads and of the drive's screen reads: the profile's screen node limit (else 4000), depth 10,
// lists pruned, no batch.
TreeLimits box_read_limits(const CompiledProfile& profile);

// Writes the event line through the job's writer; without a writer the payload is dropped.
void emit_drive_event(const DriveEnv& env, std::string_view name, nlohmann::json payload);

// Every "&" removed, folded (fold_turkish), split at each character that is neither alphabetic nor numeric; empty
// pieces dropped.
std::vector<std::string> name_words(std::string_view text);

// True when one of the text's words begins with a forbidden word ("sil", "kaydet", "onay", ... "discard").
bool is_forbidden_name(std::string_view text);

// The trimmed names of the node's descendants, depth first; buttons, title bars, scroll bars and split buttons are
// skipped with their subtrees.
void collect_box_texts(const UiNode& node, std::vector<std::string>& texts);

// The one button (or split button) whose name matches the label by same_name, searched depth first outside title
// bars and scroll bars; null when none or several match.
const ElementNode* find_box_button(const ElementNode& root, std::string_view label);

// STOPPED (empty detail) when the drive was stopped, the job cancelled or the user took over.
bool drive_interrupted(const DriveEnv& env);

// None when there was no box or the box was answered and has gone; otherwise the failure that ends the step.
// Appends the answered boxes to run.confirmations and every decision's payload to run.interruptions.
std::expected<void, DriveFailure> handle_boxes(StepRun& run, const std::vector<InterruptionRule>& rules);

enum class BoxGone : uint8_t { gone, still_there };

// Up to 15 checks 100 ms apart whether the box with this window-view key is still in front.
std::expected<BoxGone, DriveFailure> wait_box_gone(StepRun& run, std::string_view key);

// True when any relevant window of the target is a box; the session check's failure is returned.
std::expected<bool, DriveFailure> modal_box_open(StepRun& run);

}  // namespace helvo::agent
