#include "present/screen_view.h"

#include <array>

#include <fmt/format.h>

#include "present/snapshot.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 6> form_control_types = {"Edit",     "Spinner",  "Document",
                                                                "ComboBox", "CheckBox", "RadioButton"};

bool has_usable_size(const std::optional<PixelRect>& bounds) {
    return bounds && bounds->width > 0 && bounds->height > 0;
}

int64_t area_of(const PixelRect& rect) { return int64_t{rect.width} * int64_t{rect.height}; }

struct CandidateWindow {
    uint64_t index = 0;
    const TopWindow* window = nullptr;
};

AgentError windows_changed_error() { return AgentError::make(ErrorCode::Backend, windows_changed_message); }

}  // namespace

bool is_class_allowed(const CompiledProfile& profile, std::string_view class_name) {
    return !text_in_list(profile.profile.ignored_classes, class_name) &&
           !text_in_list(profile.profile.screen.ignored_classes, class_name);
}

bool is_box_window(const TopWindow& window, bool area_known, int64_t reference_area, const CompiledProfile& profile) {
    const ScreenProfile& screen = profile.profile.screen;
    if (text_in_list(screen.state_classes, window.class_name)) return false;
    if (text_in_list(screen.interruption_classes, window.class_name)) return true;
    if (window.kind != WindowKind::dialog && window.kind != WindowKind::owned) return false;
    if (has_usable_size(window.bounds) && area_known && reference_area > 0) {
        return 0.25 * static_cast<double>(reference_area) >= static_cast<double>(area_of(*window.bounds));
    }
    return window.kind == WindowKind::dialog;
}

void collect_box_controls(const CompiledProfile& profile, const ElementNode& element, std::vector<std::string>& buttons,
                          bool& form) {
    for (const ElementNode& child : element.children) {
        const ElementInfo& info = child.info;
        if (is_skeleton_skipped(profile, info)) continue;
        if (std::find(form_control_types.begin(), form_control_types.end(), info.control_type) !=
            form_control_types.end()) {
            form = true;
        } else if (info.control_type == "Button" || info.control_type == "SplitButton") {
            buttons.push_back(info.name ? *info.name : skeleton_text(info));
        }
        collect_box_controls(profile, child, buttons, form);
    }
}

WindowView classify_dialog(const ElementNode& root, WindowKind window_kind, const CompiledProfile& profile) {
    WindowView view;
    view.summary = summarize_window(profile, root).summary;
    bool form = false;
    collect_box_controls(profile, root, view.buttons, form);
    view.kind = form ? "form" : view.buttons.size() < 2 ? "bilgi" : "soru";
    view.class_name = root.info.class_name;
    view.key = state_key_hash(
        fmt::format("{}|kesinti|{}|{}", screen_view_version, view.class_name, write_skeleton_json(view.summary)));
    view.window_kind = window_kind;
    return view;
}

std::expected<ScreenView, AgentError> build_screen_view(Backend& backend, uint32_t pid, const CompiledProfile& profile,
                                                        const TreeLimits& limits) {
    auto windows = backend.process_windows(pid);
    if (!windows) return std::unexpected(std::move(windows.error()));
    return screen_view_of_windows(
        *windows, [&](uint64_t index) { return backend.read_tree(pid, TopWindowScope{index}, limits); }, profile);
}

std::expected<ScreenView, AgentError> screen_view_of_windows(const std::vector<TopWindow>& windows,
                                                             const WindowTreeReader& read_window,
                                                             const CompiledProfile& profile) {
    std::vector<CandidateWindow> candidates;
    bool area_known = false;
    int64_t reference_area = 0;
    for (uint64_t i = 0; i < windows.size(); ++i) {
        const TopWindow& window = windows[i];
        if (!window.visible || window.kind == WindowKind::menu || window.kind == WindowKind::tool) continue;
        if (!is_class_allowed(profile, window.class_name)) continue;
        candidates.push_back(CandidateWindow{i, &window});
        if (has_usable_size(window.bounds)) {
            reference_area = area_known ? std::max(reference_area, area_of(*window.bounds)) : area_of(*window.bounds);
            area_known = true;
        }
    }

    ScreenView view;
    const SnapshotOptions options{profile, false};
    for (const CandidateWindow& candidate : candidates) {
        auto read = read_window(candidate.index);
        if (!read) return std::unexpected(std::move(read.error()));
        if (read->root.props.class_name != candidate.window->class_name)
            return std::unexpected(windows_changed_error());
        if (read->truncated) view.truncated = true;
        const Snapshot snapshot = build_snapshot(options, *read);

        if (is_box_window(*candidate.window, area_known, reference_area, profile)) {
            view.interruptions.push_back(classify_dialog(snapshot.root, candidate.window->kind, profile));
            continue;
        }

        // The main window: nothing behind it is read.
        ScreenState state;
        const ElementNode* mdi_child = find_mdi_child(snapshot.root);
        SummaryResult summarized = summarize_window(profile, mdi_child ? *mdi_child : snapshot.root);
        state.window = snapshot.root.info.class_name;
        if (mdi_child) state.mdi_child = mdi_child->info.class_name;
        state.summary = std::move(summarized.summary);
        state.regions = std::move(summarized.regions);
        state.state_key = state_key_hash(fmt::format("{}|{}|{}|{}", screen_view_version, state.window,
                                                     state.mdi_child.value_or(""), write_skeleton_json(state.summary)));
        if (!state.regions.empty()) view.sub_state_key = state_key_hash(write_region_text(state.regions));
        view.state = std::move(state);
        break;
    }
    return view;
}

nlohmann::json serialize_window_view(const WindowView& view) {
    return {
        {"buttons", view.buttons},
        {"className", view.class_name},
        {"key", view.key},
        {"kind", view.kind},
        {"summary", serialize_window_summary(view.summary)},
        {"windowKind", window_kind_text(view.window_kind)},
    };
}

nlohmann::json serialize_screen_view(const ScreenView& view) {
    nlohmann::json interruptions = nlohmann::json::array();
    for (const WindowView& box : view.interruptions) interruptions.push_back(serialize_window_view(box));
    nlohmann::json state = nullptr;
    if (view.state) {
        const ScreenState& s = *view.state;
        state = {{"stateKey", s.state_key}, {"summary", serialize_window_summary(s.summary)}, {"window", s.window}};
        if (s.mdi_child) state["mdiChild"] = *s.mdi_child;
        if (view.sub_state_key) state["subStateKey"] = *view.sub_state_key;
        if (!s.regions.empty()) state["regions"] = serialize_regions(s.regions);
    }
    return {
        {"interruptions", std::move(interruptions)},
        {"state", std::move(state)},
        {"truncated", view.truncated},
        {"version", screen_view_version},
    };
}

}  // namespace helvo::agent
