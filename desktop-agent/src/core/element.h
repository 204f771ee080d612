#pragma once
// Element records. A backend hands out raw records (ElementProps, UiNode inside a TreeRead, TopWindow); they never
// leave the agent as they are. The snapshot builder turns them into the filtered ElementInfo / ElementNode /
// Snapshot, which are the only element records that have a JSON form.
//
// All records are plain values that own their texts and lists; they carry no locks and may be moved between
// threads freely.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::agent {

// A rectangle in screen pixels.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What a backend learned about an accessibility-proxy outline item: none for ordinary elements, number when the
// legacy value gave the item level, no_number when it is such an item whose level cannot be read.
enum class LegacyKind : uint8_t { none, number, no_number };

// One element as a backend reads it.
struct ElementProps {
    std::string ref;  // reference issued by the backend; valid until forget_refs
    std::string class_name;
    std::string control_type;  // "Button", "Edit", "ListItem", ...
    std::string name;
    std::string automation_id;
    std::vector<std::string> patterns;
    std::string value;           // only read for "Edit" and "Document" elements, else empty
    uint64_t window_handle = 0;  // 0: no window of its own
    uint64_t child_count = 0;    // as the backend counts them; may exceed the children actually read
    std::optional<PixelRect> bounds;
    LegacyKind legacy_kind = LegacyKind::none;
    std::optional<uint32_t> level;  // present exactly when legacy_kind is number
    uint32_t legacy_state = 0;
    bool enabled = false;
    bool visible = false;
    bool has_hwnd = false;
    friend bool operator==(const ElementProps&, const ElementProps&) = default;
};

// An element tree as a backend returns it: the element and its children in backend order.
struct UiNode {
    ElementProps props;
    std::vector<UiNode> children;
    friend bool operator==(const UiNode&, const UiNode&) = default;
};

// One ancestor of a read's root (or of an element in an event's path).
struct AncestorStep {
    std::string control_type;
    std::string class_name;
    friend bool operator==(const AncestorStep&, const AncestorStep&) = default;
};

// The result of one backend tree read.
struct TreeRead {
    UiNode root;
    std::vector<AncestorStep> ancestors;     // outermost first; empty when the root is a top-level window
    std::optional<PixelRect> window_bounds;  // the top-level window the read belongs to
    bool truncated = false;                  // the node budget stopped the read (never the depth limit)
    friend bool operator==(const TreeRead&, const TreeRead&) = default;
};

// Kind of a top-level window; anything a backend cannot place is window.
enum class WindowKind : uint8_t { window, dialog, menu, tool, owned };

std::string_view window_kind_text(WindowKind kind);
// The kind named by a wire text, or none for any other text.
std::optional<WindowKind> window_kind_from_text(std::string_view text);

// One top-level window of the target, in the backend's window order (topmost first on Windows).
struct TopWindow {
    std::string class_name;
    std::optional<PixelRect> bounds;
    bool visible = false;
    WindowKind kind = WindowKind::window;
    friend bool operator==(const TopWindow&, const TopWindow&) = default;
};

// An element rectangle relative to its top-level window, as fractions of the window's width and height.
struct Bounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One element as the agent reports it. "id" on the wire is always the ref, and "type"/"state" are derived from
// the control type and the two flags, so none of them can disagree with the fields they come from.
struct ElementInfo {
    std::string ref;
    std::string class_name;
    std::string control_type;
    std::optional<std::string> name;        // the filtered name
    std::optional<std::string> name_shape;  // a shape standing in for a hidden name
    std::optional<std::string> automation_id;
    bool enabled = false;
    bool visible = false;
    std::optional<Bounds> bounds;
    uint64_t child_count = 0;
    bool has_hwnd = false;
    std::vector<std::string> patterns;

    // The role word of the control type ("button", "input", ...; "panel" for anything not in the table).
    std::string_view type() const;
    // "hidden" when not visible, else "enabled" or "disabled".
    std::string_view state() const;
    friend bool operator==(const ElementInfo&, const ElementInfo&) = default;
};

// Role word of a control type name (exact, case-sensitive).
std::string_view role_of_control_type(std::string_view control_type);

// An ElementInfo with the children that were read below it.
struct ElementNode {
    ElementInfo info;
    std::vector<ElementNode> children;
    // The element's rectangle in screen pixels as the backend read it. Never written out (the written bounds are
    // window fractions); kept for tests against screen points, such as a recorded click position.
    std::optional<PixelRect> screen_rect;
    // True when the element reports no children, whatever was read below it.
    bool is_end_node() const { return info.child_count == 0; }
    friend bool operator==(const ElementNode&, const ElementNode&) = default;
};

struct Snapshot {
    ElementNode root;
    uint64_t node_count = 0;  // ElementNode records in the tree, root included
    bool truncated = false;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// JSON writers. Objects come out with their keys in ascending byte order (nlohmann::json keeps keys sorted);
// bounds are floating-point numbers (a whole value keeps ".0"), a non-finite one is null.
nlohmann::json serialize_bounds(const Bounds& bounds);
nlohmann::json serialize_element_info(const ElementInfo& info);
nlohmann::json serialize_element_node(const ElementNode& node);
nlohmann::json serialize_snapshot(const Snapshot& snapshot);
nlohmann::json serialize_ancestor_path(const std::vector<AncestorStep>& path);

}  // namespace helvo::agent
