#pragma once
// The screen view ("ekran-v2"): which screen of the target is open, without any of its data. The main window with
// its summary and state keys, the tab regions inside it, and the interruption boxes (message boxes, small dialogs)
// that stand in front of it. Windows are read front to back until the first one that is not a box: that one is the
// main window, and nothing behind it is read. State keys are hashes of the screens' structure (summary.h), so a
// caller recognises a screen it has seen before and tells two screens apart.
//
// Threading: build_screen_view runs on the worker thread that owns the backend and keeps nothing between calls;
// the rest are pure functions over values.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "present/summary.h"
#include "core/profile.h"
#include "core/protocol.h"

namespace helvo::agent {

inline constexpr std::string_view screen_view_version = "ekran-v2";
inline constexpr std::string_view windows_changed_message = "Pencere dizilişi okuma sırasında değişti.";

// One interruption box.
struct WindowView {
    std::string key;
    std::string class_name;
    std::vector<std::string> buttons;  // labels in tree order
    WindowSummary summary;             // regions not kept
    std::string_view kind;             // "form", "bilgi" or "soru"
    WindowKind window_kind = WindowKind::window;
    friend bool operator==(const WindowView&, const WindowView&) = default;
};

// The main window.
struct ScreenState {
    std::string state_key;
    std::string window;     // class of the main window's root
    WindowSummary summary;  // of the multiple-document child when there is one, else of the window
    std::vector<Region> regions;
    std::optional<std::string> mdi_child;
    friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

struct ScreenView {
    std::optional<ScreenState> state;          // none when every candidate was a box, or there was none
    std::optional<std::string> sub_state_key;  // exactly when the state has regions
    std::vector<WindowView> interruptions;     // in window order
    bool truncated = false;                    // some window read was cut by the limits
    friend bool operator==(const ScreenView&, const ScreenView&) = default;
};

// False for the profile's ignored classes (its own list and its screen section's).
bool is_class_allowed(const CompiledProfile& profile, std::string_view class_name);

// Whether a dialog or owned window is an interruption box: it covers at most a quarter of the reference area (the
// largest candidate window); without usable sizes only dialogs are. The screen section's stateClasses and
// interruptionClasses override both ways.
bool is_box_window(const TopWindow& window, bool area_known, int64_t reference_area, const CompiledProfile& profile);

// The buttons (labels in tree order) and whether an input control sits anywhere below `element`.
void collect_box_controls(const CompiledProfile& profile, const ElementNode& element, std::vector<std::string>& buttons,
                          bool& form);

// A box's view: "form" with an input control, else "bilgi" below two buttons, else "soru".
WindowView classify_dialog(const ElementNode& root, WindowKind window_kind, const CompiledProfile& profile);

// Lists the target's windows and reads the visible candidates (not menus, tool windows or ignored classes) front to
// back with `limits`, up to and including the main window. Errors of the backend come back unchanged; the root of
// a read whose class is not the listed window's gives BACKEND_ERROR "Pencere dizilişi okuma sırasında değişti.".
// Never a partial view.
std::expected<ScreenView, AgentError> build_screen_view(Backend& backend, uint32_t pid, const CompiledProfile& profile,
                                                        const TreeLimits& limits);

// Reads the tree of one window by its index in the listed windows.
using WindowTreeReader = std::function<std::expected<TreeRead, AgentError>(uint64_t index)>;
// build_screen_view's work after the listing: the candidates of `windows` read through `read`, front to back.
std::expected<ScreenView, AgentError> screen_view_of_windows(const std::vector<TopWindow>& windows,
                                                             const WindowTreeReader& read,
                                                             const CompiledProfile& profile);

// Keys in byte order; "state" null without a main window; "subStateKey" inside "state".
nlohmann::json serialize_window_view(const WindowView& view);
nlohmann::json serialize_screen_view(const ScreenView& view);

}  // namespace helvo::agent
