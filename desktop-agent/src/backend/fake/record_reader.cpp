#include "backend/fake/record_reader.h"

#include <algorithm>
#include <limits>

#include "common/utf8.h"

namespace helvo::agent::fake::reader {

namespace {

// A text as quoted in a message: long ones are cut (on a character boundary) so one bad value cannot flood the log.
std::string quote_for_message(std::string_view text) {
    constexpr std::size_t limit = 64;
    if (text.size() <= limit) return "\"" + std::string(text) + "\"";
    const std::string_view cut = text.substr(0, utf8::valid_prefix_length(text.substr(0, limit)));
    return "\"" + std::string(cut) + "…\"";
}

}  // namespace

std::string describe_value(const Node& node) {
    switch (node.kind) {
        case Node::Kind::null: return "null";
        case Node::Kind::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
        case Node::Kind::number:
            return (node.is_integer_form() ? "integer `" : "floating point `") + node.text + "`";
        case Node::Kind::string: return "string " + quote_for_message(node.text);
        case Node::Kind::array: return "sequence";
        case Node::Kind::object: return "map";
    }
    return "value";
}

Failure invalid_type(const Node& node, std::string_view expected) {
    return Failure{"invalid type: " + describe_value(node) + ", expected " + std::string(expected), node.end};
}

Failure invalid_value(const Node& node, std::string_view expected) {
    return Failure{"invalid value: " + describe_value(node) + ", expected " + std::string(expected), node.end};
}

Status read_string(const Node& node, std::string& out) {
    if (!node.is_string()) return std::unexpected(invalid_type(node, "a string"));
    out = node.text;
    return {};
}

Status read_window_kind(const Node& node, WindowKind& out, std::string_view expected) {
    if (!node.is_string()) return std::unexpected(invalid_type(node, expected));
    const auto kind = window_kind_from_text(node.text);
    if (!kind) {
        return std::unexpected(Failure{"unknown variant `" + node.text +
                                           "`, expected one of `window`, `dialog`, `menu`, `tool`, `owned`",
                                       node.end});
    }
    out = *kind;
    return {};
}

Status read_bool(const Node& node, bool& out) {
    if (!node.is_bool()) return std::unexpected(invalid_type(node, "a boolean"));
    out = node.boolean;
    return {};
}

namespace {

// Integers are judged on their written form: a fraction or an exponent is refused even when the value is whole.
template <class T>
Status read_integer(const Node& node, T& out, std::string_view expected) {
    if (!node.is_number() || !node.is_integer_form()) return std::unexpected(invalid_type(node, expected));
    if constexpr (std::is_unsigned_v<T>) {
        const auto value = node.as_u64();
        if (!value || *value > std::numeric_limits<T>::max()) return std::unexpected(invalid_value(node, expected));
        out = static_cast<T>(*value);
    } else {
        const auto value = node.as_i64();
        if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
            return std::unexpected(invalid_value(node, expected));
        }
        out = static_cast<T>(*value);
    }
    return {};
}

std::string accepted_keys(std::span<const Field> fields) {
    std::string list = fields.size() == 1 ? "" : "one of ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) list += ", ";
        list += "`" + std::string(fields[i].key) + "`";
    }
    return list;
}

}  // namespace

Status read_u32(const Node& node, std::uint32_t& out) {
    return read_integer(node, out, "an integer from 0 to 4294967295");
}

Status read_u64(const Node& node, std::uint64_t& out) {
    return read_integer(node, out, "an integer from 0 to 18446744073709551615");
}

Status read_i32(const Node& node, std::int32_t& out) {
    return read_integer(node, out, "an integer from -2147483648 to 2147483647");
}

Status read_i64(const Node& node, std::int64_t& out) {
    return read_integer(node, out, "an integer from -9223372036854775808 to 9223372036854775807");
}

Status read_string_list(const Node& node, std::vector<std::string>& out) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of strings"));
    std::vector<std::string> list;
    list.reserve(node.items.size());
    for (const Node& item : node.items) {
        if (auto status = read_string(item, list.emplace_back()); !status) return status;
    }
    out = std::move(list);
    return {};
}

Status read_string_map(const Node& node, std::map<std::string, std::string>& out) {
    if (!node.is_object()) return std::unexpected(invalid_type(node, "an object of strings"));
    std::map<std::string, std::string> map;
    for (const Member& member : node.members) {
        std::string text;
        if (auto status = read_string(member.node(), text); !status) return status;
        map.insert_or_assign(member.key, std::move(text));
    }
    out = std::move(map);
    return {};
}

Status read_members(std::span<const Member* const> members, std::span<const Field> fields, UnknownKeys unknown,
                    std::size_t end) {
    std::vector<bool> seen(fields.size(), false);
    for (const Member* member : members) {
        const auto field = std::ranges::find(fields, std::string_view(member->key), &Field::key);
        if (field == fields.end()) {
            if (unknown == UnknownKeys::skip) continue;
            return std::unexpected(Failure{
                "unknown field `" + member->key + "`, expected " + accepted_keys(fields), member->key_end});
        }
        const auto index = static_cast<std::size_t>(field - fields.begin());
        if (seen[index]) return std::unexpected(Failure{"duplicate field `" + member->key + "`", member->key_end});
        seen[index] = true;
        if (auto status = field->read(member->node()); !status) return status;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return std::unexpected(Failure{"missing field `" + std::string(fields[i].key) + "`", end});
        }
    }
    return {};
}

Status read_record(const Node& node, std::span<const Field> fields, UnknownKeys unknown, std::size_t array_min,
                   std::string_view what) {
    if (node.is_object()) {
        std::vector<const Member*> members;
        members.reserve(node.members.size());
        for (const Member& member : node.members) members.push_back(&member);
        return read_members(members, fields, unknown, node.end);
    }
    if (node.is_array()) {
        const std::size_t count = node.items.size();
        if (count < array_min || count > fields.size()) {
            const std::string bound = count < array_min ? "at least " + std::to_string(array_min)
                                                        : "at most " + std::to_string(fields.size());
            return std::unexpected(Failure{"invalid length " + std::to_string(count) + ", expected " + bound +
                                               " values for " + std::string(what),
                                           node.end});
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (auto status = fields[i].read(node.items[i]); !status) return status;
        }
        return {};
    }
    return std::unexpected(invalid_type(node, std::string(what) + " (an object or an array)"));
}

}  // namespace helvo::agent::fake::reader
