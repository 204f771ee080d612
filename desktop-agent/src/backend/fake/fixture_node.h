#pragma once
// One UI element of the fake desktop as the fixture file describes it. The same record stands for a process's
// top-level window, every element below it, the chaos box, and the windows and children that effects install.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop_event.h"
#include "core/element.h"
#include "core/records.h"

namespace helvo::agent::fake {

// Field order is the order of the fixture's array form; keep them in step with the reader.
struct FixtureNode {
    std::string class_name;
    std::string control_type;
    std::string name;
    std::string automation_id;
    bool enabled = true;
    bool visible = true;
    std::optional<PixelRect> bounds;
    bool has_hwnd = false;
    std::vector<std::string> patterns;
    std::map<std::string, std::string> messages;
    bool focused = false;
    std::optional<WindowKind> window_kind;
    std::string tag;
    std::string value;
    bool focusable = true;
    std::string provider_description;
    std::uint32_t legacy_role = 0;
    std::string legacy_value;
    std::uint32_t legacy_state = 0;
    std::vector<FixtureNode> children;
    std::uint32_t heavy_items = 0;

    bool operator==(const FixtureNode&) const = default;
};

// Every field of the node at its zero value. The generated list items are built from this, not from the fixture
// defaults above: they report enabled, visible and focusable as false.
FixtureNode zero_fixture_node();

}  // namespace helvo::agent::fake
