#pragma once
// Waiting for an arrival after a drive step's action: a window of a class that opens or closes, an MDI child, the
// keyboard focus on a kind of element, or a region of the form whose content changes. The step subscribes to the
// target's desktop events before it acts (subscribe_arrival), so that nothing the action causes is missed, and
// afterwards re-checks the window-level state after each relevant event and at short intervals (wait_arrival).
// Boxes that pop up meanwhile are answered by the step's policy, except a box of a class the step expects to open.
//
// A region is compared by a fingerprint of its subtree (classes, types, names, values, flags, child counts),
// hashed like a state key; the digest text holds the target's texts and is wiped once hashed. Region fingerprints
// read up to 1500 nodes, so they are taken only on full checks: the first one, one after a relevant event, and at
// least every 500 ms.
//
// Threading: the worker thread of one drive job. The event source delivers (pid, event) pairs into the watch's
// channel from its own thread; the worker only receives. Dropping an ArrivalWatch stops its event watch.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "drive/outcomes.h"
#include "drive/step_request.h"
#include "drive/where.h"

namespace helvo::agent {

inline constexpr TreeLimits region_read_limits{1500, 8, false, true};
inline constexpr std::chrono::milliseconds arrival_poll{100};
inline constexpr std::chrono::milliseconds arrival_full_check_every{500};

// What a region looked like: not asked for, gone, or its element with the hash of its subtree.
struct RegionPrint {
    enum class Kind : uint8_t { none, gone, present };
    Kind kind = Kind::none;
    std::string ref;
    std::string hash;
    friend bool operator==(const RegionPrint&, const RegionPrint&) = default;
};

// The state before the action that the wait compares with, and the event subscription.
struct ArrivalWatch {
    std::vector<TopWindow> windows_before;
    std::vector<RegionPrint> regions;  // the direct alternative first, then the anyOf entries in order
    uint32_t pid = 0;
    std::optional<DesktopEventReceiver> receiver;  // none: the wait polls
    std::unique_ptr<EventWatch> watch;             // declared last: stopped before the receiver goes
};

struct ArrivalResult {
    std::string_view by;             // "check" or "event": what preceded the successful check
    uint64_t ms = 0;                 // from the caller's start instant to the successful check
    std::optional<std::size_t> via;  // the anyOf entry that completed the arrival
    friend bool operator==(const ArrivalResult&, const ArrivalResult&) = default;
};

// "arrivedBy", "arrivedMs" and, when an anyOf entry completed the arrival, "arrivedVia" into a step's data.
void add_arrival_data(nlohmann::json& data, const ArrivalResult& result);

// Visible windows of the class.
std::size_t count_visible_of_class(const std::vector<TopWindow>& windows, std::string_view class_name);
// The classes expected to open: the direct alternative's, then each anyOf entry's.
std::vector<std::string> expected_opened_classes(const Expect& expect);

// Locates the region (by the known reference, else through resolve_fast) and hashes its subtree; gone when the
// element is no longer there.
std::expected<RegionPrint, DriveFailure> region_fingerprint(StepRun& run, const Evidence& region,
                                                            const std::optional<std::string>& known_ref);

// Nothing to wait for when the expectation names no arrival; else the windows before the action, the region prints
// and, when the job has an event source and the watch starts, the event channel.
std::expected<std::optional<ArrivalWatch>, DriveFailure> subscribe_arrival(StepRun& run, const Expect& expect);

// The names of the parts of one alternative that have not arrived ("window.opened", "window.closed", "mdiChild",
// "focus", "region"); the region is compared only when everything else holds, and only on a full check.
std::expected<std::vector<std::string>, DriveFailure> arrival_missing_parts(StepRun& run, const ArrivalSpec& spec,
                                                                            const std::vector<TopWindow>& before,
                                                                            const RegionPrint& region_before,
                                                                            const std::vector<TopWindow>& now,
                                                                            const WhereState& where, bool full_check);

// Waits until the expectation has arrived or the step's deadline passes (NOT_ARRIVED {"why": "arrival",
// "waiting"}); STOPPED as soon as the drive is stopped or the user takes over.
std::expected<ArrivalResult, DriveFailure> wait_arrival(StepRun& run, const StepRequest& step, const Expect& expect,
                                                        ArrivalWatch& watch, SteadyClock::time_point start);

}  // namespace helvo::agent
