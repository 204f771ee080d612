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
// The same reader serves text (through json::parse_tree, with positions) and values built at run time
// (node_from_json, without positions), so both accept and refuse the same documents.
// Everything here is pure and safe from any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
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

// The detail text for a value of the wrong kind or out of range, read from a run-time value: nothing when the value
// fits. `expected` is one of the names the readers below use ("a string", "a boolean", "u16", "u32", "u64",
// "i64", "a sequence", "a map").
Result<std::string> read_string(const nlohmann::json& value);
Result<bool> read_bool(const nlohmann::json& value);
Result<std::uint16_t> read_u16(const nlohmann::json& value);
Result<std::uint32_t> read_u32(const nlohmann::json& value);
Result<std::uint64_t> read_u64(const nlohmann::json& value);
Result<std::int64_t> read_i64(const nlohmann::json& value);

// --- Documents ---------------------------------------------------------------------------------------------------

// Strict reading of one document (see common/json.h) with repeated member names refused; the error text carries
// the position.
Result<Node> parse_document(std::string_view text, std::size_t max_depth);

// A run-time value as a node without positions; numbers keep their kind (a double is written with a fraction, so
// it is refused where an integer is wanted).
Node node_from_json(const nlohmann::json& value);

// --- Reader ------------------------------------------------------------------------------------------------------

class Reader {
public:
    // Errors without a position (the value did not come from text).
    Reader() = default;
    // Errors placed in `text`, which must outlive the reader and be the text the nodes were read from.
    explicit Reader(std::string_view text) : text_(text), positioned_(true) {}

    // `message` with " at line L column C" for the byte offset, when the reader has a text.
    std::string error(std::string message, std::size_t offset) const;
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
    Result<T> unsigned_of_width(const Node& node, std::string_view name) const;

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

// Reads a record named `struct_name` ("expected struct <name>") from an object or a positional array, starting
// from `record` (which holds the defaults of the optional fields).
template <class T>
Result<T> read_record(const Reader& reader, const Node& node, std::string_view struct_name,
                      std::span<const Field<T>> fields, T record) {
    const std::string expected = "struct " + std::string(struct_name);
    if (node.is_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (const auto& member : node.members) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != member.key) continue;
                if (seen[i]) return std::unexpected(reader.error(duplicate_field(member.key), member.key_end));
                seen[i] = true;
                if (auto read = fields[i].read(reader, member.node(), record); !read) {
                    return std::unexpected(std::move(read.error()));
                }
                break;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !seen[i]) {
                return std::unexpected(reader.error(missing_field(fields[i].key), node.end));
            }
        }
        return record;
    }
    if (node.is_array()) {
        const std::string with_count = expected + " with " + std::to_string(fields.size()) + " elements";
        if (node.items.size() > fields.size()) {
            return std::unexpected(reader.error(invalid_length(node.items.size(), with_count), node.end));
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= node.items.size()) {
                if (fields[i].required) return std::unexpected(reader.error(invalid_length(i, with_count), node.end));
                continue;
            }
            if (auto read = fields[i].read(reader, node.items[i], record); !read) {
                return std::unexpected(std::move(read.error()));
            }
        }
        return record;
    }
    return std::unexpected(reader.wrong_type(node, expected));
}

}  // namespace helvo::typed_json
