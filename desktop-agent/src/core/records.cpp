#include "core/records.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "common/utf8.h"
#include "core/filter.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 5> kIntegrityNames = {"low", "medium", "high", "system", "unknown"};

constexpr std::array<std::string_view, 11> kNamedKeys = {"Enter", "Ctrl+A", "Ctrl+C", "Up",     "Down",    "Left",
                                                         "Right", "Home",   "End",    "PageUp", "PageDown"};

constexpr size_t kMaxHeaderCells = 200;

}  // namespace

std::string_view integrity_level_name(IntegrityLevel level) {
    auto index = static_cast<size_t>(level);
    return index < kIntegrityNames.size() ? kIntegrityNames[index] : "unknown";
}

int integrity_rank(IntegrityLevel level) {
    switch (level) {
        case IntegrityLevel::low: return 1;
        case IntegrityLevel::medium: return 2;
        case IntegrityLevel::high: return 3;
        case IntegrityLevel::system: return 4;
        case IntegrityLevel::unknown: return 0;
    }
    return 0;
}

bool is_elevated(const TargetIntegrity& target, IntegrityLevel own) {
    if (target.token_access_denied) return true;
    return integrity_rank(target.level) > integrity_rank(own);
}

std::string_view pattern_of_action(PatternAction::Kind kind) {
    switch (kind) {
        case PatternAction::Kind::invoke: return "Invoke";
        case PatternAction::Kind::set_value: return "Value";
        case PatternAction::Kind::select: return "SelectionItem";
        case PatternAction::Kind::expand:
        case PatternAction::Kind::collapse: return "ExpandCollapse";
    }
    return "Invoke";
}

std::string_view click_kind_name(ClickKind kind) {
    switch (kind) {
        case ClickKind::click: return "Click";
        case ClickKind::double_click: return "DoubleClick";
        case ClickKind::right_click: return "RightClick";
    }
    return "Click";
}

std::string_view key_stroke_name(const KeyStroke& key) {
    if (key.kind == KeyStroke::Kind::character) return "Char";
    auto index = static_cast<size_t>(key.kind);
    return index < kNamedKeys.size() ? kNamedKeys[index] : "Char";
}

std::optional<KeyStroke> named_key_stroke(std::string_view name) {
    for (size_t i = 0; i < kNamedKeys.size(); ++i)
        if (kNamedKeys[i] == name) return KeyStroke::named(static_cast<KeyStroke::Kind>(i));
    return std::nullopt;
}

TableShape table_shape_of_text(std::string_view text) {
    TableShape shape;
    shape.length = utf8::count_code_points(text);
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    if (end == 0) return shape;
    std::string_view body = text.substr(0, end);
    uint64_t rows = 1;
    uint64_t cells = 1;
    uint64_t columns = 1;
    for (char c : body) {
        if (c == '\n') {
            ++rows;
            columns = std::max(columns, cells);
            cells = 1;
        } else if (c == '\t') {
            ++cells;
        }
    }
    shape.rows = rows;
    shape.columns = std::max(columns, cells);
    return shape;
}

nlohmann::json table_shape_to_json(const TableShape& shape) {
    return nlohmann::json{{"length", shape.length}, {"rows", shape.rows}, {"columns", shape.columns}};
}

std::vector<std::string> header_cells(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> cells;
    if (line.empty()) return cells;
    while (cells.size() + 1 < kMaxHeaderCells) {
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        cells.emplace_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    cells.emplace_back(line);
    return cells;
}

std::string_view clipboard_owner_text(ClipboardShape::Owner owner) {
    switch (owner) {
        case ClipboardShape::Owner::none: return "none";
        case ClipboardShape::Owner::other: return "other";
        case ClipboardShape::Owner::target: return "target";
    }
    return "none";
}

nlohmann::json serialize_clipboard_shape(const ClipboardShape& shape) {
    nlohmann::json out = nlohmann::json::object();
    out["formats"] = shape.formats;
    if (shape.header) out["header"] = *shape.header;
    out["headerLooksLikeData"] = shape.header_looks_like_data;
    out["owner"] = clipboard_owner_text(shape.owner);
    out["sequence"] = shape.sequence;
    if (shape.text) out["text"] = table_shape_to_json(*shape.text);
    return out;
}

ClipboardShape clipboard_shape_reply(const ClipboardReading& reading, uint32_t target_pid) {
    // The predefined clipboard formats (ids 1 to 17); names of registered formats come from applications.
    static constexpr std::array<std::string_view, 17> kStandardFormats = {
        "CF_TEXT",        "CF_BITMAP",      "CF_METAFILEPICT", "CF_SYLK",    "CF_DIF",  "CF_TIFF",
        "CF_OEMTEXT",     "CF_DIB",         "CF_PALETTE",      "CF_PENDATA", "CF_RIFF", "CF_WAVE",
        "CF_UNICODETEXT", "CF_ENHMETAFILE", "CF_HDROP",        "CF_LOCALE",  "CF_DIBV5"};

    ClipboardShape shape;
    shape.sequence = reading.sequence;
    if (!reading.owner_pid) return shape;
    if (*reading.owner_pid != target_pid) {
        shape.owner = ClipboardShape::Owner::other;
        return shape;
    }
    shape.owner = ClipboardShape::Owner::target;
    shape.text = reading.text;
    for (const auto& format : reading.formats) {
        bool standard = std::find(kStandardFormats.begin(), kStandardFormats.end(), format) != kStandardFormats.end();
        shape.formats.push_back(standard ? format : mask_text(format, true));
    }
    if (reading.header.empty()) return shape;
    bool looks_like_data = std::any_of(reading.header.begin(), reading.header.end(),
                                       [](const std::string& cell) { return mask_changes_text(cell); });
    if (looks_like_data) {
        shape.header_looks_like_data = true;
        return shape;
    }
    std::vector<std::string> cells;
    cells.reserve(reading.header.size());
    for (const auto& cell : reading.header) cells.push_back(mask_text(cell, true));
    shape.header = std::move(cells);
    return shape;
}

std::string_view probe_message_text(ProbeMessage message) {
    return message == ProbeMessage::wm_copy ? "WM_COPY" : "WM_GETTEXT";
}

namespace {

std::optional<ProbeMessage> probe_message_of_text(std::string_view text, std::string* error) {
    if (text == "WM_GETTEXT") return ProbeMessage::wm_gettext;
    if (text == "WM_COPY") return ProbeMessage::wm_copy;
    if (error) *error = fmt::format("unknown variant `{}`, expected `WM_GETTEXT` or `WM_COPY`", text);
    return std::nullopt;
}

std::string json_kind_for_message(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.dump());
        case nlohmann::json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
        case nlohmann::json::value_t::string: return fmt::format("string \"{}\"", value.get<std::string>());
        case nlohmann::json::value_t::array: return "sequence";
        default: return "map";
    }
}

}  // namespace

std::optional<ProbeMessage> read_probe_message(const nlohmann::json& value, std::string* error) {
    if (value.is_string()) return probe_message_of_text(value.get_ref<const std::string&>(), error);
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        return probe_message_of_text(value.begin().key(), error);
    if (error) *error = fmt::format("invalid type: {}, expected enum ProbeMessage", json_kind_for_message(value));
    return std::nullopt;
}

MessageProbeResult message_probe_text(ProbeMessage message, std::string_view text) {
    TableShape shape = table_shape_of_text(text);
    MessageProbeResult result;
    result.message = message;
    result.responded = true;
    result.length = shape.length;
    result.rows = shape.rows;
    result.columns = shape.columns;
    return result;
}

MessageProbeResult message_probe_failure(ProbeMessage message, std::string reason) {
    MessageProbeResult result;
    result.message = message;
    result.responded = false;
    result.reason = std::move(reason);
    return result;
}

nlohmann::json serialize_message_probe_result(const std::vector<MessageProbeResult>& results) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : results) {
        nlohmann::json item = nlohmann::json::object();
        if (r.columns) item["columns"] = *r.columns;
        if (r.length) item["length"] = *r.length;
        item["message"] = probe_message_text(r.message);
        if (r.reason) item["reason"] = *r.reason;
        item["responded"] = r.responded;
        if (r.rows) item["rows"] = *r.rows;
        out.push_back(std::move(item));
    }
    return out;
}

const std::vector<std::string>& capability_list() {
    static const std::vector<std::string> list = {
        // request types of observation and probing
        "targets.list", "target.attach", "session.probe", "snapshot", "focusChain", "probePatterns", "probeMessages",
        "integrityLevel", "watchWindows", "clipboardShape", "observe.start", "observe.stop", "observe.mark", "whereAmI",
        "resolve",
        // drive request types
        "drive.step", "drive.goHome", "drive.readChannel", "drive.stop", "drive.resume", "drive.status",
        // drive features
        "drive.where", "drive.ref", "drive.path", "drive.mode", "drive.arrive", "snapshot.batch", "drive.doubleClick",
        "drive.contextMenu", "drive.click.offset"};
    return list;
}

}  // namespace helvo::agent
