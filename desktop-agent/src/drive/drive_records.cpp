#include "drive/drive_records.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 2> mode_names = {"careful", "fast"};
constexpr std::array<std::string_view, 3> action_names = {"press", "stop", "close"};

// A unit variant written as its name or as {"name": null}; gives the index among `names`.
reader::Refusal read_unit_variant(const nlohmann::json& value, std::span<const std::string_view> names,
                                  std::size_t& index) {
    std::string name;
    if (value.is_string()) {
        name = value.get<std::string>();
    } else if (value.is_object()) {
        if (value.size() != 1) return std::string("invalid type: map, expected map with a single key");
        const auto entry = value.begin();
        name = entry.key();
        if (!entry->is_null()) return reader::invalid_type(*entry, "unit variant");
    } else {
        return reader::invalid_type(value, "string or map");
    }
    return reader::match_name(name, names, index);
}

}  // namespace

bool StateMatch::matches(const std::optional<std::string>& state_key) const {
    if (!state_key) return false;
    if (const auto* one = std::get_if<std::string>(&keys)) return *one == *state_key;
    const auto& many = std::get<std::vector<std::string>>(keys);
    return std::find(many.begin(), many.end(), *state_key) != many.end();
}

std::string_view drive_mode_name(DriveMode mode) { return mode_names[static_cast<std::size_t>(mode)]; }
std::string_view interruption_action_name(InterruptionAction action) {
    return action_names[static_cast<std::size_t>(action)];
}

const InterruptionRule* Policy::rule_for(std::string_view class_name) const {
    for (const auto& rule : interruptions) {
        if (rule.class_name == class_name) return &rule;
    }
    return nullptr;
}

namespace reader {

Refusal read_state_match(const nlohmann::json& value, std::optional<StateMatch>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (value.is_string()) {
        out = StateMatch{value.get<std::string>()};
        return std::nullopt;
    }
    if (value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_string(); })) {
        out = StateMatch{value.get<std::vector<std::string>>()};
        return std::nullopt;
    }
    return std::string("data did not match any variant of untagged enum StateMatch");
}

Refusal read_drive_mode(const nlohmann::json& value, std::optional<DriveMode>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    std::size_t index = 0;
    if (auto refused = read_unit_variant(value, mode_names, index)) return refused;
    out = static_cast<DriveMode>(index);
    return std::nullopt;
}

Refusal read_at_state(const nlohmann::json& value, std::optional<AtState>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    AtState at;
    const std::array fields = {
        Field{"window", false, [&](const nlohmann::json& v) { return read_opt_text(v, at.window); }},
        Field{"mdiChild", false, [&](const nlohmann::json& v) { return read_opt_text(v, at.mdi_child); }},
    };
    if (auto refused = read_record(value, "struct AtState", fields)) return refused;
    out = std::move(at);
    return std::nullopt;
}

Refusal read_ladder(const nlohmann::json& value, std::optional<std::vector<uint8_t>>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    std::vector<uint8_t> rungs;
    auto refused = read_list(value, rungs, [](const nlohmann::json& item, uint8_t& rung) -> Refusal {
        std::optional<uint64_t> number;
        if (item.is_null()) return invalid_type(item, "u8");
        if (auto bad = read_opt_u64(item, number)) return invalid_type(item, "u8");
        if (*number > std::numeric_limits<uint8_t>::max()) return invalid_value(item, "u8");
        rung = static_cast<uint8_t>(*number);
        return std::nullopt;
    });
    if (refused) return refused;
    out = std::move(rungs);
    return std::nullopt;
}

Refusal read_interruption_action(const nlohmann::json& value, InterruptionAction& out) {
    if (value.is_null()) return invalid_type(value, "enum InterruptionAction");
    std::size_t index = 0;
    if (auto refused = read_unit_variant(value, action_names, index)) return refused;
    out = static_cast<InterruptionAction>(index);
    return std::nullopt;
}

Refusal read_interruption_rules(const nlohmann::json& value, std::vector<InterruptionRule>& out) {
    return read_list(value, out, [](const nlohmann::json& item, InterruptionRule& rule) -> Refusal {
        const std::array fields = {
            Field{"className", true, [&](const nlohmann::json& v) { return read_text(v, rule.class_name); }},
            Field{"action", true, [&](const nlohmann::json& v) { return read_interruption_action(v, rule.action); }},
            Field{"button", false, [&](const nlohmann::json& v) { return read_opt_text(v, rule.button); }},
        };
        return read_record(item, "struct InterruptionRule", fields);
    });
}

Refusal read_policy(const nlohmann::json& value, Policy& out) {
    Policy policy;
    const std::array fields = {
        Field{"interruptions", false,
              [&](const nlohmann::json& v) { return read_interruption_rules(v, policy.interruptions); }},
    };
    if (auto refused = read_record(value, "struct Policy", fields)) return refused;
    out = std::move(policy);
    return std::nullopt;
}

}  // namespace reader

std::expected<Policy, std::string> read_policy(const nlohmann::json& value) {
    Policy policy;
    if (auto refused = reader::read_policy(value, policy)) return std::unexpected(*refused);
    return policy;
}

}  // namespace helvo::agent
