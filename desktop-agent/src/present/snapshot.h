#pragma once
// Snapshot building: what a backend read (a TreeRead, or a chain of ElementProps) becomes as the element records
// the agent writes (ElementNode / Snapshot, ElementInfo). Every record gets its reference, role word, state word,
// bounds as fractions of its window, and at most one text about what it shows: the filtered `name` or a
// `nameShape` standing in for it (see disclosure.h for that decision).
//
// An element's records depend on its ancestors only through a NameContext (grid, combo box, patient field,
// readable container, tree item depth), which each builder threads from the outermost element inwards. An
// element's own class and control type are never part of the context its record is built with.
//
// Threading: pure functions over values; any thread may call them. The profile inside SnapshotOptions is borrowed
// for the call and only read (its compiled patterns are safe to match from several threads at once).

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/element.h"
#include "core/profile.h"

namespace helvo::agent {

// part / whole rounded to three decimals (positions and sizes relative to a window).
inline double thousandths(double part, double whole) { return std::round(1000.0 * part / whole) / 1000.0; }

struct SnapshotOptions {
    const CompiledProfile& profile;
    // True for the snapshot request and the drive's reads: list items of combo boxes are shown and the readNames
    // rules of the profile apply. False for the screen view and the observation pump.
    bool read_mode = false;
};

// What an element inherits from its ancestors; all zero for an element without any.
struct NameContext {
    uint32_t tree_item_depth = 0;  // "TreeItem" ancestors
    uint32_t read_mask = 0;        // bit i: an ancestor is the form of readNames rule i (rules with dates only)
    bool in_grid = false;
    bool in_combo_box = false;
    bool in_patient_field = false;
    bool in_readable_container = false;
    friend bool operator==(const NameContext&, const NameContext&) = default;
};

// The context below an element of this control type and class: grid, tree item depth and combo box.
NameContext step_context(NameContext context, std::string_view control_type, std::string_view class_name);
// step_context, then the patient field (the class is in patientFieldClasses) and update_read_mask.
NameContext node_context(const SnapshotOptions& options, NameContext context, const ElementProps& element);
// In read mode, marks the readNames forms (rules with dates) and the containers inside a marked form; outside read
// mode the context comes back unchanged.
NameContext update_read_mask(const SnapshotOptions& options, NameContext context, std::string_view class_name);

// The element's bounds as fractions of the window, each rounded to three decimals (halves away from zero), never
// clamped; none without element bounds or without a window of at least 1 x 1 pixels.
std::optional<Bounds> window_fraction_bounds(const std::optional<PixelRect>& element,
                                             const std::optional<PixelRect>& window);

// The record of one element, built with its parent's context.
ElementInfo build_element_info(const SnapshotOptions& options, const ElementProps& element, const NameContext& parent,
                               const std::optional<PixelRect>& window);

// The whole read as records: ancestors of the read root count first; children of ignoredClasses are left out with
// their subtrees (and not counted); a combo box outside patient fields with list items read below it shows
// "[seçim, N seçenek]". Every node keeps its pixel rectangle beside the written record (ElementNode::screen_rect).
Snapshot build_snapshot(const SnapshotOptions& options, const TreeRead& read);

// The "ListItem" elements among all descendants of the node (ignored classes counted too).
uint64_t count_list_items(const UiNode& node);

// One record per element of a chain ordered from the top-level window inwards; the window rectangle is the first
// element's bounds. No class list removes elements here.
std::vector<ElementInfo> to_element_infos(const SnapshotOptions& options, const std::vector<ElementProps>& items);

// The record of the innermost element of a chain and the steps of every element above it, outermost first; none for
// an empty chain.
std::optional<std::pair<ElementInfo, std::vector<AncestorStep>>> element_and_path(
    const SnapshotOptions& options, const std::vector<ElementProps>& items);

}  // namespace helvo::agent
