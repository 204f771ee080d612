// Reading scripted events: objects only, tagged by "type", every key outside the kind's fields refused.

#include <array>

#include "backend/fake/record_reader.h"
#include "backend/fake/script_event.h"

namespace helvo::agent::fake::reader {

namespace {

constexpr std::array<std::string_view, 9> event_types = {
    "window.opened", "window.closed", "window.foreground", "menu.start", "menu.end",
    "focus",         "click",         "tree.changed",      "exit",
};

Status read_mouse_button(const Node& node, MouseButton& out) {
    if (node.is_string()) {
        for (MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
            if (mouse_button_text(button) == node.text) {
                out = button;
                return {};
            }
        }
        return std::unexpected(
            Failure{"unknown variant `" + node.text + "`, expected one of `left`, `right`, `middle`", node.end});
    }
    return std::unexpected(invalid_type(node, "a mouse button"));
}

// Fields after "pid" of the kinds that carry one.
template <class K>
std::vector<Field> fields_with_pid(K& k) {
    Field pid{"pid", true, [&k](const Node& v) { return read_u32(v, k.pid); }};
    if constexpr (std::is_same_v<K, ScriptWindowOpened>) {
        return {pid,
                {"hwnd", true, [&k](const Node& v) { return read_u64(v, k.hwnd); }},
                {"className", true, [&k](const Node& v) { return read_string(v, k.class_name); }},
                {"kind", false, [&k](const Node& v) { return read_window_kind(v, k.kind); }}};
    } else if constexpr (std::is_same_v<K, ScriptWindowClosed>) {
        return {pid,
                {"hwnd", true, [&k](const Node& v) { return read_u64(v, k.hwnd); }},
                {"className", false,
                 [&k](const Node& v) { return read_nullable<std::string>(v, k.class_name, read_string); }}};
    } else if constexpr (std::is_same_v<K, ScriptWindowForeground>) {
        return {pid,
                {"hwnd", true, [&k](const Node& v) { return read_u64(v, k.hwnd); }},
                {"className", true, [&k](const Node& v) { return read_string(v, k.class_name); }}};
    } else if constexpr (std::is_same_v<K, ScriptMenuStart> || std::is_same_v<K, ScriptMenuEnd>) {
        return {pid, {"popup", false, [&k](const Node& v) { return read_bool(v, k.popup); }}};
    } else {
        return {pid};
    }
}

// The kind's own fields, in their order, reading into `kind`.
std::vector<Field> event_kind_fields(ScriptEventKind& kind) {
    return std::visit(
        [](auto& k) -> std::vector<Field> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, ScriptFocus>) {
                return {{"x", true, [&k](const Node& v) { return read_i32(v, k.x); }},
                        {"y", true, [&k](const Node& v) { return read_i32(v, k.y); }}};
            } else if constexpr (std::is_same_v<K, ScriptClick>) {
                return {{"x", true, [&k](const Node& v) { return read_i32(v, k.x); }},
                        {"y", true, [&k](const Node& v) { return read_i32(v, k.y); }},
                        {"button", false, [&k](const Node& v) { return read_mouse_button(v, k.button); }}};
            } else {
                return fields_with_pid(k);
            }
        },
        kind);
}

ScriptEventKind event_kind_at(std::size_t index) {
    switch (index) {
        case 0: return ScriptWindowOpened{};
        case 1: return ScriptWindowClosed{};
        case 2: return ScriptWindowForeground{};
        case 3: return ScriptMenuStart{};
        case 4: return ScriptMenuEnd{};
        case 5: return ScriptFocus{};
        case 6: return ScriptClick{};
        case 7: return ScriptTreeChanged{};
        default: return ScriptExit{};
    }
}

Status read_script_event(const Node& node, ScriptEvent& out) {
    if (!node.is_object()) return std::unexpected(invalid_type(node, "a scripted event object"));

    // The type decides which keys the event may hold, wherever it stands among them.
    const Member* type = nullptr;
    for (const Member& member : node.members) {
        if (member.key != "type") continue;
        if (type) return std::unexpected(Failure{"duplicate field `type`", member.key_end});
        type = &member;
        if (auto named = read_variant(member.node(), event_types, "an event type"); !named) {
            return std::unexpected(std::move(named.error()));
        }
    }
    if (!type) return std::unexpected(Failure{"missing field `type`", node.end});

    const auto index =
        static_cast<std::size_t>(std::ranges::find(event_types, type->node().text) - event_types.begin());
    ScriptEvent event{0, event_kind_at(index)};
    std::vector<Field> fields{{"atMs", true, [&](const Node& v) { return read_u64(v, event.at_ms); }},
                              {"type", true, [](const Node&) { return Status{}; }}};
    for (Field& field : event_kind_fields(event.kind)) fields.push_back(std::move(field));

    std::vector<const Member*> members;
    for (const Member& member : node.members) members.push_back(&member);
    if (auto status = read_members(members, fields, UnknownKeys::refuse, node.end); !status) return status;
    out = std::move(event);
    return {};
}

}  // namespace

Status read_script_events(const Node& node, std::vector<ScriptEvent>& out) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of scripted events"));
    std::vector<ScriptEvent> events;
    events.reserve(node.items.size());
    for (const Node& item : node.items) {
        if (auto status = read_script_event(item, events.emplace_back()); !status) return status;
    }
    out = std::move(events);
    return {};
}

}  // namespace helvo::agent::fake::reader
