// Reading element nodes: 21 fields, object or array form, unknown keys skipped.

#include "backend/fake/fixture_node.h"
#include "backend/fake/record_reader.h"

namespace helvo::agent::fake::reader {

namespace {

Status read_bounds(const Node& node, std::optional<PixelRect>& out) {
    if (node.is_null()) {
        out.reset();
        return {};
    }
    if (!node.is_array()) return std::unexpected(invalid_type(node, "null or an array of four integers"));
    if (node.items.size() != 4) {
        return std::unexpected(Failure{
            "invalid length " + std::to_string(node.items.size()) + ", expected an array of four integers", node.end});
    }
    PixelRect rect;
    std::int32_t* parts[] = {&rect.left, &rect.top, &rect.width, &rect.height};
    for (std::size_t i = 0; i < 4; ++i) {
        if (auto status = read_i32(node.items[i], *parts[i]); !status) return status;
    }
    out = rect;
    return {};
}

Status read_heavy_items(const Node& node, std::uint32_t& out) {
    if (auto status = read_u32(node, out); !status) return status;
    if (out > max_heavy_items_per_node) {
        return std::unexpected(Failure{"heavyItems " + node.text + " is more than the " +
                                           std::to_string(max_heavy_items_per_node) +
                                           " generated items a node may hold",
                                       node.end});
    }
    return {};
}

}  // namespace

Status read_fixture_node(const Node& node, FixtureNode& out, ReadContext& context) {
    FixtureNode result;
    const Field fields[] = {
        {"className", false, [&](const Node& v) { return read_string(v, result.class_name); }},
        {"controlType", true, [&](const Node& v) { return read_string(v, result.control_type); }},
        {"name", false, [&](const Node& v) { return read_string(v, result.name); }},
        {"automationId", false, [&](const Node& v) { return read_string(v, result.automation_id); }},
        {"enabled", false, [&](const Node& v) { return read_bool(v, result.enabled); }},
        {"visible", false, [&](const Node& v) { return read_bool(v, result.visible); }},
        {"bounds", false, [&](const Node& v) { return read_bounds(v, result.bounds); }},
        {"hasHwnd", false, [&](const Node& v) { return read_bool(v, result.has_hwnd); }},
        {"patterns", false, [&](const Node& v) { return read_string_list(v, result.patterns); }},
        {"messages", false, [&](const Node& v) { return read_string_map(v, result.messages); }},
        {"focused", false, [&](const Node& v) { return read_bool(v, result.focused); }},
        {"windowKind", false,
         [&](const Node& v) {
             return read_nullable(v, result.window_kind, [](const Node& n, WindowKind& kind) {
                 return read_window_kind(n, kind, "null or a window kind");
             });
         }},
        {"tag", false, [&](const Node& v) { return read_string(v, result.tag); }},
        {"value", false, [&](const Node& v) { return read_string(v, result.value); }},
        {"focusable", false, [&](const Node& v) { return read_bool(v, result.focusable); }},
        {"providerDescription", false, [&](const Node& v) { return read_string(v, result.provider_description); }},
        {"legacyRole", false, [&](const Node& v) { return read_u32(v, result.legacy_role); }},
        {"legacyValue", false, [&](const Node& v) { return read_string(v, result.legacy_value); }},
        {"legacyState", false, [&](const Node& v) { return read_u32(v, result.legacy_state); }},
        {"children", false, [&](const Node& v) { return read_fixture_nodes(v, result.children, context); }},
        {"heavyItems", false, [&](const Node& v) { return read_heavy_items(v, result.heavy_items); }},
    };
    if (auto status = read_record(node, fields, UnknownKeys::skip, 2, "an element node"); !status) return status;

    // The node's own entry and four per generated item (the item and its three cells).
    context.element_entries += 1 + 4 * std::uint64_t{result.heavy_items};
    if (context.element_entries > max_element_entries) {
        return std::unexpected(Failure{"the `" + result.control_type + "` node \"" + result.name +
                                           "\" takes the fixture beyond " + std::to_string(max_element_entries) +
                                           " elements",
                                       node.end});
    }
    out = std::move(result);
    return {};
}

Status read_fixture_nodes(const Node& node, std::vector<FixtureNode>& out, ReadContext& context) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of element nodes"));
    std::vector<FixtureNode> nodes;
    nodes.reserve(node.items.size());
    for (const Node& item : node.items) {
        if (auto status = read_fixture_node(item, nodes.emplace_back(), context); !status) return status;
    }
    out = std::move(nodes);
    return {};
}

}  // namespace helvo::agent::fake::reader
