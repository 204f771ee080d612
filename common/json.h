#pragma once
// Strict JSON reading and compact writing, shared by both programs.
//
// Reading. Every reader here accepts exactly one JSON value (RFC 8259) and refuses:
//   - a byte-order mark or anything else before the value but space, tab, line feed and carriage return;
//   - anything but those four white-space bytes after the value ("trailing characters");
//   - comments, trailing commas, leading zeros, NaN/Infinity, single quotes, raw control characters in strings,
//     invalid escapes, unpaired surrogate escapes, ill-formed UTF-8 inside strings;
//   - nesting of arrays and objects deeper than `ReadOptions::max_depth` (the outermost array or object counts as
//     level 1, so max_depth 128 accepts 128 levels and refuses the 129th);
//   - a number whose value is beyond the range of a double ("number out of range").
// Duplicate member names are kept last-wins or refused, as the caller asks.
//
// Two results are offered:
//   - `parse` / `parse_ordered`: an nlohmann value (`json` sorts members by byte order, `ordered_json` keeps the
//     first-seen order). Numbers written without fraction and exponent become integers (int64, else uint64 when
//     positive, else double); all others become doubles.
//   - `parse_tree`: a `Node` tree that keeps, for every value and member name, its byte range in the text, every
//     member in written order (duplicates included, whatever the policy: the reader of a record decides), and
//     the written form of every number, so that a record reader can refuse `1.0` or `1e4` where an integer is
//     required and report where a value stood.
//
// Errors. `ReadError::message` is the bare description ("expected value", "trailing characters",
// "recursion limit exceeded", "duplicate field `x`", ...); `describe()` appends " at line L column C". Lines count
// from 1; the column is the number of bytes consumed on that line when the problem was found, so an unexpected
// byte is reported at its own (1-based) column, and the end of the text at the length of the last line.
// `position_after(text, offset)` gives the same line/column for any offset: record readers use it to place their
// own errors ("invalid type: ..., expected ... at line L column C").
//
// Writing. `write_compact` writes a value without any blank: members of `json` objects in ascending byte order of
// their names (`ordered_json` keeps its order), integers as integers, doubles in the shortest form that reads back
// the same (always with a fraction or an exponent, e.g. `1.0`, `0.1`, `1e20`, `1.5e-7`; NaN and infinities as
// `null`), strings as UTF-8 with the escapes \" \\ \b \f \n \r \t and \u00xx (lower-case hex) for the other
// control characters; everything else, U+007F and above included, is written as it is.
//
// All functions are pure and safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum class DuplicateKeys {
    last_wins,  // the last occurrence of a member name counts
    refuse,     // a repeated member name fails the read: "duplicate field `name`"
};

// The depth limit of every message that reaches a program from outside: a request or answer line between the
// programs, an invoke message of the page. Files have limits of their own.
inline constexpr std::size_t message_max_depth = 128;

// The reader's text for nesting beyond the limit (also used where a value built elsewhere is measured).
inline constexpr std::string_view recursion_limit_message = "recursion limit exceeded";

struct ReadOptions {
    // The reader descends recursively: keep this small (hundreds at most), as every caller here does.
    std::size_t max_depth = message_max_depth;
    DuplicateKeys duplicate_keys = DuplicateKeys::last_wins;
};

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;
};

// Line and column after consuming `offset` bytes of `text` (see the header comment).
TextPosition position_after(std::string_view text, std::size_t offset);

struct ReadError {
    std::string message;     // the bare description
    std::size_t offset = 0;  // bytes consumed when the problem was found
    std::size_t line = 1;
    std::size_t column = 0;

    // message + " at line L column C"
    std::string describe() const;
};

std::expected<Json, ReadError> parse(std::string_view text, const ReadOptions& options = {});
std::expected<OrderedJson, ReadError> parse_ordered(std::string_view text, const ReadOptions& options = {});

// A message refused for its depth alone still says who sent it: the text read as `parse` reads it, but each array
// or object that opens past `max_depth` stands as null, so that the refusal can be sent under the message's own id.
// What lies past the limit is still read to its end, as strictly as the rest (only repeated member names go
// unnoticed there), but without recursion, so any depth is safe. Nothing when the text has any other fault. Take
// only a scalar id from it: a structured one may hold a cut.
std::optional<Json> parse_cut_at_depth(std::string_view text, const ReadOptions& options = {});

// A read value with its place in the text.
struct Node;

struct Member {
    std::string key;
    std::size_t key_begin = 0;  // offset of the opening quotation mark of the name
    std::size_t key_end = 0;    // offset just after the closing quotation mark
    std::vector<Node> value;    // exactly one element (a vector because Node is incomplete here)

    const Node& node() const { return value.front(); }
};

struct Node {
    enum class Kind { null, boolean, number, string, array, object };

    Kind kind = Kind::null;
    std::size_t begin = 0;  // offset of the first byte of the value
    std::size_t end = 0;    // offset just after its last byte
    bool boolean = false;
    // string: the decoded text; number: the number exactly as written (e.g. "-1.50e3").
    std::string text;
    std::vector<Node> items;      // array elements
    std::vector<Member> members;  // object members in written order, repeated names included

    bool is_null() const { return kind == Kind::null; }
    bool is_bool() const { return kind == Kind::boolean; }
    bool is_number() const { return kind == Kind::number; }
    bool is_string() const { return kind == Kind::string; }
    bool is_array() const { return kind == Kind::array; }
    bool is_object() const { return kind == Kind::object; }

    // Numbers: true when written without fraction and exponent ("12", "-0"; not "1.0" or "1e4").
    bool is_integer_form() const;
    // The value when written in integer form and within range; nullopt otherwise (also for non-numbers).
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Any number as a double (integers beyond 2^53 round); nullopt for non-numbers.
    std::optional<double> as_double() const;

    // The last member with this name (the last-wins view of an object); nullptr when absent or not an object.
    const Node* find(std::string_view key) const;
    // The first member name that occurs twice, as the member of its second occurrence; nullptr when none.
    const Member* first_duplicate() const;

    // The value as nlohmann JSON, repeated members last-wins.
    Json to_json() const;
    OrderedJson to_ordered_json() const;
};

std::expected<Node, ReadError> parse_tree(std::string_view text, const ReadOptions& options = {});

// Nesting depth of arrays and objects (a scalar 0, an array or object 1 plus its deepest element), and whether a
// value nests deeper than `max_depth` (which stops as soon as it knows). Both walk without recursion, so they can
// measure any value; everything else that walks a value (copying, comparing, writing, record readers) recurses,
// and so must only ever see values whose depth was checked, by the reader or by these.
std::size_t nesting_depth(const Json& value);
std::size_t nesting_depth(const OrderedJson& value);
bool nests_deeper_than(const Json& value, std::size_t max_depth);
bool nests_deeper_than(const OrderedJson& value, std::size_t max_depth);

// Compact writing (see the header comment). Fails only when a string holds ill-formed UTF-8 (or the value holds a
// binary or discarded value), naming the problem.
std::expected<std::string, std::string> write_compact(const Json& value);
std::expected<std::string, std::string> write_compact(const OrderedJson& value);
// Appends to `out`; on failure `out` may hold part of the value.
std::expected<void, std::string> append_compact(std::string& out, const Json& value);
std::expected<void, std::string> append_compact(std::string& out, const OrderedJson& value);

// The same, never failing: ill-formed UTF-8 in strings is written as U+FFFD, binary and discarded values as null.
std::string write_compact_lossy(const Json& value);
std::string write_compact_lossy(const OrderedJson& value);

// Appends `s` as a JSON string literal (quotation marks included) with the escapes above. Returns false when `s`
// is not valid UTF-8 (`lossy` false) — nothing is appended then; with `lossy` true bad bytes become U+FFFD.
bool append_string_literal(std::string& out, std::string_view s, bool lossy = false);

// The shortest text that reads back as `value`, always with a fraction or exponent ("1.0", "1e20"); "null" for
// NaN and infinities.
std::string format_double(double value);

// The text as a JSON string, or null when there is none.
inline Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace helvo::json
