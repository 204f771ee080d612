#pragma once
// The options of observe.start: reading them from the request (object or positional array, null meaning the
// default) and bounding them into what a session runs with.
//
// Threading: pure functions; any thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/desktop_event.h"
#include "core/records.h"
#include "core/protocol.h"

namespace helvo::agent {

// Skeleton limits given as an object; absent keys take their defaults when resolved.
struct SkeletonLimits {
    std::optional<uint32_t> depth;
    std::optional<uint64_t> max_nodes;
    std::optional<bool> prune_lists;
    friend bool operator==(const SkeletonLimits&, const SkeletonLimits&) = default;
};

// null (default limits), a flag (true: default limits, false: off) or limits.
using SkeletonOption = std::variant<std::monostate, bool, SkeletonLimits>;

struct ObserveOptions {
    std::optional<uint64_t> settle_ms;
    SkeletonOption skeleton;
    std::optional<uint64_t> enrich_timeout_ms;
    std::optional<std::string> record_path;
    std::optional<bool> windows;
    std::optional<bool> menus;
    std::optional<bool> focus;
    std::optional<bool> clicks;
    friend bool operator==(const ObserveOptions&, const ObserveOptions&) = default;
};

// What a session runs with.
struct ResolvedObserveOptions {
    std::chrono::milliseconds settle{300};
    std::chrono::milliseconds enrich_timeout{2000};
    std::optional<TreeLimits> skeleton;  // none: skeletons off
    std::optional<std::string> record_path;
    WatchFilter filter;
    friend bool operator==(const ResolvedObserveOptions&, const ResolvedObserveOptions&) = default;
};

inline constexpr uint64_t settle_ms_min = 50;
inline constexpr uint64_t settle_ms_max = 5000;
inline constexpr uint64_t enrich_timeout_ms_max = 10000;
inline constexpr uint32_t skeleton_depth_max = 40;
inline constexpr uint64_t skeleton_max_nodes_max = 20000;

// The payload's "options" value (null or absent: every default). The error is the reader's text, with the
// position-free wording of the JSON readers ("unknown field `x`, expected one of ...").
std::expected<ObserveOptions, std::string> read_observe_options(const nlohmann::json* value);
// The "skeleton" value alone; the untagged-variant text on anything else.
std::expected<SkeletonOption, std::string> read_skeleton_option(const nlohmann::json& value);

// Bounds in order: settleMs, enrichTimeoutMs, skeleton limits, recordPath; BAD_REQUEST with the plain message.
std::expected<ResolvedObserveOptions, AgentError> resolve_observe_options(const ObserveOptions& options);

// Absolute by the rule of the platform the agent was built for.
bool is_absolute_record_path(std::string_view path);
// The two rules on their own: Linux (a leading "/") and Windows (a drive letter with a root, or a share or device
// prefix).
bool is_absolute_posix_path(std::string_view path);
bool is_absolute_windows_path(std::string_view path);

}  // namespace helvo::agent
