#include "common/typed_json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace helvo::typed_json {

namespace {

// A double as the texts show it: every digit in plain decimal notation (no exponent), always with a fraction
// ("30.0", "18446744073709552000.0", "0.00000015").
std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return "0.0";
    const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    const int exponent = std::stoi(std::string(sci.substr(e + 1)));
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    // The value is 0.d1d2d3... * 10^(exponent + 1).
    const int point = exponent + 1;
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    return sign + out;
}


std::string number_found(const Node& node) {
    if (node.is_integer_form()) {
        if (const auto u = node.as_u64()) return fmt::format("integer `{}`", *u);
        if (const auto i = node.as_i64()) return fmt::format("integer `{}`", *i);
    }
    return fmt::format("floating point `{}`", float_text(node.as_double().value_or(0.0)));
}

Result<nlohmann::json> read_as(const Node& node, const Reader& reader, std::string_view expected,
                               Node::Kind kind) {
    if (node.kind != kind) return std::unexpected(reader.wrong_type(node, expected));
    return node.to_json();
}

// The value as a node without its elements: enough to read a scalar or to name what was found, and never a copy
// of a whole (possibly large or deep) array or object.
Node shallow_node(const nlohmann::json& value) {
    if (value.is_array()) {
        Node node;
        node.kind = Node::Kind::array;
        return node;
    }
    if (value.is_object()) {
        Node node;
        node.kind = Node::Kind::object;
        return node;
    }
    return node_from_json(value);
}

template <class T>
Result<T> read_value(const nlohmann::json& value, Result<T> (Reader::*read)(const Node&) const) {
    const Reader reader;
    return (reader.*read)(shallow_node(value));
}

}  // namespace

// A text between double quotation marks with the escapes a debug view uses.
std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    out.push_back(c);
                }
        }
    }
    out += "\"";
    return out;
}

std::string found_text(const Node& node) {
    switch (node.kind) {
        case Node::Kind::null: return "null";
        case Node::Kind::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
        case Node::Kind::number: return number_found(node);
        case Node::Kind::string: return "string " + debug_quoted(node.text);
        case Node::Kind::array: return "sequence";
        case Node::Kind::object: return "map";
    }
    return "null";
}

std::string found_text(const nlohmann::json& value) { return found_text(shallow_node(value)); }

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

Result<std::string> read_string(const nlohmann::json& value) { return read_value(value, &Reader::string); }
Result<bool> read_bool(const nlohmann::json& value) { return read_value(value, &Reader::boolean); }
Result<std::uint16_t> read_u16(const nlohmann::json& value) { return read_value(value, &Reader::u16); }
Result<std::uint32_t> read_u32(const nlohmann::json& value) { return read_value(value, &Reader::u32); }
Result<std::uint64_t> read_u64(const nlohmann::json& value) { return read_value(value, &Reader::u64); }
Result<std::int64_t> read_i64(const nlohmann::json& value) { return read_value(value, &Reader::i64); }

Result<Node> parse_document(std::string_view text, std::size_t max_depth) {
    auto node = json::parse_tree(text, json::ReadOptions{.max_depth = max_depth,
                                                         .duplicate_keys = json::DuplicateKeys::refuse});
    if (!node) return std::unexpected(node.error().describe());
    return std::move(*node);
}

Node node_from_json(const nlohmann::json& value) {
    Node node;
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            node.kind = Node::Kind::boolean;
            node.boolean = value.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
            node.kind = Node::Kind::number;
            node.text = std::to_string(value.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            node.kind = Node::Kind::number;
            node.text = std::to_string(value.get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            node.kind = Node::Kind::number;
            node.text = json::format_double(value.get<double>());
            break;
        case nlohmann::json::value_t::string:
            node.kind = Node::Kind::string;
            node.text = value.get_ref<const std::string&>();
            break;
        case nlohmann::json::value_t::array:
            node.kind = Node::Kind::array;
            node.items.reserve(value.size());
            for (const auto& item : value) node.items.push_back(node_from_json(item));
            break;
        case nlohmann::json::value_t::object:
            node.kind = Node::Kind::object;
            node.members.reserve(value.size());
            for (const auto& [key, member] : value.items()) {
                json::Member m;
                m.key = key;
                m.value.push_back(node_from_json(member));
                node.members.push_back(std::move(m));
            }
            break;
        default:  // null, and the binary and discarded kinds that never come from JSON text
            node.kind = Node::Kind::null;
            break;
    }
    return node;
}

std::string Reader::error(std::string message, std::size_t offset) const {
    if (!positioned_) return message;
    const auto at = json::position_after(text_, offset);
    return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

std::string Reader::wrong_type(const Node& node, std::string_view expected) const {
    // A scalar is reported after it was read; an array or object where it starts.
    const bool container = node.is_array() || node.is_object();
    return error(invalid_type(found_text(node), expected), container ? node.begin : node.end);
}

Result<std::string> Reader::string(const Node& node) const {
    if (!node.is_string()) return std::unexpected(wrong_type(node, "a string"));
    return node.text;
}

Result<bool> Reader::boolean(const Node& node) const {
    if (!node.is_bool()) return std::unexpected(wrong_type(node, "a boolean"));
    return node.boolean;
}

template <class T>
Result<T> Reader::unsigned_of_width(const Node& node, std::string_view name) const {
    if (!node.is_number() || !node.is_integer_form()) return std::unexpected(wrong_type(node, name));
    if (const auto u = node.as_u64()) {
        if (*u <= std::numeric_limits<T>::max()) return static_cast<T>(*u);
        return std::unexpected(error(invalid_value(found_text(node), name), node.end));
    }
    if (node.as_i64()) return std::unexpected(error(invalid_value(found_text(node), name), node.end));
    // Beyond every integer type: read as a floating-point number.
    return std::unexpected(wrong_type(node, name));
}

Result<std::uint16_t> Reader::u16(const Node& node) const { return unsigned_of_width<std::uint16_t>(node, "u16"); }
Result<std::uint32_t> Reader::u32(const Node& node) const { return unsigned_of_width<std::uint32_t>(node, "u32"); }
Result<std::uint64_t> Reader::u64(const Node& node) const { return unsigned_of_width<std::uint64_t>(node, "u64"); }

Result<std::int64_t> Reader::i64(const Node& node) const {
    if (!node.is_number() || !node.is_integer_form()) return std::unexpected(wrong_type(node, "i64"));
    if (const auto i = node.as_i64()) return *i;
    if (node.as_u64()) return std::unexpected(error(invalid_value(found_text(node), "i64"), node.end));
    return std::unexpected(wrong_type(node, "i64"));
}

Result<nlohmann::json> Reader::any(const Node& node) const { return node.to_json(); }

Result<nlohmann::json> Reader::map(const Node& node) const {
    return read_as(node, *this, "a map", Node::Kind::object);
}

}  // namespace helvo::typed_json
