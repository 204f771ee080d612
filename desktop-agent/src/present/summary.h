#pragma once
// Window summaries: a privacy-safe outline of what a window shows — the structure of its controls (the skeleton),
// its buttons and similar controls with their safe labels, and the column headers of its grids and lists — and the
// state keys hashed from it. No data goes in: the walk never enters lists, grids, trees or editable fields, stops
// four levels below the root, and every label has already passed the snapshot's disclosure rules. So two reads of
// one screen with different field values give the same summary, and a different screen gives another one.
//
// Tab containers (and the profile's sub-state classes) are split out as regions with their own summaries, so that
// the active tab can be told apart from the screen itself.
//
// The canonical text (write_skeleton_json) is hashed into keys that callers store and compare with keys recorded
// earlier: its bytes must never change.
//
// Threading: pure functions over values; any thread.

#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "core/profile.h"

namespace helvo::agent {

struct SummaryControl {
    std::string control_type;
    std::string class_name;
    std::string name;  // skeleton_text of the element
    friend auto operator<=>(const SummaryControl&, const SummaryControl&) = default;
    friend bool operator==(const SummaryControl&, const SummaryControl&) = default;
};

// Each list is in ascending byte order without repeats.
struct WindowSummary {
    std::vector<std::string> skeleton;
    std::vector<SummaryControl> controls;
    std::vector<std::string> columns;
    friend bool operator==(const WindowSummary&, const WindowSummary&) = default;
};

struct Region {
    std::string at;                 // the summary path of the tab container
    std::vector<std::string> tabs;  // labels of its visible children, in child order
    WindowSummary summary;          // of the container's content
    friend bool operator==(const Region&, const Region&) = default;
};

struct SummaryResult {
    WindowSummary summary;
    std::vector<Region> regions;
};

// Title bars, scroll bars, thumbs, rows and windows, the "MDIClient" and the profile's ignored classes (its own and
// its screen section's) are left out of summaries with everything below them.
bool is_skeleton_skipped(const CompiledProfile& profile, const ElementInfo& element);

// The label of an element in summaries: its name when no mask token stands anywhere in it, "~" for a masked or
// shaped name, "" for an element without either.
std::string skeleton_text(const ElementInfo& element);
inline std::string skeleton_text(const ElementNode& element) { return skeleton_text(element.info); }

SummaryResult summarize_window(const CompiledProfile& profile, const ElementNode& root);

// The first visible "Window" child of the first "MDIClient" within three levels below the root (not descending into
// other windows), or none.
const ElementNode* find_mdi_child(const ElementNode& root);

// The canonical text: {"skeleton":[...],"controls":[{"controlType","className","name"}...],"columns":[...]} in this
// member order, no white space, minimal escaping, raw UTF-8.
std::string write_skeleton_json(const WindowSummary& summary);
// The regions as one canonical array: [{"at":...,"tabs":[...],"summary":<write_skeleton_json>}...].
std::string write_region_text(const std::vector<Region>& regions);

// FNV-1a 64 of the bytes, as 16 lower-case hexadecimal digits.
std::string state_key_hash(std::string_view text);

// The JSON values of the replies, keys in byte order.
nlohmann::json serialize_window_summary(const WindowSummary& summary);
nlohmann::json serialize_regions(const std::vector<Region>& regions);

}  // namespace helvo::agent
