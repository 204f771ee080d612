#pragma once
// The small records every drive request shares and their readers: the accepted state keys of a screen
// (StateMatch), careful or fast driving (DriveMode), the window-level position a fast step expects (AtState), a
// ladder of rung numbers, and the interruption policy (Policy, InterruptionRule, InterruptionAction). They follow
// the shared record rules of core/record_reader.h.
//
// Pure functions; no shared state. A refusal is a one-line reason; the request's handler puts its own message in
// front.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/record_reader.h"

namespace helvo::agent {

// One accepted state key, or a list of them (an empty list matches no screen).
struct StateMatch {
    std::variant<std::string, std::vector<std::string>> keys;

    // Byte-for-byte comparison with a screen's state key; a screen without a key matches nothing.
    bool matches(const std::optional<std::string>& state_key) const;
    friend bool operator==(const StateMatch&, const StateMatch&) = default;
};

enum class DriveMode : uint8_t { careful, fast };
std::string_view drive_mode_name(DriveMode mode);

struct AtState {
    std::optional<std::string> window;     // class of the target's main window
    std::optional<std::string> mdi_child;  // class of its active MDI child window
    friend bool operator==(const AtState&, const AtState&) = default;
};

// Rung numbers: 1 control pattern, 2 window message, 3 real input, 4 the user by hand.
inline constexpr uint8_t rung_uia = 1;
inline constexpr uint8_t rung_message = 2;
inline constexpr uint8_t rung_input = 3;
inline constexpr uint8_t rung_manual = 4;

enum class InterruptionAction : uint8_t { press, stop, close };
std::string_view interruption_action_name(InterruptionAction action);

struct InterruptionRule {
    std::string class_name;  // "*" makes a wildcard rule
    InterruptionAction action = InterruptionAction::press;
    std::optional<std::string> button;
    friend bool operator==(const InterruptionRule&, const InterruptionRule&) = default;
};

struct Policy {
    std::vector<InterruptionRule> interruptions;  // in request order; the first rule of a class applies
    friend bool operator==(const Policy&, const Policy&) = default;

    // The first rule whose class equals the box's class byte for byte.
    const InterruptionRule* rule_for(std::string_view class_name) const;
};

namespace reader {

// null gives absent; a string is One; an array of strings is Many.
Refusal read_state_match(const nlohmann::json& value, std::optional<StateMatch>& out);
// null gives absent; "careful"/"fast" or {"fast": null}.
Refusal read_drive_mode(const nlohmann::json& value, std::optional<DriveMode>& out);
// null gives absent; {window, mdiChild} or [window, mdiChild], both optional.
Refusal read_at_state(const nlohmann::json& value, std::optional<AtState>& out);
// null gives absent; an array of whole numbers 0..=255.
Refusal read_ladder(const nlohmann::json& value, std::optional<std::vector<uint8_t>>& out);
// An object {"interruptions"} or an array [interruptions]; null refused.
Refusal read_policy(const nlohmann::json& value, Policy& out);
Refusal read_interruption_rules(const nlohmann::json& value, std::vector<InterruptionRule>& out);
Refusal read_interruption_action(const nlohmann::json& value, InterruptionAction& out);

}  // namespace reader

std::expected<Policy, std::string> read_policy(const nlohmann::json& value);

}  // namespace helvo::agent
