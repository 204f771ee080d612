#include "present/snapshot_writer.h"

#include <charconv>

#include "common/json.h"

namespace helvo::agent {

namespace {

void append_u64(std::string& out, uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 24 bytes hold every 64-bit value
    out.append(buf, end);
}

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

bool append_text(std::string& out, std::string_view text) { return json::append_string_literal(out, text); }

void append_bounds(std::string& out, const Bounds& b) {
    out += "{\"height\":";
    out += json::format_double(b.height);
    out += ",\"width\":";
    out += json::format_double(b.width);
    out += ",\"x\":";
    out += json::format_double(b.x);
    out += ",\"y\":";
    out += json::format_double(b.y);
    out += '}';
}

// The members of an ElementInfo, and for a node its "children" and "isEndNode", in ascending key order.
bool append_element(std::string& out, const ElementInfo& info, const ElementNode* node) {
    out += '{';
    if (info.automation_id) {
        out += "\"automationId\":";
        if (!append_text(out, *info.automation_id)) return false;
        out += ',';
    }
    if (info.bounds) {
        out += "\"bounds\":";
        append_bounds(out, *info.bounds);
        out += ',';
    }
    out += "\"childCount\":";
    append_u64(out, info.child_count);
    if (node) {
        out += ",\"children\":[";
        bool first = true;
        for (const ElementNode& child : node->children) {
            if (!first) out += ',';
            first = false;
            if (!append_element(out, child.info, &child)) return false;
        }
        out += ']';
    }
    out += ",\"className\":";
    if (!append_text(out, info.class_name)) return false;
    out += ",\"controlType\":";
    if (!append_text(out, info.control_type)) return false;
    out += ",\"enabled\":";
    append_bool(out, info.enabled);
    out += ",\"hasHwnd\":";
    append_bool(out, info.has_hwnd);
    out += ",\"id\":";
    if (!append_text(out, info.ref)) return false;
    if (node) {
        out += ",\"isEndNode\":";
        append_bool(out, node->is_end_node());
    }
    if (info.name) {
        out += ",\"name\":";
        if (!append_text(out, *info.name)) return false;
    }
    if (info.name_shape) {
        out += ",\"nameShape\":";
        if (!append_text(out, *info.name_shape)) return false;
    }
    out += ",\"patterns\":[";
    for (size_t i = 0; i < info.patterns.size(); ++i) {
        if (i) out += ',';
        if (!append_text(out, info.patterns[i])) return false;
    }
    out += "],\"ref\":";
    if (!append_text(out, info.ref)) return false;
    out += ",\"state\":";
    if (!append_text(out, info.state())) return false;
    out += ",\"type\":";
    if (!append_text(out, info.type())) return false;
    out += ",\"visible\":";
    append_bool(out, info.visible);
    out += '}';
    return true;
}

}  // namespace

bool append_element_info_json(std::string& out, const ElementInfo& info) { return append_element(out, info, nullptr); }

bool append_element_node_json(std::string& out, const ElementNode& node) { return append_element(out, node.info, &node); }

bool append_snapshot_json(std::string& out, const Snapshot& snapshot) {
    // Roughly what one element takes, so that the text grows once or twice rather than a dozen times.
    out.reserve(out.size() + 64 + snapshot.node_count * 320);
    out += "{\"nodeCount\":";
    append_u64(out, snapshot.node_count);
    out += ",\"root\":";
    if (!append_element_node_json(out, snapshot.root)) return false;
    out += ",\"truncated\":";
    append_bool(out, snapshot.truncated);
    out += '}';
    return true;
}

}  // namespace helvo::agent
