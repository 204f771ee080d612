#pragma once
// Building blocks of the fixture reader: value-form readers and the record reader that every fixture record uses
// in its object and array forms. Internal to the fixture reader. The rules and the texts are common/typed_json's,
// in its fixture dialect.
//
// A failure carries its description and the offset in the fixture text it refers to; the reader turns the offset
// into a line and column only once, at the top.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/typed_json.h"
#include "core/element.h"

namespace helvo::agent::fake {

struct Effect;
struct FixtureNode;
struct Reaction;
struct ScriptEvent;

namespace reader {

using json::Member;
using json::Node;

using typed_json::Failure;
using typed_json::Status;

// What the whole reading shares: the count of element entries the fixture's nodes will occupy, held within a
// bound so that a few numbers in a fixture cannot ask for an arena that exhausts memory.
struct ReadContext {
    std::uint64_t element_entries = 0;
};

inline constexpr std::uint32_t max_heavy_items_per_node = 100'000;
inline constexpr std::uint64_t max_element_entries = 1'000'000;

// "invalid type: string \"x\", expected E" / "invalid value: ..." placed after the value.
Failure invalid_type(const Node& node, std::string_view expected);
Failure invalid_value(const Node& node, std::string_view expected);

Status read_string(const Node& node, std::string& out);
Status read_bool(const Node& node, bool& out);
Status read_u32(const Node& node, std::uint32_t& out);
Status read_u64(const Node& node, std::uint64_t& out);
Status read_i32(const Node& node, std::int32_t& out);
Status read_i64(const Node& node, std::int64_t& out);
Status read_string_list(const Node& node, std::vector<std::string>& out);
// The index of a name among `names`; a value that is not a string is refused as `expected`, another name as an
// unknown variant.
typed_json::Checked<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names,
                                              std::string_view expected);
// One of the window kinds by its text; `expected` names the accepted values in a type error.
Status read_window_kind(const Node& node, WindowKind& out, std::string_view expected = "a window kind");

// An object of texts; a key given twice keeps its later value.
Status read_string_map(const Node& node, std::map<std::string, std::string>& out);

// Wraps a reader of T so that null (or absence) leaves `out` empty.
template <class T, class Read>
Status read_nullable(const Node& node, std::optional<T>& out, Read read) {
    if (node.is_null()) {
        out.reset();
        return {};
    }
    T value{};
    if (auto status = read(node, value); !status) return status;
    out = std::move(value);
    return {};
}

// One field of a record: its key, whether it must be present, and how its value is read.
struct Field {
    std::string_view key;
    bool required = false;
    std::function<Status(const Node&)> read;
};

using UnknownKeys = typed_json::UnknownMembers;

// Reads the members of an object form in written order: a key of `fields` given twice is refused; an unknown key
// is skipped or refused (the message lists the accepted keys); after the last member the first missing required
// field, in field order, is refused. `end` is the offset missing fields are reported at.
Status read_members(std::span<const Member* const> members, std::span<const Field> fields, UnknownKeys unknown,
                    std::size_t end);

// Reads a record in its object form, or in its array form (field values by position, trailing ones left off; at
// least `array_min` and at most all fields). `what` names the record in type errors.
Status read_record(const Node& node, std::span<const Field> fields, UnknownKeys unknown, std::size_t array_min,
                   std::string_view what);

// Record readers of the element node, scripted event, effect and reaction.
Status read_fixture_node(const Node& node, FixtureNode& out, ReadContext& context);
Status read_fixture_nodes(const Node& node, std::vector<FixtureNode>& out, ReadContext& context);
Status read_script_events(const Node& node, std::vector<ScriptEvent>& out);
Status read_effects(const Node& node, std::vector<Effect>& out, ReadContext& context);
Status read_reactions(const Node& node, std::vector<Reaction>& out, ReadContext& context);

}  // namespace reader
}  // namespace helvo::agent::fake
