#pragma once
// Finding a drive step's target in the live tree: the session check, the choice of the main window (the first
// relevant window that is not a box), one tree read of it, and the scoring of resolve.h. resolve_target is the
// careful form: a read that failed while the process lives is tried again (five attempts in all, 100 ms apart),
// and a tie or a miss is a failure with what was considered.
//
// Threading: the worker thread of the step's job; the only shared state read is through wait_or_stop.

#include <expected>

#include "core/element.h"
#include "core/records.h"
#include "drive/outcomes.h"
#include "drive/resolve.h"

namespace helvo::agent {

inline constexpr int resolve_attempts = 5;
inline constexpr uint64_t resolve_retry_ms = 100;

// The root of a fresh snapshot of the main window (references assigned), or the session check's failure,
// UNEXPECTED_STATE {"why": "no-window"} (no window that is not a box), UNEXPECTED_STATE {"why": "windows-changed"}
// (the read's root is not the chosen window) or the mapped backend error.
std::expected<ElementNode, DriveFailure> read_target_tree(StepRun& run, const Evidence& evidence);

// The found element and the tree it was found in; AMBIGUOUS or NOT_FOUND with {"considered", "candidates"}, or
// NOT_FOUND {"why": "path", "considered"} when a nameless offset click's best candidate has no path match.
std::expected<TargetRead, DriveFailure> resolve_target(StepRun& run, const Evidence& evidence);

// One read and the scoring, whatever the status; no retries.
std::expected<Resolution, DriveFailure> resolve_evidence_once(StepRun& run, const Evidence& evidence);

}  // namespace helvo::agent
