#include "core/record_reader.h"

#include <limits>

#include <fmt/format.h>

#include "common/json.h"

namespace helvo::agent::reader {

std::string describe_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<uint64_t>());
        case nlohmann::json::value_t::number_float:
            return fmt::format("floating point `{}`", json::format_double(value.get<double>()));
        case nlohmann::json::value_t::string: return fmt::format("string {:?}", value.get<std::string>());
        case nlohmann::json::value_t::array: return "sequence";
        default: return "map";
    }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_value(value), expected);
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_value(value), expected);
}

std::string invalid_length(size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }

std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
    if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", field);
    if (expected.size() == 1) return fmt::format("unknown field `{}`, expected `{}`", field, expected[0]);
    std::string list;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i) list += ", ";
        list += fmt::format("`{}`", expected[i]);
    }
    return fmt::format("unknown field `{}`, expected one of {}", field, list);
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string list;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i) list += ", ";
        list += fmt::format("`{}`", expected[i]);
    }
    return fmt::format("unknown variant `{}`, expected one of {}", name, list);
}

Refusal match_name(std::string_view name, std::span<const std::string_view> names, std::size_t& index) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            index = i;
            return std::nullopt;
        }
    }
    return unknown_variant(name, names);
}

Refusal read_record(const nlohmann::json& value, std::string_view record_name, std::span<const Field> fields,
                    bool pass_over_unknown) {
    if (value.is_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (const auto& [key, member] : value.items()) {
            size_t index = fields.size();
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i].key == key) index = i;
            if (index == fields.size()) {
                if (pass_over_unknown) continue;
                std::vector<std::string_view> keys;
                for (const auto& f : fields) keys.push_back(f.key);
                return unknown_field(key, keys);
            }
            if (seen[index]) return duplicate_field(key);
            seen[index] = true;
            if (auto refused = fields[index].read(member)) return refused;
        }
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].required && !seen[i]) return missing_field(fields[i].key);
        return std::nullopt;
    }
    if (value.is_array()) {
        const std::string expected = fmt::format("{} with {} elements", record_name, fields.size());
        if (value.size() > fields.size()) return invalid_length(value.size(), "fewer elements in array");
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i < value.size()) {
                if (auto refused = fields[i].read(value[i])) return refused;
            } else if (fields[i].required) {
                return invalid_length(value.size(), expected);
            }
        }
        return std::nullopt;
    }
    return invalid_type(value, record_name);
}

Refusal read_text(const nlohmann::json& value, std::string& out) {
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
}

Refusal read_opt_text(const nlohmann::json& value, std::optional<std::string>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
}

Refusal read_text_list(const nlohmann::json& value, std::vector<std::string>& out) {
    return read_list(value, out, [](const nlohmann::json& item, std::string& one) { return read_text(item, one); });
}

Refusal read_flag(const nlohmann::json& value, bool& out) {
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    out = value.get<bool>();
    return std::nullopt;
}

Refusal read_opt_flag(const nlohmann::json& value, std::optional<bool>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    out = value.get<bool>();
    return std::nullopt;
}

namespace {

// An unsigned integer written without fraction or exponent, at most `max`.
Refusal read_unsigned(const nlohmann::json& value, uint64_t max, std::string_view expected, uint64_t& out) {
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        if (v > max) return invalid_value(value, expected);
        out = v;
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        if (v < 0 || static_cast<uint64_t>(v) > max) return invalid_value(value, expected);
        out = static_cast<uint64_t>(v);
        return std::nullopt;
    }
    return invalid_type(value, expected);
}

}  // namespace

Refusal read_opt_u32(const nlohmann::json& value, std::optional<uint32_t>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    uint64_t v = 0;
    if (auto refused = read_unsigned(value, std::numeric_limits<uint32_t>::max(), "u32", v)) return refused;
    out = static_cast<uint32_t>(v);
    return std::nullopt;
}

Refusal read_opt_u64(const nlohmann::json& value, std::optional<uint64_t>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    uint64_t v = 0;
    if (auto refused = read_unsigned(value, std::numeric_limits<uint64_t>::max(), "u64", v)) return refused;
    out = v;
    return std::nullopt;
}

Refusal read_i32(const nlohmann::json& value, int32_t& out) {
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return invalid_value(value, "i32");
        out = static_cast<int32_t>(v);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return invalid_value(value, "i32");
        out = static_cast<int32_t>(v);
        return std::nullopt;
    }
    return invalid_type(value, "i32");
}

Refusal read_f64(const nlohmann::json& value, double& out) {
    if (!value.is_number()) return invalid_type(value, "f64");
    out = value.get<double>();
    return std::nullopt;
}

}  // namespace helvo::agent::reader
