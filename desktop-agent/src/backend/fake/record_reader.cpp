#include "backend/fake/record_reader.h"

namespace helvo::agent::fake::reader {

namespace {

constexpr typed_json::Dialect fixture = typed_json::Dialect::fixture;

// Stores a checked scalar into `out`, or passes the failure on.
template <class T>
Status store(typed_json::Checked<T>&& checked, T& out) {
    if (!checked) return std::unexpected(std::move(checked.error()));
    out = std::move(*checked);
    return {};
}

Status read_field(const Field& field, const Node& node) { return field.read(node); }

}  // namespace

Failure invalid_type(const Node& node, std::string_view expected) {
    return typed_json::wrong_type(node, expected, fixture);
}

Failure invalid_value(const Node& node, std::string_view expected) {
    return typed_json::wrong_value(node, expected, fixture);
}

Status read_string(const Node& node, std::string& out) { return store(typed_json::string_value(node, fixture), out); }

typed_json::Checked<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names,
                                              std::string_view expected) {
    if (!node.is_string()) return std::unexpected(invalid_type(node, expected));
    auto index = typed_json::match_name(node.text, names);
    if (!index) return std::unexpected(Failure{std::move(index.error()), node.end});
    return *index;
}

Status read_window_kind(const Node& node, WindowKind& out, std::string_view expected) {
    if (!node.is_string()) return std::unexpected(invalid_type(node, expected));
    const auto kind = window_kind_from_text(node.text);
    if (!kind) {
        return std::unexpected(
            Failure{"unknown variant `" + node.text + "`, expected one of `window`, `dialog`, `menu`, `tool`, `owned`",
                    node.end});
    }
    out = *kind;
    return {};
}

Status read_bool(const Node& node, bool& out) { return store(typed_json::bool_value(node, fixture), out); }

Status read_u32(const Node& node, std::uint32_t& out) { return store(typed_json::u32_value(node, fixture), out); }

Status read_u64(const Node& node, std::uint64_t& out) { return store(typed_json::u64_value(node, fixture), out); }

Status read_i32(const Node& node, std::int32_t& out) { return store(typed_json::i32_value(node, fixture), out); }

Status read_i64(const Node& node, std::int64_t& out) { return store(typed_json::i64_value(node, fixture), out); }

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
    return typed_json::read_members(members, fields, unknown, end, read_field);
}

Status read_record(const Node& node, std::span<const Field> fields, UnknownKeys unknown, std::size_t array_min,
                   std::string_view what) {
    const typed_json::RecordRules rules{.name = what, .dialect = fixture, .unknown = unknown, .array_min = array_min};
    return typed_json::read_fields(node, fields, rules, read_field);
}

}  // namespace helvo::agent::fake::reader
