#pragma once
// Fast driving: a step that trusts what the engine already knows about the target. It compares the window layout
// (WhereState) with the step's `at` instead of reading the privacy-filtered screen, and finds its target directly
// by element reference or by a window path read from the top-level window down, never by a scored search of the
// whole main window. The same resolution locates the regions whose change an arrival wait watches.
//
// Path rules: a recorded path lists the element's ancestors from the top-level window down. Its leading steps with
// a window handle are the window part, compared step for step; the steps below may miss item levels (a collapsed or
// virtual tree level, a list row that the reader skipped), so an item step of the record may be passed over.
//
// Threading: the worker thread of one drive job; the only shared state read is the drive's flags.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/element.h"
#include "core/records.h"
#include "drive/drive_records.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "drive/where.h"

namespace helvo::agent {

// References older than this are not trusted.
inline constexpr std::chrono::seconds fast_ref_max_age{600};

// The target of a fast step: its record (names disclosed as in every snapshot) and its ancestors from the
// top-level window down to its parent. Steps above the subtree that was read carry only their class.
struct ResolvedElement {
    ElementInfo element;
    std::vector<EvidenceStep> path;
    friend bool operator==(const ResolvedElement&, const ResolvedElement&) = default;
};

// Same length, equal classes, and equal control types wherever the actual step has one; window handles are not
// compared.
bool steps_equal(const std::vector<EvidenceStep>& recorded, const std::vector<EvidenceStep>& actual);

// Whether a recorded path (none matches anything) fits the actual one; see the path rules above.
bool path_matches(const std::optional<std::vector<EvidenceStep>>& recorded, const std::vector<EvidenceStep>& actual);

// Nothing without `at`; else its window and MDI child, each when given, must be present and byte-equal in the
// layout. UNEXPECTED_STATE {"why": "precondition"} otherwise.
std::expected<void, DriveFailure> check_at_precondition(const std::optional<AtState>& at, const WhereState& where);

// The layout once no box stands in front: boxes are answered by the rules (timed as boxes) and the layout read
// again; BLOCKED_BY_DIALOG {"why": "repeating"} after eight passes, STOPPED when the drive is stopped or the user
// takes over.
std::expected<WhereState, DriveFailure> read_screen_settled_fast(StepRun& run,
                                                                 const std::vector<InterruptionRule>& rules);

// read_screen_settled_fast timed as where, and as arrive.
std::expected<WhereState, DriveFailure> where_fast_phase(StepRun& run, const std::vector<InterruptionRule>& rules);
std::expected<WhereState, DriveFailure> arrive_fast_phase(StepRun& run, const std::vector<InterruptionRule>& rules);

// resolve_fast timed as the resolve phase, then the fast gate for the step's action timed as the gate phase.
std::expected<ResolvedElement, DriveFailure> resolve_and_gate_fast(StepRun& run, const Action& action,
                                                                   const Evidence& evidence);

// STALE_REF {"why": why}.
DriveFailure stale_ref_failure(std::string_view why);

// By `ref`: one backend question, then the element compared with the evidence; every disagreement is STALE_REF
// ("gone", "unknown", "expired", "window-hidden", "class", "type", "name", "automationId", "path", checked in that
// order). By `path`: the windows named by the leading window steps are read and searched; NOT_FOUND
// {"why": "no-ref-or-path"} without either, NOT_FOUND {"why": "path", "windows"} when no window fits, and NOT_FOUND
// or AMBIGUOUS {"considered", "windows"} from the search.
std::expected<ResolvedElement, DriveFailure> resolve_fast(StepRun& run, const Evidence& evidence);

}  // namespace helvo::agent
