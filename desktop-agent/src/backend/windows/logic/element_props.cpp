#include "backend/windows/logic/element_props.h"

#include <algorithm>
#include <limits>

#include "core/tree_helpers.h"

namespace helvo::agent::win {

namespace {

constexpr std::int32_t first_control_type_id = 50000;
constexpr std::array<std::string_view, 41> control_type_names{
    "Button", "Calendar", "CheckBox",  "ComboBox",     "Edit",        "Hyperlink", "Image",    "ListItem", "List",
    "Menu",   "MenuBar",  "MenuItem",  "ProgressBar",  "RadioButton", "ScrollBar", "Slider",   "Spinner",  "StatusBar",
    "Tab",    "TabItem",  "Text",      "ToolBar",      "ToolTip",     "Tree",      "TreeItem", "Custom",   "Group",
    "Thumb",  "DataGrid", "DataItem",  "Document",     "SplitButton", "Window",    "Pane",     "Header",   "HeaderItem",
    "Table",  "TitleBar", "Separator", "SemanticZoom", "AppBar",
};

constexpr std::string_view msaa_proxy = "MSAA Proxy";

// A size that does not fit 32 bits (edges at the two ends of the range) is clamped, never wrapped.
std::int32_t pixel_span(std::int32_t from, std::int32_t to) {
    const std::int64_t span = std::int64_t(to) - from;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(span, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

LegacyTreeInfo live_legacy(PropertySource& source) {
    auto description = source.live_provider_description();
    if (!description || description->find(msaa_proxy) == std::string::npos) return {};
    auto role = source.live_legacy_role();
    if (role != legacy_role_outline_item) return {};
    const std::uint32_t state = source.live_legacy_state().value_or(0);
    const std::string value = source.live_legacy_value().value_or("");
    return legacy_tree_info(*description, value, state);
}

LegacyTreeInfo cached_legacy(PropertySource& source) {
    const std::string description = source.cached_provider_description().value_or("");
    if (description.find(msaa_proxy) == std::string::npos) return {};
    if (source.cached_legacy_role() != legacy_role_outline_item) return {};
    const std::string value = source.cached_legacy_value().value_or("");
    const std::uint32_t state = source.cached_legacy_state().value_or(0);
    return legacy_tree_info(description, value, state);
}

}  // namespace

std::optional<std::string_view> control_type_id_name(std::int32_t id) {
    if (id < first_control_type_id || id >= first_control_type_id + std::int32_t(control_type_names.size()))
        return std::nullopt;
    return control_type_names[std::size_t(id - first_control_type_id)];
}

std::string control_type_name(std::optional<std::int32_t> id) {
    if (id) {
        if (auto name = control_type_id_name(*id)) return std::string(*name);
    }
    return "Custom";
}

LegacyTreeInfo legacy_tree_info(std::string_view provider_description, std::string_view value, std::uint32_t state) {
    if (provider_description.find(msaa_proxy) == std::string_view::npos) return {};
    LegacyTreeInfo info;
    info.state = state;
    info.level = parse_small_number(value);
    info.kind = info.level ? LegacyKind::number : LegacyKind::no_number;
    return info;
}

ElementProps read_element_props(PropertySource& source, LegacyRead legacy) {
    ElementProps props;
    if (auto rect = source.bounding_rectangle()) {
        props.bounds =
            PixelRect{rect->left, rect->top, pixel_span(rect->left, rect->right), pixel_span(rect->top, rect->bottom)};
    }
    props.window_handle = source.native_window_handle().value_or(0);
    for (const PatternEntry& pattern : pattern_table) {
        if (source.cached_flag(pattern.availability_property)) props.patterns.emplace_back(pattern.name);
    }
    props.class_name = source.class_name().value_or("");
    props.control_type = control_type_name(source.control_type());
    props.name = source.name().value_or("");
    props.automation_id = source.automation_id().value_or("");
    props.enabled = source.is_enabled().value_or(true);
    props.visible = !source.is_offscreen().value_or(false);
    props.has_hwnd = props.window_handle != 0;

    if (props.control_type == "Edit" || props.control_type == "Document") {
        auto value = source.value_text();
        if (value && !value->empty()) {
            props.value = std::move(*value);
        } else {
            props.value = source.document_text(document_text_limit).value_or("");
        }
    }

    if (props.control_type == "TreeItem" && legacy != LegacyRead::none) {
        const LegacyTreeInfo info = legacy == LegacyRead::live ? live_legacy(source) : cached_legacy(source);
        props.legacy_kind = info.kind;
        props.level = info.level;
        props.legacy_state = info.state;
    }
    return props;
}

}  // namespace helvo::agent::win
