#include "common/typed_json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/utf8.h"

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

// A text as fixtures quote it: as written, long ones cut on a character boundary so that one bad value cannot flood
// the log.
std::string cut_quoted(std::string_view text) {
    constexpr std::size_t limit = 64;
    if (text.size() <= limit) return "\"" + std::string(text) + "\"";
    const std::string_view cut = text.substr(0, utf8::valid_prefix_length(text.substr(0, limit)));
    return "\"" + std::string(cut) + "…\"";
}

// An integer type's name in the dialect's words.
template <class T>
std::string integer_name(std::string_view short_name, Dialect dialect) {
    if (dialect != Dialect::fixture) return std::string(short_name);
    return fmt::format("an integer from {} to {}", std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

template <class T>
Checked<T> integer_value(const Node& node, std::string_view short_name, Dialect dialect) {
    const auto name = [&] { return integer_name<T>(short_name, dialect); };
    if (!node.is_number() || !node.is_integer_form()) return std::unexpected(wrong_type(node, name(), dialect));
    if constexpr (std::is_unsigned_v<T>) {
        if (const auto u = node.as_u64(); u && *u <= std::numeric_limits<T>::max()) return static_cast<T>(*u);
    } else {
        if (const auto i = node.as_i64();
            i && *i >= std::numeric_limits<T>::min() && *i <= std::numeric_limits<T>::max()) {
            return static_cast<T>(*i);
        }
    }
    // Out of the type's range; beyond every integer type the number reads as floating point, except in fixtures.
    if (dialect == Dialect::fixture || node.as_u64() || node.as_i64()) {
        return std::unexpected(wrong_value(node, name(), dialect));
    }
    return std::unexpected(wrong_type(node, name(), dialect));
}

template <class T>
Result<T> read_value(const nlohmann::json& value, Checked<T> (*check)(const Node&, Dialect)) {
    auto checked = check(shallow_node(value), Dialect::stored);
    if (!checked) return std::unexpected(std::move(checked.error().message));
    return std::move(*checked);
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

std::string found_text(const Node& node) { return found_text(node, Dialect::stored); }

std::string found_text(const nlohmann::json& value) { return found_text(shallow_node(value), Dialect::stored); }

std::string found_text(const Node& node, Dialect dialect) {
    switch (node.kind) {
        case Node::Kind::null: return "null";
        case Node::Kind::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
        case Node::Kind::number:
            // Stored files name numbers by their value; requests and fixtures as written.
            if (dialect == Dialect::stored) return number_found(node);
            return (node.is_integer_form() ? "integer `" : "floating point `") + node.text + "`";
        case Node::Kind::string:
            switch (dialect) {
                case Dialect::stored: return "string " + debug_quoted(node.text);
                case Dialect::request: return fmt::format("string {:?}", node.text);
                case Dialect::fixture: return "string " + cut_quoted(node.text);
            }
            break;
        case Node::Kind::array: return "sequence";
        case Node::Kind::object: return "map";
    }
    return "null";
}

std::string found_text(const nlohmann::json& value, Dialect dialect) {
    return found_text(shallow_node(value), dialect);
}

Failure wrong_type(const Node& node, std::string_view expected, Dialect dialect) {
    const bool container = node.is_array() || node.is_object();
    const std::size_t offset = container && dialect != Dialect::fixture ? node.begin : node.end;
    return Failure{invalid_type(found_text(node, dialect), expected), offset};
}

Failure wrong_value(const Node& node, std::string_view expected, Dialect dialect) {
    return Failure{invalid_value(found_text(node, dialect), expected), node.end};
}

Checked<std::string> string_value(const Node& node, Dialect dialect) {
    if (!node.is_string()) return std::unexpected(wrong_type(node, "a string", dialect));
    return node.text;
}

Checked<bool> bool_value(const Node& node, Dialect dialect) {
    if (!node.is_bool()) return std::unexpected(wrong_type(node, "a boolean", dialect));
    return node.boolean;
}

Checked<std::uint16_t> u16_value(const Node& node, Dialect dialect) {
    return integer_value<std::uint16_t>(node, "u16", dialect);
}
Checked<std::uint32_t> u32_value(const Node& node, Dialect dialect) {
    return integer_value<std::uint32_t>(node, "u32", dialect);
}
Checked<std::uint64_t> u64_value(const Node& node, Dialect dialect) {
    return integer_value<std::uint64_t>(node, "u64", dialect);
}
Checked<std::int32_t> i32_value(const Node& node, Dialect dialect) {
    return integer_value<std::int32_t>(node, "i32", dialect);
}
Checked<std::int64_t> i64_value(const Node& node, Dialect dialect) {
    return integer_value<std::int64_t>(node, "i64", dialect);
}

Checked<double> f64_value(const Node& node, Dialect dialect) {
    if (!node.is_number()) return std::unexpected(wrong_type(node, "f64", dialect));
    return node.as_double().value_or(0.0);
}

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

namespace {

std::string listed(std::span<const std::string_view> names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) list += ", ";
        list += fmt::format("`{}`", names[i]);
    }
    return list;
}

}  // namespace

std::string unknown_field(std::string_view key, std::span<const std::string_view> expected) {
    if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
    if (expected.size() == 1) return fmt::format("unknown field `{}`, expected `{}`", key, expected[0]);
    return fmt::format("unknown field `{}`, expected one of {}", key, listed(expected));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    return fmt::format("unknown variant `{}`, expected one of {}", name, listed(expected));
}

std::expected<std::size_t, std::string> match_name(std::string_view name, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return std::unexpected(unknown_variant(name, names));
}

Result<std::string> read_string(const nlohmann::json& value) { return read_value(value, &string_value); }
Result<bool> read_bool(const nlohmann::json& value) { return read_value(value, &bool_value); }
Result<std::uint16_t> read_u16(const nlohmann::json& value) { return read_value(value, &u16_value); }
Result<std::uint32_t> read_u32(const nlohmann::json& value) { return read_value(value, &u32_value); }
Result<std::uint64_t> read_u64(const nlohmann::json& value) { return read_value(value, &u64_value); }
Result<std::int64_t> read_i64(const nlohmann::json& value) { return read_value(value, &i64_value); }

Result<Node> parse_document(std::string_view text, std::size_t max_depth) {
    auto node = json::parse_tree(
        text, json::ReadOptions{.max_depth = max_depth, .duplicate_keys = json::DuplicateKeys::refuse});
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

namespace record_detail {

std::optional<std::string> array_length_refusal(std::size_t count, std::size_t fields, const RecordRules& rules) {
    switch (rules.dialect) {
        case Dialect::stored:
            if (count > fields) return invalid_length(count, fmt::format("{} with {} elements", rules.name, fields));
            break;
        case Dialect::request:
            if (count > fields) return invalid_length(count, "fewer elements in array");
            break;
        case Dialect::fixture:
            if (count < rules.array_min) {
                return invalid_length(count, fmt::format("at least {} values for {}", rules.array_min, rules.name));
            }
            if (count > fields)
                return invalid_length(count, fmt::format("at most {} values for {}", fields, rules.name));
            break;
    }
    return std::nullopt;
}

std::optional<std::string> missing_value_refusal(std::size_t count, std::size_t fields, std::size_t missing,
                                                 const RecordRules& rules) {
    // A fixture's array form is bounded by its count of values alone.
    if (missing >= fields || rules.dialect == Dialect::fixture) return std::nullopt;
    // Stored files name the length up to the missing field, requests the length given.
    const std::size_t length = rules.dialect == Dialect::stored ? missing : count;
    return invalid_length(length, fmt::format("{} with {} elements", rules.name, fields));
}

std::string not_a_record(std::string_view found, const RecordRules& rules) {
    if (rules.dialect == Dialect::fixture)
        return invalid_type(found, fmt::format("{} (an object or an array)", rules.name));
    return invalid_type(found, rules.name);
}

}  // namespace record_detail

std::string Reader::error(Failure failure) const {
    if (failure.offset == Failure::unplaced) return std::move(failure.message);
    return error(std::move(failure.message), failure.offset);
}

std::string Reader::error(std::string message, std::size_t offset) const {
    if (!positioned_) return message;
    const auto at = json::position_after(text_, offset);
    return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

std::string Reader::wrong_type(const Node& node, std::string_view expected) const {
    return error(typed_json::wrong_type(node, expected, Dialect::stored));
}

template <class T>
Result<T> Reader::placed(Checked<T>&& checked) const {
    if (!checked) return std::unexpected(error(std::move(checked.error())));
    return std::move(*checked);
}

Result<std::string> Reader::string(const Node& node) const { return placed(string_value(node, Dialect::stored)); }
Result<bool> Reader::boolean(const Node& node) const { return placed(bool_value(node, Dialect::stored)); }
Result<std::uint16_t> Reader::u16(const Node& node) const { return placed(u16_value(node, Dialect::stored)); }
Result<std::uint32_t> Reader::u32(const Node& node) const { return placed(u32_value(node, Dialect::stored)); }
Result<std::uint64_t> Reader::u64(const Node& node) const { return placed(u64_value(node, Dialect::stored)); }
Result<std::int64_t> Reader::i64(const Node& node) const { return placed(i64_value(node, Dialect::stored)); }

Result<nlohmann::json> Reader::any(const Node& node) const { return node.to_json(); }

Result<nlohmann::json> Reader::map(const Node& node) const {
    if (!node.is_object()) return std::unexpected(wrong_type(node, "a map"));
    return node.to_json();
}

}  // namespace helvo::typed_json
