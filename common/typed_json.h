#pragma once
// Reading typed records out of JSON, with the error texts our stored files and commands report:
//
//   missing field `x`                          duplicate field `x`
//   invalid type: null, expected a string      invalid value: integer `4294967296`, expected u32
//   invalid length 2, expected struct GeneralConfig with 3 elements
//
// followed by " at line L column C" when the JSON came as text. A record is read from an object (members matched
// by exact name; unknown members skipped; the first problem in document order wins, then the first missing field
// in declaration order) or from an array of its field values in declaration order (trailing defaulted fields may
// be left off). Null is a value, never an absence: it fails every typed field.
//
// The Reader below (the stored files' and commands') serves text (through json::parse_tree, with positions) and
// values built at run time (node_from_json, without positions), so both accept and refuse the same documents.
//
// Three families of documents are read by these rules, and their texts differ in a few words (a `Dialect`): the
// stored files and commands (above), the desktop agent's requests (strings quoted with `{:?}` escapes, numbers as
// written, unknown members of most records refused, "expected fewer elements in array") and the fake desktop's
// fixtures (strings quoted as written and cut at 64 bytes, integers named by their range, record arrays bounded by
// a count of values). The record algorithm, the scalar checks and the detail texts exist once, here; the dialects
// differ only inside typed_json.cpp (found_text, integer names, the array-form and not-a-record texts).
// Everything here is pure and safe from any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json.h"

namespace helvo::typed_json {

using json::Node;

template <class T>
using Result = std::expected<T, std::string>;

// --- Detail texts (also used on their own, e.g. for command arguments) -----------------------------------------

// What was found, as the texts name it: "null", "boolean `true`", "integer `-1`", "floating point `30.0`",
// "string \"abc\"", "sequence" or "map".
// A text between double quotation marks with the escapes a debug view uses (also for log lines).
std::string debug_quoted(std::string_view s);

std::string found_text(const Node& node);
std::string found_text(const nlohmann::json& value);

std::string invalid_type(std::string_view found, std::string_view expected);   // "invalid type: F, expected E"
std::string invalid_value(std::string_view found, std::string_view expected);  // "invalid value: F, expected E"
std::string missing_field(std::string_view key);                               // "missing field `key`"
std::string duplicate_field(std::string_view key);                             // "duplicate field `key`"
std::string invalid_length(std::size_t length, std::string_view expected);     // "invalid length N, expected E"
// "unknown field `key`, expected `a`" / "expected one of `a`, `b`" / "there are no fields".
std::string unknown_field(std::string_view key, std::span<const std::string_view> expected);
// "unknown variant `name`, expected one of `a`, `b`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);
// The index of `name` among `names`, or the unknown-variant text.
std::expected<std::size_t, std::string> match_name(std::string_view name, std::span<const std::string_view> names);

// The detail text for a value of the wrong kind or out of range, read from a run-time value: nothing when the value
// fits. `expected` is one of the names the readers below use ("a string", "a boolean", "u16", "u32", "u64",
// "i64", "a sequence", "a map").
Result<std::string> read_string(const nlohmann::json& value);
Result<bool> read_bool(const nlohmann::json& value);
Result<std::uint16_t> read_u16(const nlohmann::json& value);
Result<std::uint32_t> read_u32(const nlohmann::json& value);
Result<std::uint64_t> read_u64(const nlohmann::json& value);
Result<std::int64_t> read_i64(const nlohmann::json& value);

// --- Dialects and placed failures ---------------------------------------------------------------------------------

enum class Dialect {
    stored,   // helvo's stored files and command arguments
    request,  // the desktop agent's request payloads
    fixture,  // the fake desktop's fixture files
};

// A refusal and the byte offset in the document text it refers to; `unplaced` when the text is already placed
// (or the value came without a text).
struct Failure {
    static constexpr std::size_t unplaced = static_cast<std::size_t>(-1);
    std::string message;
    std::size_t offset = unplaced;
};
using Status = std::expected<void, Failure>;
template <class T>
using Checked = std::expected<T, Failure>;

// What was found, named in the dialect's words.
std::string found_text(const Node& node, Dialect dialect);
std::string found_text(const nlohmann::json& value, Dialect dialect);

// "invalid type" and "invalid value" failures for `node`. A scalar is placed after it was read; an array or
// object where it starts, except in fixtures, which place every value after it.
Failure wrong_type(const Node& node, std::string_view expected, Dialect dialect);
Failure wrong_value(const Node& node, std::string_view expected, Dialect dialect);

// The scalar checks every reader shares. Integers are judged on their written form: a fraction or an exponent is
// refused even when the value is whole. Integers are named "u32", "i64"... except in fixtures ("an integer from 0
// to 4294967295"); an integer beyond every type is an invalid value in fixtures and otherwise read as floating point.
Checked<std::string> string_value(const Node& node, Dialect dialect);
Checked<bool> bool_value(const Node& node, Dialect dialect);
Checked<std::uint16_t> u16_value(const Node& node, Dialect dialect);
Checked<std::uint32_t> u32_value(const Node& node, Dialect dialect);
Checked<std::uint64_t> u64_value(const Node& node, Dialect dialect);
Checked<std::int32_t> i32_value(const Node& node, Dialect dialect);
Checked<std::int64_t> i64_value(const Node& node, Dialect dialect);
Checked<double> f64_value(const Node& node, Dialect dialect);  // any number ("f64")

// --- Documents ---------------------------------------------------------------------------------------------------

// Strict reading of one document (see common/json.h) with repeated member names refused; the error text carries
// the position.
Result<Node> parse_document(std::string_view text, std::size_t max_depth);

// A run-time value as a node without positions; numbers keep their kind (a double is written with a fraction, so
// it is refused where an integer is wanted).
Node node_from_json(const nlohmann::json& value);
// The same without the elements of an array or object: enough to check a scalar or to name what was found, and
// never a copy of a whole (possibly large or deep) value.
Node shallow_node(const nlohmann::json& value);

// --- Reader ------------------------------------------------------------------------------------------------------

class Reader {
public:
    // Errors without a position (the value did not come from text).
    Reader() = default;
    // Errors placed in `text`, which must outlive the reader and be the text the nodes were read from.
    explicit Reader(std::string_view text) : text_(text), positioned_(true) {}

    // `message` with " at line L column C" for the byte offset, when the reader has a text.
    std::string error(std::string message, std::size_t offset) const;
    // The failure's text, placed (an unplaced failure as it is).
    std::string error(Failure failure) const;
    // An "invalid type" error for `node`, placed where such errors are placed.
    std::string wrong_type(const Node& node, std::string_view expected) const;

    Result<std::string> string(const Node& node) const;
    Result<bool> boolean(const Node& node) const;
    Result<std::uint16_t> u16(const Node& node) const;
    Result<std::uint32_t> u32(const Node& node) const;
    Result<std::uint64_t> u64(const Node& node) const;
    Result<std::int64_t> i64(const Node& node) const;
    // Free JSON of any kind, objects with their members in ascending byte order.
    Result<nlohmann::json> any(const Node& node) const;
    // An object of free JSON ("a map").
    Result<nlohmann::json> map(const Node& node) const;
    // An array ("a sequence") whose elements are read with `element(reader, node) -> Result<T>`.
    template <class T, class ReadElement>
    Result<std::vector<T>> sequence(const Node& node, ReadElement&& element) const {
        if (!node.is_array()) return std::unexpected(wrong_type(node, "a sequence"));
        std::vector<T> out;
        out.reserve(node.items.size());
        for (const Node& item : node.items) {
            auto value = element(*this, item);
            if (!value) return std::unexpected(std::move(value.error()));
            out.push_back(std::move(*value));
        }
        return out;
    }

private:
    template <class T>
    Result<T> placed(Checked<T>&& checked) const;

    std::string_view text_;
    bool positioned_ = false;
};

// One field of a record: its JSON key, how to read it into the record, and whether it must be present (a field
// that need not be present keeps the value the record started with).
template <class T>
struct Field {
    std::string_view key;
    Result<void> (*read)(const Reader& reader, const Node& node, T& record);
    bool required = true;
};

// Stores a read value into `out`, or passes the error on.
template <class T, class U>
Result<void> assign(Result<U>&& value, T& out) {
    if (!value) return std::unexpected(std::move(value.error()));
    out = std::move(*value);
    return {};
}

// --- Records -------------------------------------------------------------------------------------------------------

enum class UnknownMembers { skip, refuse };

// How one record is read where the dialects differ.
struct RecordRules {
    std::string_view name;  // the record as texts name it: "struct AtState", "a fixture"
    Dialect dialect = Dialect::stored;
    UnknownMembers unknown = UnknownMembers::skip;
    // Fixtures: the fewest values the array form may hold (the others bound it by the required fields).
    std::size_t array_min = 0;
};

namespace record_detail {

// The two kinds of value a record is read from: a node (placed in its text) and a run-time value (unplaced).
inline std::size_t end_of(const Node& node) { return node.end; }
inline std::size_t end_of(const nlohmann::json&) { return Failure::unplaced; }
inline std::size_t item_count(const Node& node) { return node.items.size(); }
inline std::size_t item_count(const nlohmann::json& value) { return value.size(); }
inline const Node& item_at(const Node& node, std::size_t i) { return node.items[i]; }
inline const nlohmann::json& item_at(const nlohmann::json& value, std::size_t i) { return value[i]; }

template <class Visit>
Status each_member(const Node& node, Visit&& visit) {
    for (const json::Member& member : node.members) {
        if (auto status = visit(std::string_view(member.key), member.key_end, member.node()); !status) return status;
    }
    return {};
}
template <class Visit>
Status each_member(std::span<const json::Member* const> members, Visit&& visit) {
    for (const json::Member* member : members) {
        if (auto status = visit(std::string_view(member->key), member->key_end, member->node()); !status) {
            return status;
        }
    }
    return {};
}
template <class Visit>
Status each_member(const nlohmann::json& value, Visit&& visit) {
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (auto status = visit(std::string_view(it.key()), Failure::unplaced, *it); !status) return status;
    }
    return {};
}

// The array form's refusals: of its length, before any value is read (too many values; in fixtures also too
// few), and of a required field past its end (`missing`; `fields` when none), after the values were read.
std::optional<std::string> array_length_refusal(std::size_t count, std::size_t fields, const RecordRules& rules);
std::optional<std::string> missing_value_refusal(std::size_t count, std::size_t fields, std::size_t missing,
                                                 const RecordRules& rules);
std::string not_a_record(std::string_view found, const RecordRules& rules);

}  // namespace record_detail

// Reads object members (all of an object's, or a chosen few) into `fields` in the order given: a field's key given
// twice is refused; an unknown key is skipped or refused (naming the accepted keys); after the last member the first
// missing required field, in field order, is refused at `end`. `F` has `key` and `required`; `read(field, value)`
// reads one member and gives a Status.
template <class Members, class F, class Read>
Status read_members(const Members& members, std::span<const F> fields, UnknownMembers unknown, std::size_t end,
                    Read&& read) {
    std::vector<bool> seen(fields.size(), false);
    auto status = record_detail::each_member(
        members, [&](std::string_view key, std::size_t key_end, const auto& value) -> Status {
            std::size_t index = 0;
            while (index < fields.size() && fields[index].key != key) ++index;
            if (index == fields.size()) {
                if (unknown == UnknownMembers::skip) return {};
                std::vector<std::string_view> keys;
                keys.reserve(fields.size());
                for (const F& field : fields) keys.push_back(field.key);
                return std::unexpected(Failure{unknown_field(key, keys), key_end});
            }
            if (seen[index]) return std::unexpected(Failure{duplicate_field(key), key_end});
            seen[index] = true;
            return read(fields[index], value);
        });
    if (!status) return status;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) return std::unexpected(Failure{missing_field(fields[i].key), end});
    }
    return {};
}

// Reads a record from an object (see read_members) or from an array of its field values in declaration order
// (trailing ones left off, within the dialect's bounds); any other value is refused as not the record.
template <class Value, class F, class Read>
Status read_fields(const Value& value, std::span<const F> fields, const RecordRules& rules, Read&& read) {
    if (value.is_object()) return read_members(value, fields, rules.unknown, record_detail::end_of(value), read);
    if (value.is_array()) {
        const std::size_t count = record_detail::item_count(value);
        if (auto refused = record_detail::array_length_refusal(count, fields.size(), rules)) {
            return std::unexpected(Failure{std::move(*refused), record_detail::end_of(value)});
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (auto status = read(fields[i], record_detail::item_at(value, i)); !status) return status;
        }
        std::size_t missing = count;
        while (missing < fields.size() && !fields[missing].required) ++missing;
        if (auto refused = record_detail::missing_value_refusal(count, fields.size(), missing, rules)) {
            return std::unexpected(Failure{std::move(*refused), record_detail::end_of(value)});
        }
        return {};
    }
    return std::unexpected(
        Failure{record_detail::not_a_record(found_text(value, rules.dialect), rules), record_detail::end_of(value)});
}

// Reads a record named `struct_name` ("expected struct <name>") from an object or a positional array, starting
// from `record` (which holds the defaults of the optional fields).
template <class T>
Result<T> read_record(const Reader& reader, const Node& node, std::string_view struct_name,
                      std::span<const Field<T>> fields, T record) {
    const std::string name = "struct " + std::string(struct_name);
    auto status = read_fields(node, fields, RecordRules{.name = name, .dialect = Dialect::stored},
                              [&](const Field<T>& field, const Node& value) -> Status {
                                  if (auto read = field.read(reader, value, record); !read) {
                                      return std::unexpected(Failure{std::move(read.error())});
                                  }
                                  return {};
                              });
    if (!status) return std::unexpected(reader.error(std::move(status.error())));
    return record;
}

}  // namespace helvo::typed_json
