#include "present/summary.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>

#include <fmt/format.h>

#include "common/json.h"
#include "common/text_fold.h"
#include "core/filter.h"
#include "present/name_lists.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 7> skipped_types = {"TitleBar", "ScrollBar", "Thumb", "TreeItem",
                                                           "ListItem", "DataItem",  "Window"};
constexpr std::array<std::string_view, 7> control_types = {"Button",   "SplitButton", "CheckBox", "RadioButton",
                                                           "MenuItem", "TabItem",     "Hyperlink"};
constexpr std::array<std::string_view, 8> data_container_types = {"Tree", "List",     "DataGrid", "Table",
                                                                  "Edit", "Document", "ComboBox", "Spinner"};
constexpr std::array<std::string_view, 2> tab_class_fragments = {"PageControl", "TabControl"};
constexpr std::array<std::string_view, 7> value_class_fragments = {"edit", "rich", "combo", "label",
                                                                   "grid", "spin", "memo"};

// Deeper levels are not summarised: a summary covers at most four levels below its root.
constexpr uint32_t max_walk_depth = 3;

struct Collector {
    std::set<std::string> paths;
    std::set<SummaryControl> controls;
    std::set<std::string> columns;

    WindowSummary finish() && {
        WindowSummary summary;
        summary.skeleton.assign(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
        summary.controls.assign(controls.begin(), controls.end());
        summary.columns.assign(std::make_move_iterator(columns.begin()), std::make_move_iterator(columns.end()));
        return summary;
    }
};

struct TabEntry {
    std::string path;
    const ElementNode* container = nullptr;
    uint32_t depth = 0;
};

bool is_tab_container(const CompiledProfile& profile, const ElementInfo& element) {
    if (element.control_type == "Tab") return true;
    for (std::string_view fragment : tab_class_fragments) {
        if (element.class_name.find(fragment) != std::string::npos) return true;
    }
    return text_in_list(profile.profile.screen.sub_state_classes, element.class_name);
}

bool is_data_container(const ElementInfo& element) {
    return one_of(data_container_types, element.control_type) ||
           contains_any_folded(element.class_name, std::span<const std::string_view>(value_class_fragments));
}

// Header texts directly below a data container, or below its "Header" children; rows are never looked at.
void scan_columns(const ElementNode& container, Collector& collector) {
    const auto take = [&](const ElementNode& item) {
        if (item.info.control_type == "HeaderItem" && item.info.name) collector.columns.insert(*item.info.name);
    };
    for (const ElementNode& child : container.children) {
        if (child.info.control_type == "Header") {
            for (const ElementNode& item : child.children) take(item);
        } else {
            take(child);
        }
    }
}

void walk_summary(const CompiledProfile& profile, const ElementNode& node, const std::string& parent_path,
                  uint32_t depth, Collector& collector, std::vector<TabEntry>* tabs) {
    if (depth > max_walk_depth) return;
    for (const ElementNode& child : node.children) {
        const ElementInfo& info = child.info;
        if (is_skeleton_skipped(profile, info)) continue;
        std::string path = parent_path.empty()
                               ? fmt::format("{}:{}", info.control_type, info.class_name)
                               : fmt::format("{} > {}:{}", parent_path, info.control_type, info.class_name);
        collector.paths.insert(path);
        if (one_of(control_types, info.control_type)) {
            collector.controls.insert(SummaryControl{info.control_type, info.class_name, skeleton_text(info)});
        }
        if (tabs && is_tab_container(profile, info)) {
            tabs->push_back(TabEntry{std::move(path), &child, depth + 1});
            continue;
        }
        if (is_data_container(info)) {
            scan_columns(child, collector);
            continue;
        }
        walk_summary(profile, child, path, depth + 1, collector, tabs);
    }
}

// The label a tab shows: its name, else its name shape; none when it has neither or it is empty.
std::optional<std::string_view> tab_label(const ElementInfo& info) {
    if (info.name) return info.name->empty() ? std::nullopt : std::optional<std::string_view>(*info.name);
    if (info.name_shape && !info.name_shape->empty()) return std::string_view(*info.name_shape);
    return std::nullopt;
}

const ElementNode* find_mdi_child_at(const ElementNode& node, uint32_t depth) {
    if (node.info.class_name == "MDIClient") {
        for (const ElementNode& child : node.children) {
            if (child.info.control_type == "Window" && child.info.state() != "hidden") return &child;
        }
        return nullptr;
    }
    if (depth == 3) return nullptr;
    for (const ElementNode& child : node.children) {
        if (child.info.control_type == "Window") continue;
        if (const ElementNode* found = find_mdi_child_at(child, depth + 1)) return found;
    }
    return nullptr;
}

void append_skeleton_text(std::string& out, std::string_view text) { json::append_string_literal(out, text, true); }

void append_text_array(std::string& out, const std::vector<std::string>& texts) {
    out.push_back('[');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_skeleton_text(out, texts[i]);
    }
    out.push_back(']');
}

void append_skeleton_json(std::string& out, const WindowSummary& summary) {
    out += "{\"skeleton\":";
    append_text_array(out, summary.skeleton);
    out += ",\"controls\":[";
    for (std::size_t i = 0; i < summary.controls.size(); ++i) {
        const SummaryControl& control = summary.controls[i];
        if (i != 0) out.push_back(',');
        out += "{\"controlType\":";
        append_skeleton_text(out, control.control_type);
        out += ",\"className\":";
        append_skeleton_text(out, control.class_name);
        out += ",\"name\":";
        append_skeleton_text(out, control.name);
        out.push_back('}');
    }
    out += "],\"columns\":";
    append_text_array(out, summary.columns);
    out.push_back('}');
}

}  // namespace

bool is_skeleton_skipped(const CompiledProfile& profile, const ElementInfo& element) {
    return one_of(skipped_types, element.control_type) || element.class_name == "MDIClient" ||
           text_in_list(profile.profile.ignored_classes, element.class_name) ||
           text_in_list(profile.profile.screen.ignored_classes, element.class_name);
}

std::string skeleton_text(const ElementInfo& element) {
    if (element.name) {
        // A name the filter masked stays out of the summary; so does one the token search cannot clear.
        auto token = mask_token_regex().find(*element.name);
        if (!token || *token) return "~";
        return *element.name;
    }
    return element.name_shape ? "~" : "";
}

SummaryResult summarize_window(const CompiledProfile& profile, const ElementNode& root) {
    Collector collector;
    std::vector<TabEntry> tabs;
    walk_summary(profile, root, "", 0, collector, &tabs);

    SummaryResult result;
    for (TabEntry& entry : tabs) {
        Region region;
        for (const ElementNode& child : entry.container->children) {
            if (is_skeleton_skipped(profile, child.info) || child.info.state() == "hidden") continue;
            if (auto label = tab_label(child.info)) region.tabs.emplace_back(*label);
        }
        Collector inner;
        walk_summary(profile, *entry.container, "", entry.depth, inner, nullptr);
        region.summary = std::move(inner).finish();
        region.at = std::move(entry.path);
        result.regions.push_back(std::move(region));
    }
    result.summary = std::move(collector).finish();
    return result;
}

const ElementNode* find_mdi_child(const ElementNode& root) { return find_mdi_child_at(root, 0); }

std::string write_skeleton_json(const WindowSummary& summary) {
    std::string out;
    append_skeleton_json(out, summary);
    return out;
}

std::string write_region_text(const std::vector<Region>& regions) {
    std::string out = "[";
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (i != 0) out.push_back(',');
        out += "{\"at\":";
        append_skeleton_text(out, regions[i].at);
        out += ",\"tabs\":";
        append_text_array(out, regions[i].tabs);
        // The summary goes in as the object itself, not as a quoted text.
        out += ",\"summary\":";
        append_skeleton_json(out, regions[i].summary);
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}

std::string state_key_hash(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:016x}", hash);
}

nlohmann::json serialize_window_summary(const WindowSummary& summary) {
    nlohmann::json controls = nlohmann::json::array();
    for (const SummaryControl& control : summary.controls) {
        controls.push_back(
            {{"className", control.class_name}, {"controlType", control.control_type}, {"name", control.name}});
    }
    return {{"columns", summary.columns}, {"controls", std::move(controls)}, {"skeleton", summary.skeleton}};
}

nlohmann::json serialize_regions(const std::vector<Region>& regions) {
    nlohmann::json out = nlohmann::json::array();
    for (const Region& region : regions) {
        out.push_back(
            {{"at", region.at}, {"summary", serialize_window_summary(region.summary)}, {"tabs", region.tabs}});
    }
    return out;
}

}  // namespace helvo::agent
