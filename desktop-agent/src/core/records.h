#pragma once
// The small records that cross the Backend interface: what the operations take and give besides the element
// records of element.h. Plain values without behaviour of their own beyond their wire texts; safe to move
// between threads.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"

namespace helvo::agent {

// ---- processes and integrity ----

// Process integrity level, wire texts "low", "medium", "high", "system", "unknown".
enum class IntegrityLevel : uint8_t { low, medium, high, system, unknown };

std::string_view integrity_level_name(IntegrityLevel level);
// low 1, medium 2, high 3, system 4, unknown 0.
int integrity_rank(IntegrityLevel level);

struct TargetIntegrity {
    bool token_access_denied = false;                // the token could not be read for lack of access
    IntegrityLevel level = IntegrityLevel::unknown;  // unknown whenever token_access_denied
    friend bool operator==(const TargetIntegrity&, const TargetIntegrity&) = default;
};

// Elevation rule: an unreadable token is elevated; otherwise the target is elevated when it ranks above the agent.
// So an unknown target level never elevates by rank, and an agent of unknown level sees every known level as
// elevated.
bool is_elevated(const TargetIntegrity& target, IntegrityLevel own);

struct ProcessEntry {
    std::string name;  // the executable file name as the platform reports it
    uint32_t pid = 0;
    friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

// ---- tree reads ----

// Where a tree read starts.
struct ForegroundScope {
    friend bool operator==(const ForegroundScope&, const ForegroundScope&) = default;
};
struct TopWindowScope {
    uint64_t index = 0;  // position in the process_windows order
    friend bool operator==(const TopWindowScope&, const TopWindowScope&) = default;
};
struct ElementScope {
    std::string ref;
    friend bool operator==(const ElementScope&, const ElementScope&) = default;
};
using TreeScope = std::variant<ForegroundScope, TopWindowScope, ElementScope>;

struct TreeLimits {
    uint64_t max_nodes = 1;    // 0 is taken as 1
    uint32_t depth = 0;        // levels below the start element
    bool prune_lists = false;  // list-like elements below the start get only their leading headers
    bool batch = false;        // one cached request for the whole subtree (element scope only)
    // The node budget a read really has.
    uint64_t budget() const { return max_nodes == 0 ? 1 : max_nodes; }
    friend bool operator==(const TreeLimits&, const TreeLimits&) = default;
};

// ---- element paths and positions (also read from drive requests) ----

// One ancestor in an element path.
struct EvidenceStep {
    std::string class_name;
    std::optional<std::string> control_type;  // plain windows from element_with_path carry none
    std::optional<bool> has_hwnd;
    friend bool operator==(const EvidenceStep&, const EvidenceStep&) = default;
};

// A screen point in pixels (floating point, as recorded clicks give it).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A click position relative to the element's top-left corner.
struct OffsetPx {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const OffsetPx&, const OffsetPx&) = default;
};

// A description of one element of the target, good enough to find it again on a later screen.
struct Evidence {
    std::string class_name;
    std::string control_type;
    std::optional<std::string> name;
    std::optional<std::string> automation_id;
    std::optional<std::vector<EvidenceStep>> path;  // outermost first, down to the element's parent
    std::optional<uint64_t> sibling_index;
    std::optional<std::string> parent_name;
    std::optional<Point> point;
    std::optional<std::string> ref;
    friend bool operator==(const Evidence&, const Evidence&) = default;
};

struct ElementWithPath {
    ElementProps element;                                        // its ref is the reference that was asked for
    std::vector<EvidenceStep> path;                              // topmost first, down to the element's parent
    std::optional<std::chrono::steady_clock::duration> ref_age;  // none when the ref is not in the table
    bool top_window_visible = false;
    friend bool operator==(const ElementWithPath&, const ElementWithPath&) = default;
};

struct FocusSummary {
    std::string class_name;
    std::string control_type;  // "Custom" when it cannot be read
    friend bool operator==(const FocusSummary&, const FocusSummary&) = default;
};

// ---- actions and input ----

// What act_by_pattern does; each needs one control pattern (pattern_of_action).
struct PatternAction {
    enum class Kind : uint8_t { invoke, set_value, select, expand, collapse };
    Kind kind = Kind::invoke;
    std::string text;  // the value for set_value; empty otherwise

    static PatternAction invoke() { return {Kind::invoke, {}}; }
    static PatternAction set_value(std::string value) { return {Kind::set_value, std::move(value)}; }
    static PatternAction select() { return {Kind::select, {}}; }
    static PatternAction expand() { return {Kind::expand, {}}; }
    static PatternAction collapse() { return {Kind::collapse, {}}; }
    friend bool operator==(const PatternAction&, const PatternAction&) = default;
};

// "Invoke", "Value", "SelectionItem" or "ExpandCollapse": the pattern an action needs, also the way text of its
// refusal.
std::string_view pattern_of_action(PatternAction::Kind kind);

enum class ClickKind : uint8_t { click, double_click, right_click };

// "Click", "DoubleClick", "RightClick": used in messages and failure details.
std::string_view click_kind_name(ClickKind kind);

// One key for send_key: a named key or one character (any Unicode scalar value, also above U+FFFF).
struct KeyStroke {
    enum class Kind : uint8_t {
        enter,
        ctrl_a,
        ctrl_c,
        up,
        down,
        left,
        right,
        home,
        end,
        page_up,
        page_down,
        character
    };
    Kind kind = Kind::enter;
    char32_t character = 0;  // only for Kind::character

    static KeyStroke named(Kind kind) { return {kind, 0}; }
    static KeyStroke of_char(char32_t c) { return {Kind::character, c}; }
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// "Enter", "Ctrl+A", ..., "PageDown", or "Char" for a character.
std::string_view key_stroke_name(const KeyStroke& key);
// The named key of a name ("Enter", "Ctrl+A", ...); none for "Char" and any other text.
std::optional<KeyStroke> named_key_stroke(std::string_view name);

// ---- clipboard ----

// The measures of a copied text.
struct TableShape {
    uint64_t length = 0;   // characters (Unicode scalar values), line breaks included
    uint64_t rows = 0;     // lines after trailing line breaks are cut
    uint64_t columns = 0;  // the most tab-separated cells in one line
    friend bool operator==(const TableShape&, const TableShape&) = default;
};

TableShape table_shape_of_text(std::string_view text);
// {"columns", "length", "rows"}.
nlohmann::json table_shape_to_json(const TableShape& shape);

// The cells of a text's first line: up to the first line feed, trailing carriage returns removed, split at tabs
// into at most 200 cells (the last keeps the rest of the line, tabs included); empty when the line is empty.
std::vector<std::string> header_cells(std::string_view text);

// What read_clipboard_text gives. The text is the clipboard's content: the holder wipes it after use.
struct ClipboardText {
    std::optional<std::string> text;  // only when the owner belongs to the process and there is Unicode text
    uint32_t sequence = 0;
    bool owner_is_target = false;
    friend bool operator==(const ClipboardText&, const ClipboardText&) = default;
};

// What a backend reports about the clipboard for one process, never the content itself. formats, text and
// header may be left empty when the owner is another process; the agent never passes them on in that case.
struct ClipboardReading {
    std::optional<uint32_t> owner_pid;  // none: the clipboard has no owner window
    uint32_t sequence = 0;
    std::vector<std::string> formats;  // in clipboard order
    std::optional<TableShape> text;    // none: no text on the clipboard
    std::vector<std::string> header;   // header_cells of the text
    friend bool operator==(const ClipboardReading&, const ClipboardReading&) = default;
};

// The clipboardShape reply: what may leave the agent about the clipboard.
struct ClipboardShape {
    enum class Owner : uint8_t { none, other, target };
    Owner owner = Owner::none;
    uint32_t sequence = 0;
    std::vector<std::string> formats;
    std::optional<TableShape> text;
    std::optional<std::vector<std::string>> header;
    bool header_looks_like_data = false;
    friend bool operator==(const ClipboardShape&, const ClipboardShape&) = default;
};

std::string_view clipboard_owner_text(ClipboardShape::Owner owner);
nlohmann::json serialize_clipboard_shape(const ClipboardShape& shape);

// The reply made of a backend's reading for the target process. Of another application's clipboard only the
// sequence number leaves the agent. Of the target's: the text shape, the standard format names as they are and
// registered names through the privacy filter, and the first-line cells (filtered) only when none of them looks
// like data; otherwise header_looks_like_data.
ClipboardShape clipboard_shape_reply(const ClipboardReading& reading, uint32_t target_pid);

// ---- window-message probe ----

enum class ProbeMessage : uint8_t { wm_gettext, wm_copy };

// "WM_GETTEXT", "WM_COPY".
std::string_view probe_message_text(ProbeMessage message);
// Reads "WM_GETTEXT"/"WM_COPY", or an object with one of them as its single key and null as its value. The
// error text names the unknown variant or the invalid type.
std::optional<ProbeMessage> read_probe_message(const nlohmann::json& value, std::string* error);

struct MessageProbeResult {
    ProbeMessage message = ProbeMessage::wm_gettext;
    bool responded = false;
    std::optional<uint64_t> length;
    std::optional<uint64_t> rows;
    std::optional<uint64_t> columns;
    std::optional<std::string> reason;  // "no-hwnd", "timeout", "clipboard-busy", ...
    friend bool operator==(const MessageProbeResult&, const MessageProbeResult&) = default;
};

// A responded result with the text's measures (see table_shape_of_text).
MessageProbeResult message_probe_text(ProbeMessage message, std::string_view text);
// A result that did not respond and carries only the reason.
MessageProbeResult message_probe_failure(ProbeMessage message, std::string reason);
nlohmann::json serialize_message_probe_result(const std::vector<MessageProbeResult>& results);

// ---- platform ----

struct PlatformInfo {
    std::vector<std::string> capabilities;
    std::string name;  // "windows" or "fake"
};

// The 30 capability names every backend reports, in their fixed order.
const std::vector<std::string>& capability_list();

}  // namespace helvo::agent
