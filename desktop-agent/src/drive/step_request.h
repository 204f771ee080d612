#pragma once
// The records of drive.step and drive.goHome and their readers: the action a step performs, what must hold after
// it (Expect with its arrival alternatives), the step request itself and the go-home request with its path of
// steps. They follow the shared record rules of core/record_reader.h; defaults the drive engine applies
// (time-outs, ladder, mode) stay absent in the records, so a caller can tell an absent field from a given one.
//
// The readers only convert; whether a record can run is the drive engine's check (drive/validate.h).
// Pure functions; no shared state. A refusal is a one-line reason; the request's handler puts its own message in
// front.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records.h"
#include "drive/drive_records.h"
#include "core/record_reader.h"

namespace helvo::agent {

// ---- actions ----

// In declaration order; the position is the kind's number.
enum class ActionKind : uint8_t {
    invoke,
    set_value,
    select,
    expand,
    collapse,
    click,
    keys,
    double_click,
    right_click,
    menu_item,
    none,
};
inline constexpr std::size_t action_kind_count = 11;

// The wire name ("invoke", "setValue", ..., "none").
std::string_view action_kind_name(ActionKind kind);

// What a drive step does. Only the members of its kind are meaningful: `target` for every kind but menuItem and
// none, `value` for setValue, `offset_px` for the three clicks, `keys` for keys, `name` for menuItem.
struct Action {
    ActionKind kind = ActionKind::none;
    Evidence target;
    std::string value;
    std::optional<OffsetPx> offset_px;
    std::vector<std::string> keys;
    std::string name;

    // True for the kinds that act on a target element.
    bool has_target() const { return kind != ActionKind::menu_item && kind != ActionKind::none; }
    friend bool operator==(const Action&, const Action&) = default;
};

// ---- expected states ----

// A top-level window that must open (more visible windows of the class than before) or close (none left).
struct WindowExpect {
    std::optional<std::string> opened;
    std::optional<std::string> closed;
    friend bool operator==(const WindowExpect&, const WindowExpect&) = default;
};

// The class name and control type the focused element must have.
struct FocusExpect {
    std::string class_name;
    std::string control_type;
    friend bool operator==(const FocusExpect&, const FocusExpect&) = default;
};

// A region (the subtree of its container element) whose content must change.
struct RegionExpect {
    Evidence evidence;
    bool changed = false;
    friend bool operator==(const RegionExpect&, const RegionExpect&) = default;
};

// One alternative of "anyOf": arrival conditions that must hold together.
struct ArrivalSpec {
    std::optional<WindowExpect> window;
    std::optional<std::string> mdi_child;
    std::optional<FocusExpect> focus;
    std::optional<RegionExpect> region;

    bool empty() const { return !window && !mdi_child && !focus && !region; }
    friend bool operator==(const ArrivalSpec&, const ArrivalSpec&) = default;
};

// What must hold after a step. Screen conditions (stateKey, subStateKey, changed, present, absent) are judged on
// the screen read after the action; arrival conditions (window, mdiChild, focus, region, anyOf) while waiting.
// Every field absent asks for nothing.
struct Expect {
    std::optional<StateMatch> state_key;
    std::optional<std::string> sub_state_key;
    std::optional<bool> changed;
    std::optional<Evidence> present;
    std::optional<Evidence> absent;
    std::optional<WindowExpect> window;
    std::optional<std::string> mdi_child;
    std::optional<FocusExpect> focus;
    std::optional<RegionExpect> region;
    std::vector<ArrivalSpec> any_of;
    friend bool operator==(const Expect&, const Expect&) = default;
};

// The expect's own arrival conditions as one alternative.
ArrivalSpec direct_arrival_spec(const Expect& expect);

// ---- requests ----

inline constexpr uint64_t default_step_timeout_ms = 10000;
inline constexpr uint64_t default_manual_timeout_ms = 120000;
inline constexpr uint64_t default_settle_ms = 300;

struct StepRequest {
    std::optional<StateMatch> state;
    std::optional<DriveMode> mode;
    std::optional<AtState> at;
    Action action;
    Expect expect;
    std::optional<uint64_t> timeout_ms;
    bool allow_input = false;
    std::optional<std::vector<uint8_t>> ladder;
    Policy policy;
    std::optional<std::string> instruction;
    std::optional<uint64_t> manual_timeout_ms;
    std::optional<uint64_t> settle_ms;
    std::optional<uint32_t> step_index;

    // Absent mode drives carefully.
    DriveMode effective_mode() const { return mode.value_or(DriveMode::careful); }
    friend bool operator==(const StepRequest&, const StepRequest&) = default;
};

struct GoHomeRequest {
    std::optional<StateMatch> home_state;
    std::optional<AtState> home_at;  // the key "home" is a second name of "homeAt"
    std::optional<DriveMode> mode;
    std::vector<StepRequest> path;
    Policy policy;
    bool allow_input = false;
    friend bool operator==(const GoHomeRequest&, const GoHomeRequest&) = default;
};

std::expected<Action, std::string> read_action(const nlohmann::json& value);
// null refused.
std::expected<Expect, std::string> read_expect(const nlohmann::json& value);
std::expected<StepRequest, std::string> read_step_request(const nlohmann::json& value);
// An array of step requests, each in object or array form; no limit on the count.
std::expected<std::vector<StepRequest>, std::string> read_step_requests(const nlohmann::json& value);
std::expected<GoHomeRequest, std::string> read_go_home_request(const nlohmann::json& value);

namespace reader {

// The kind's number for a string naming one of the eleven kinds.
Refusal match_action_kind(const nlohmann::json& value, ActionKind& out);
Refusal read_action(const nlohmann::json& value, Action& out);
Refusal read_expect(const nlohmann::json& value, Expect& out);
// An array of alternatives; null refused.
Refusal read_arrival_specs(const nlohmann::json& value, std::vector<ArrivalSpec>& out);
// null gives absent for the four below.
Refusal read_window_expect(const nlohmann::json& value, std::optional<WindowExpect>& out);
Refusal read_focus_expect(const nlohmann::json& value, std::optional<FocusExpect>& out);
Refusal read_region_expect(const nlohmann::json& value, std::optional<RegionExpect>& out);
Refusal read_opt_evidence(const nlohmann::json& value, std::optional<Evidence>& out);
Refusal read_step_request(const nlohmann::json& value, StepRequest& out);
Refusal read_step_requests(const nlohmann::json& value, std::vector<StepRequest>& out);

}  // namespace reader

}  // namespace helvo::agent
