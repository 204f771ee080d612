#pragma once
// How one element of the accessibility tree becomes an ElementProps record: the control-type and pattern names,
// the value of edits and documents, and the level of classic outline items served through the MSAA proxy. The
// reads come from a PropertySource (the element's cache on Windows, a scripted one in tests); every read may fail
// and each field then takes its fallback, so describing an element never fails.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/element.h"

namespace helvo::agent::win {

// The documented control-type ids 50000..50040 by name; none for any other id.
std::optional<std::string_view> control_type_id_name(std::int32_t id);
// The name of an id, "Custom" for an id without a name or an unreadable one (none).
std::string control_type_name(std::optional<std::int32_t> id);

struct PatternEntry {
    std::string_view name;
    std::int32_t availability_property;
};
// The patterns an element may report, in the order they are listed.
inline constexpr std::array<PatternEntry, 17> pattern_table{{
    {"Invoke", 30031},
    {"Value", 30043},
    {"Text", 30040},
    {"Selection", 30037},
    {"SelectionItem", 30036},
    {"ExpandCollapse", 30028},
    {"Toggle", 30041},
    {"Scroll", 30034},
    {"ScrollItem", 30035},
    {"Grid", 30030},
    {"GridItem", 30029},
    {"Table", 30038},
    {"TableItem", 30039},
    {"RangeValue", 30033},
    {"Window", 30044},
    {"Transform", 30042},
    {"LegacyIAccessible", 30090},
}};

// Legacy role of an outline item.
inline constexpr std::int32_t legacy_role_outline_item = 36;
// The most characters read from a document through its text pattern.
inline constexpr int document_text_limit = 4096;

// A bounding rectangle as the platform gives it (edges, not sizes).
struct RawRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The reads of one element. Cached reads come from the cache the element was fetched with; the live ones ask the
// target. Every read gives none when it fails.
class PropertySource {
public:
    virtual ~PropertySource() = default;
    virtual std::optional<RawRect> bounding_rectangle() = 0;
    virtual std::optional<std::uint64_t> native_window_handle() = 0;
    // A cached flag converted to a boolean; false when it cannot be read or converted.
    virtual bool cached_flag(std::int32_t property_id) = 0;
    virtual std::optional<std::string> class_name() = 0;
    virtual std::optional<std::int32_t> control_type() = 0;
    virtual std::optional<std::string> name() = 0;
    virtual std::optional<std::string> automation_id() = 0;
    virtual std::optional<bool> is_enabled() = 0;
    virtual std::optional<bool> is_offscreen() = 0;
    // The cached value of the Value pattern converted to text.
    virtual std::optional<std::string> value_text() = 0;
    // Live: the text of the element's document range through its text pattern, at most `limit` characters.
    virtual std::optional<std::string> document_text(int limit) = 0;
    // Live legacy reads; role, state and value go through one legacy pattern object.
    virtual std::optional<std::string> live_provider_description() = 0;
    virtual std::optional<std::int32_t> live_legacy_role() = 0;
    virtual std::optional<std::uint32_t> live_legacy_state() = 0;
    virtual std::optional<std::string> live_legacy_value() = 0;
    // The same from the cache of a whole-subtree request.
    virtual std::optional<std::string> cached_provider_description() = 0;
    virtual std::optional<std::int32_t> cached_legacy_role() = 0;
    virtual std::optional<std::uint32_t> cached_legacy_state() = 0;
    virtual std::optional<std::string> cached_legacy_value() = 0;
};

// Where the legacy outline information of a TreeItem comes from: not read, asked live, or from the subtree cache.
enum class LegacyRead : std::uint8_t { none, live, cached };

struct LegacyTreeInfo {
    LegacyKind kind = LegacyKind::none;
    std::optional<std::uint32_t> level;
    std::uint32_t state = 0;
    friend bool operator==(const LegacyTreeInfo&, const LegacyTreeInfo&) = default;
};

// An MSAA-proxy item (the description names the proxy) whose legacy value is a small number has that level; one
// whose value is anything else is a legacy item without a level; other elements are not legacy items.
LegacyTreeInfo legacy_tree_info(std::string_view provider_description, std::string_view value, std::uint32_t state);

// The record of one element; `ref` empty and `childCount` 0, for the caller to fill.
ElementProps read_element_props(PropertySource& source, LegacyRead legacy);

}  // namespace helvo::agent::win
