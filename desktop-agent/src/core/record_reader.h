#pragma once
// Reading checked records out of parsed request JSON, by one set of rules shared by the drive request records
// and the application profile:
//  - a record is an object whose keys are its field names (byte for byte); an unknown key is refused unless the
//    record passes over unknown keys;
//  - or an array of its field values in declaration order: missing trailing values take their defaults, an array
//    too short to reach a required field or longer than the field list is refused;
//  - any other JSON type is refused; a missing required field is refused after every present entry was read.
// Members are read in the order the parsed object presents them (ascending byte order); the first refusal ends
// the reading. Refusal texts follow the usual reader wording ("missing field `x`", "unknown field `x`, expected
// one of ...", "invalid type: null, expected a string", "invalid length 1, expected struct X with 2 elements").
// The rules and the texts are common/typed_json's, in its request dialect; this header gives them the shape the
// request readers use (values as nlohmann JSON, a refusal as an optional text).
//
// Pure functions; no shared state.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/typed_json.h"

namespace helvo::agent::reader {

// "invalid type: null, expected X" and "invalid value: integer `5`, expected X" for a request value.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
std::string invalid_value(const nlohmann::json& value, std::string_view expected);
using typed_json::duplicate_field;
using typed_json::invalid_length;
using typed_json::missing_field;
using typed_json::unknown_field;
using typed_json::unknown_variant;

// A refusal: the reason text, or empty when the value was accepted.
using Refusal = std::optional<std::string>;

// One field of a record: its key, whether it must be given, and how its value is read into the record under
// construction (the reader captures the destination).
struct Field {
    std::string_view key;
    bool required = false;
    std::function<Refusal(const nlohmann::json&)> read;
};

// Reads `value` by the shared rules into the fields; `record_name` is named in refusals ("struct AppProfile").
Refusal read_record(const nlohmann::json& value, std::string_view record_name, std::span<const Field> fields,
                    bool pass_over_unknown = false);

// Value forms. Each stores into `out` and gives a refusal or nothing.
Refusal read_text(const nlohmann::json& value, std::string& out);
Refusal read_opt_text(const nlohmann::json& value, std::optional<std::string>& out);
Refusal read_text_list(const nlohmann::json& value, std::vector<std::string>& out);
Refusal read_flag(const nlohmann::json& value, bool& out);
Refusal read_opt_flag(const nlohmann::json& value, std::optional<bool>& out);
Refusal read_opt_u32(const nlohmann::json& value, std::optional<uint32_t>& out);
Refusal read_opt_u64(const nlohmann::json& value, std::optional<uint64_t>& out);
Refusal read_i32(const nlohmann::json& value, int32_t& out);
Refusal read_f64(const nlohmann::json& value, double& out);

// The index of `name` among `names`, or the unknown-variant refusal.
Refusal match_name(std::string_view name, std::span<const std::string_view> names, std::size_t& index);

// An enum written as one of its names (a string); `names` lists them in the enum's order.
template <class Enum>
Refusal read_enum_name(const nlohmann::json& value, std::span<const std::string_view> names, Enum& out) {
    if (!value.is_string()) return invalid_type(value, "a string");
    std::size_t index = 0;
    if (auto refused = match_name(value.get_ref<const std::string&>(), names, index)) return refused;
    out = static_cast<Enum>(index);
    return std::nullopt;
}

// An array whose elements are read one by one with `element`; null and other types are refused.
template <class T, class ReadOne>
Refusal read_list(const nlohmann::json& value, std::vector<T>& out, ReadOne element) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& item : value) {
        T one{};
        if (auto refused = element(item, one)) return refused;
        items.push_back(std::move(one));
    }
    out = std::move(items);
    return std::nullopt;
}

}  // namespace helvo::agent::reader
