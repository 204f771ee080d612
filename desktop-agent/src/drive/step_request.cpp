#include "drive/step_request.h"

#include <array>

#include <fmt/format.h>

#include "core/evidence.h"

namespace helvo::agent {

namespace {

using reader::Field;
using reader::Refusal;

constexpr std::array<std::string_view, action_kind_count> kind_names = {
    "invoke", "setValue",    "select",     "expand",   "collapse", "click",
    "keys",   "doubleClick", "rightClick", "menuItem", "none",
};

// Names in refusals of the array form ("struct variant Action::Click with 2 elements").
constexpr std::array<std::string_view, action_kind_count> variant_names = {
    "Invoke", "SetValue",    "Select",     "Expand",   "Collapse", "Click",
    "Keys",   "DoubleClick", "RightClick", "MenuItem", "None",
};

// The field layouts of the kinds, in declaration order.
constexpr std::array<std::string_view, 1> target_keys = {"target"};
constexpr std::array<std::string_view, 2> set_value_keys = {"target", "value"};
constexpr std::array<std::string_view, 2> click_keys = {"target", "offsetPx"};
constexpr std::array<std::string_view, 2> keys_keys = {"target", "keys"};
constexpr std::array<std::string_view, 1> menu_item_keys = {"name"};

std::span<const std::string_view> kind_keys(ActionKind kind) {
    switch (kind) {
        case ActionKind::set_value: return set_value_keys;
        case ActionKind::click:
        case ActionKind::double_click:
        case ActionKind::right_click: return click_keys;
        case ActionKind::keys: return keys_keys;
        case ActionKind::menu_item: return menu_item_keys;
        case ActionKind::none: return {};
        default: return target_keys;
    }
}

// Reads one field of the action's kind by its key (one of kind_keys).
Refusal read_action_field(std::string_view key, const nlohmann::json& value, Action& action) {
    if (key == "target") {
        auto evidence = read_evidence(value);
        if (!evidence) return evidence.error();
        action.target = std::move(*evidence);
        return std::nullopt;
    }
    if (key == "offsetPx") {
        auto offset = read_offset_px(value);
        if (!offset) return offset.error();
        action.offset_px = *offset;
        return std::nullopt;
    }
    if (key == "value") return reader::read_text(value, action.value);
    if (key == "keys") return reader::read_text_list(value, action.keys);
    return reader::read_text(value, action.name);
}

Refusal read_action_object(const nlohmann::json& value, Action& out) {
    const auto kind_entry = value.find("kind");
    // The kind decides which keys are fields, so it is read before any other entry is looked at.
    if (kind_entry == value.end()) return reader::missing_field("kind");
    Action action;
    if (auto refused = reader::match_action_kind(*kind_entry, action.kind)) return refused;
    if (action.kind == ActionKind::none) {
        out = Action{};
        return std::nullopt;
    }
    const auto keys = kind_keys(action.kind);
    std::array<bool, 2> seen{};
    for (const auto& [key, member] : value.items()) {
        if (key == "kind") continue;
        std::size_t index = keys.size();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) index = i;
        if (index == keys.size()) return reader::unknown_field(key, keys);
        seen[index] = true;
        if (auto refused = read_action_field(keys[index], member, action)) return refused;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!seen[i] && keys[i] != "offsetPx") return reader::missing_field(keys[i]);
    }
    out = std::move(action);
    return std::nullopt;
}

Refusal read_action_array(const nlohmann::json& value, Action& out) {
    if (value.empty()) return reader::missing_field("kind");
    Action action;
    if (auto refused = reader::match_action_kind(value[0], action.kind)) return refused;
    const auto keys = kind_keys(action.kind);
    // Every field is required but the clicks' offset, which is last.
    const bool optional_last = !keys.empty() && keys.back() == "offsetPx";
    const std::size_t fields = value.size() - 1;
    const std::size_t required = keys.size() - (optional_last ? 1 : 0);
    if (fields < required || fields > keys.size()) {
        return reader::invalid_length(fields,
                                      fmt::format("struct variant Action::{} with {} elements",
                                                  variant_names[static_cast<std::size_t>(action.kind)], keys.size()));
    }
    for (std::size_t i = 0; i < fields; ++i) {
        if (auto refused = read_action_field(keys[i], value[i + 1], action)) return refused;
    }
    out = std::move(action);
    return std::nullopt;
}

Refusal read_arrival_spec(const nlohmann::json& value, ArrivalSpec& spec) {
    const std::array fields = {
        Field{"window", false, [&](const nlohmann::json& v) { return reader::read_window_expect(v, spec.window); }},
        Field{"mdiChild", false, [&](const nlohmann::json& v) { return reader::read_opt_text(v, spec.mdi_child); }},
        Field{"focus", false, [&](const nlohmann::json& v) { return reader::read_focus_expect(v, spec.focus); }},
        Field{"region", false, [&](const nlohmann::json& v) { return reader::read_region_expect(v, spec.region); }},
    };
    return reader::read_record(value, "struct ArrivalSpec", fields);
}

template <class T>
std::expected<T, std::string> read_whole(const nlohmann::json& value, Refusal (*read)(const nlohmann::json&, T&)) {
    T out{};
    if (auto refused = read(value, out)) return std::unexpected(std::move(*refused));
    return out;
}

// The go-home fields in declaration order; "home" and "homeAt" are one field.
constexpr std::array<std::string_view, 6> go_home_fields = {"homeState", "homeAt", "mode",
                                                            "path",      "policy", "allowInput"};
constexpr std::array<std::string_view, 7> go_home_keys = {"homeState", "home",   "homeAt",    "mode",
                                                          "path",      "policy", "allowInput"};

// The field number of a go-home key, or the refusal naming the seven keys.
std::expected<std::size_t, std::string> match_go_home_request_field(std::string_view key) {
    if (key == "home") return 1;
    for (std::size_t i = 0; i < go_home_fields.size(); ++i)
        if (go_home_fields[i] == key) return i;
    return std::unexpected(reader::unknown_field(key, go_home_keys));
}

Refusal read_go_home_field(std::size_t index, const nlohmann::json& value, GoHomeRequest& request) {
    switch (index) {
        case 0: return reader::read_state_match(value, request.home_state);
        case 1: return reader::read_at_state(value, request.home_at);
        case 2: return reader::read_drive_mode(value, request.mode);
        case 3: return reader::read_step_requests(value, request.path);
        case 4: return reader::read_policy(value, request.policy);
        default: return reader::read_flag(value, request.allow_input);
    }
}

}  // namespace

std::string_view action_kind_name(ActionKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

ArrivalSpec direct_arrival_spec(const Expect& expect) {
    return ArrivalSpec{expect.window, expect.mdi_child, expect.focus, expect.region};
}

namespace reader {

Refusal match_action_kind(const nlohmann::json& value, ActionKind& out) {
    return read_enum_name(value, kind_names, out);
}

Refusal read_action(const nlohmann::json& value, Action& out) {
    if (value.is_object()) return read_action_object(value, out);
    if (value.is_array()) return read_action_array(value, out);
    return invalid_type(value, "internally tagged enum Action");
}

Refusal read_opt_evidence(const nlohmann::json& value, std::optional<Evidence>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    auto evidence = read_evidence(value);
    if (!evidence) return evidence.error();
    out = std::move(*evidence);
    return std::nullopt;
}

Refusal read_window_expect(const nlohmann::json& value, std::optional<WindowExpect>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    WindowExpect window;
    const std::array fields = {
        Field{"opened", false, [&](const nlohmann::json& v) { return read_opt_text(v, window.opened); }},
        Field{"closed", false, [&](const nlohmann::json& v) { return read_opt_text(v, window.closed); }},
    };
    if (auto refused = read_record(value, "struct WindowExpect", fields)) return refused;
    out = std::move(window);
    return std::nullopt;
}

Refusal read_focus_expect(const nlohmann::json& value, std::optional<FocusExpect>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    FocusExpect focus;
    const std::array fields = {
        Field{"className", true, [&](const nlohmann::json& v) { return read_text(v, focus.class_name); }},
        Field{"controlType", true, [&](const nlohmann::json& v) { return read_text(v, focus.control_type); }},
    };
    if (auto refused = read_record(value, "struct FocusExpect", fields)) return refused;
    out = std::move(focus);
    return std::nullopt;
}

Refusal read_region_expect(const nlohmann::json& value, std::optional<RegionExpect>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!value.is_object()) return std::string("expect.region bir nesne olmalı");
    RegionExpect region;
    nlohmann::json rest = value;
    if (const auto changed = rest.find("changed"); changed != rest.end()) {
        if (!changed->is_boolean()) return std::string("expect.region.changed true/false olmalı");
        region.changed = changed->get<bool>();
        rest.erase(changed);
    }
    auto evidence = read_evidence(rest);
    if (!evidence) return "expect.region okunamadı: " + evidence.error();
    region.evidence = std::move(*evidence);
    out = std::move(region);
    return std::nullopt;
}

Refusal read_arrival_specs(const nlohmann::json& value, std::vector<ArrivalSpec>& out) {
    return read_list(value, out, read_arrival_spec);
}

Refusal read_expect(const nlohmann::json& value, Expect& out) {
    Expect e;
    const std::array fields = {
        Field{"stateKey", false, [&](const nlohmann::json& v) { return read_state_match(v, e.state_key); }},
        Field{"subStateKey", false, [&](const nlohmann::json& v) { return read_opt_text(v, e.sub_state_key); }},
        Field{"changed", false, [&](const nlohmann::json& v) { return read_opt_flag(v, e.changed); }},
        Field{"present", false, [&](const nlohmann::json& v) { return read_opt_evidence(v, e.present); }},
        Field{"absent", false, [&](const nlohmann::json& v) { return read_opt_evidence(v, e.absent); }},
        Field{"window", false, [&](const nlohmann::json& v) { return read_window_expect(v, e.window); }},
        Field{"mdiChild", false, [&](const nlohmann::json& v) { return read_opt_text(v, e.mdi_child); }},
        Field{"focus", false, [&](const nlohmann::json& v) { return read_focus_expect(v, e.focus); }},
        Field{"region", false, [&](const nlohmann::json& v) { return read_region_expect(v, e.region); }},
        Field{"anyOf", false, [&](const nlohmann::json& v) { return read_arrival_specs(v, e.any_of); }},
    };
    if (auto refused = read_record(value, "struct Expect", fields)) return refused;
    out = std::move(e);
    return std::nullopt;
}

Refusal read_step_request(const nlohmann::json& value, StepRequest& out) {
    StepRequest s;
    const std::array fields = {
        Field{"state", false, [&](const nlohmann::json& v) { return read_state_match(v, s.state); }},
        Field{"mode", false, [&](const nlohmann::json& v) { return read_drive_mode(v, s.mode); }},
        Field{"at", false, [&](const nlohmann::json& v) { return read_at_state(v, s.at); }},
        Field{"action", true, [&](const nlohmann::json& v) { return read_action(v, s.action); }},
        Field{"expect", false, [&](const nlohmann::json& v) { return read_expect(v, s.expect); }},
        Field{"timeoutMs", false, [&](const nlohmann::json& v) { return read_opt_u64(v, s.timeout_ms); }},
        Field{"allowInput", false, [&](const nlohmann::json& v) { return read_flag(v, s.allow_input); }},
        Field{"ladder", false, [&](const nlohmann::json& v) { return read_ladder(v, s.ladder); }},
        Field{"policy", false, [&](const nlohmann::json& v) { return read_policy(v, s.policy); }},
        Field{"instruction", false, [&](const nlohmann::json& v) { return read_opt_text(v, s.instruction); }},
        Field{"manualTimeoutMs", false, [&](const nlohmann::json& v) { return read_opt_u64(v, s.manual_timeout_ms); }},
        Field{"settleMs", false, [&](const nlohmann::json& v) { return read_opt_u64(v, s.settle_ms); }},
        Field{"stepIndex", false, [&](const nlohmann::json& v) { return read_opt_u32(v, s.step_index); }},
    };
    if (auto refused = read_record(value, "struct StepRequest", fields)) return refused;
    out = std::move(s);
    return std::nullopt;
}

Refusal read_step_requests(const nlohmann::json& value, std::vector<StepRequest>& out) {
    return read_list(value, out,
                     [](const nlohmann::json& item, StepRequest& one) { return read_step_request(item, one); });
}

}  // namespace reader

std::expected<Action, std::string> read_action(const nlohmann::json& value) {
    return read_whole<Action>(value, reader::read_action);
}

std::expected<Expect, std::string> read_expect(const nlohmann::json& value) {
    return read_whole<Expect>(value, reader::read_expect);
}

std::expected<StepRequest, std::string> read_step_request(const nlohmann::json& value) {
    return read_whole<StepRequest>(value, reader::read_step_request);
}

std::expected<std::vector<StepRequest>, std::string> read_step_requests(const nlohmann::json& value) {
    return read_whole<std::vector<StepRequest>>(value, reader::read_step_requests);
}

std::expected<GoHomeRequest, std::string> read_go_home_request(const nlohmann::json& value) {
    GoHomeRequest request;
    if (value.is_object()) {
        std::array<bool, go_home_fields.size()> seen{};
        // Keys come in ascending byte order, so "home" is met before "homeAt" and the second is the duplicate.
        for (const auto& [key, member] : value.items()) {
            auto index = match_go_home_request_field(key);
            if (!index) return std::unexpected(std::move(index.error()));
            if (seen[*index]) return std::unexpected(reader::duplicate_field(go_home_fields[*index]));
            seen[*index] = true;
            if (auto refused = read_go_home_field(*index, member, request)) return std::unexpected(std::move(*refused));
        }
        return request;
    }
    if (value.is_array()) {
        if (value.size() > go_home_fields.size())
            return std::unexpected(reader::invalid_length(value.size(), "fewer elements in array"));
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto refused = read_go_home_field(i, value[i], request)) return std::unexpected(std::move(*refused));
        }
        return request;
    }
    return std::unexpected(reader::invalid_type(value, "struct GoHomeRequest"));
}

}  // namespace helvo::agent
