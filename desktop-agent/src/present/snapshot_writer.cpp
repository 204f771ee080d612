#include "present/snapshot_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/json.h"

namespace helvo::agent {

using namespace std::string_view_literals;

namespace {

void append_u64(std::string& out, uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 24 bytes hold every 64-bit value
    out.append(buf, end);
}

void append_bool(std::string& out, bool value) { out += value ? "true"sv : "false"sv; }

bool append_text(std::string& out, std::string_view text) { return json::append_string_literal(out, text); }

void append_bounds(std::string& out, const Bounds& b) {
    out += "{\"height\":"sv;
    append_bounds_number(out, b.height);
    out += ",\"width\":"sv;
    append_bounds_number(out, b.width);
    out += ",\"x\":"sv;
    append_bounds_number(out, b.x);
    out += ",\"y\":"sv;
    append_bounds_number(out, b.y);
    out += '}';
}

// The members of an ElementInfo, and for a node its "children" and "isEndNode", in ascending key order.
bool append_element(std::string& out, const ElementInfo& info, const ElementNode* node) {
    out += '{';
    if (info.automation_id) {
        out += "\"automationId\":"sv;
        if (!append_text(out, *info.automation_id)) return false;
        out += ',';
    }
    if (info.bounds) {
        out += "\"bounds\":"sv;
        append_bounds(out, *info.bounds);
        out += ',';
    }
    out += "\"childCount\":"sv;
    append_u64(out, info.child_count);
    if (node) {
        out += ",\"children\":["sv;
        bool first = true;
        for (const ElementNode& child : node->children) {
            if (!first) out += ',';
            first = false;
            if (!append_element(out, child.info, &child)) return false;
        }
        out += ']';
    }
    out += ",\"className\":"sv;
    if (!append_text(out, info.class_name)) return false;
    out += ",\"controlType\":"sv;
    if (!append_text(out, info.control_type)) return false;
    out += ",\"enabled\":"sv;
    append_bool(out, info.enabled);
    out += ",\"hasHwnd\":"sv;
    append_bool(out, info.has_hwnd);
    out += ",\"id\":"sv;
    if (!append_text(out, info.ref)) return false;
    if (node) {
        out += ",\"isEndNode\":"sv;
        append_bool(out, node->is_end_node());
    }
    if (info.name) {
        out += ",\"name\":"sv;
        if (!append_text(out, *info.name)) return false;
    }
    if (info.name_shape) {
        out += ",\"nameShape\":"sv;
        if (!append_text(out, *info.name_shape)) return false;
    }
    out += ",\"patterns\":["sv;
    for (size_t i = 0; i < info.patterns.size(); ++i) {
        if (i) out += ',';
        if (!append_text(out, info.patterns[i])) return false;
    }
    out += "],\"ref\":"sv;
    if (!append_text(out, info.ref)) return false;
    out += ",\"state\":"sv;
    if (!append_text(out, info.state())) return false;
    out += ",\"type\":"sv;
    if (!append_text(out, info.type())) return false;
    out += ",\"visible\":"sv;
    append_bool(out, info.visible);
    out += '}';
    return true;
}

}  // namespace

void append_bounds_number(std::string& out, double value) {
    // Bounds are whole thousandths. Below 1000 such a number's shortest form is its decimal digits with at most
    // three places, which is written here without the general formatter; anything else goes through it.
    const double magnitude = std::fabs(value);
    if (magnitude < 1000.0) {
        const double scaled = std::round(magnitude * 1000.0);
        if (scaled / 1000.0 == magnitude) {
            const auto thousandths = static_cast<uint32_t>(scaled);
            char buf[16];
            char* p = buf;
            if (std::signbit(value)) *p++ = '-';
            p = std::to_chars(p, buf + sizeof buf, thousandths / 1000).ptr;
            *p++ = '.';
            uint32_t fraction = thousandths % 1000;
            if (fraction == 0) {
                *p++ = '0';
            } else {
                const char digits[3] = {static_cast<char>('0' + fraction / 100),
                                        static_cast<char>('0' + fraction / 10 % 10),
                                        static_cast<char>('0' + fraction % 10)};
                int used = 3;
                while (digits[used - 1] == '0') --used;
                for (int i = 0; i < used; ++i) *p++ = digits[i];
            }
            out.append(buf, p);
            return;
        }
    }
    out += json::format_double(value);
}

bool append_element_info_json(std::string& out, const ElementInfo& info) { return append_element(out, info, nullptr); }

bool append_element_node_json(std::string& out, const ElementNode& node) {
    return append_element(out, node.info, &node);
}

bool append_snapshot_json(std::string& out, const Snapshot& snapshot) {
    // Roughly what one element takes, so that the text grows once or twice rather than a dozen times.
    out.reserve(out.size() + 64 + snapshot.node_count * 320);
    out += "{\"nodeCount\":"sv;
    append_u64(out, snapshot.node_count);
    out += ",\"root\":"sv;
    if (!append_element_node_json(out, snapshot.root)) return false;
    out += ",\"truncated\":"sv;
    append_bool(out, snapshot.truncated);
    out += '}';
    return true;
}

}  // namespace helvo::agent
