#include "observe/observe_options.h"

#include <array>
#include <utility>

#include "common/typed_json.h"
#include "platform/files.h"

namespace helvo::agent {

namespace {

constexpr std::string_view struct_name = "struct ObserveOptions with 8 elements";
constexpr std::string_view skeleton_refused = "data did not match any variant of untagged enum SkeletonOption";
constexpr std::array<std::string_view, 8> option_keys = {"settleMs", "skeleton", "enrichTimeoutMs", "recordPath",
                                                         "windows",  "menus",    "focus",           "clicks"};

constexpr uint32_t default_skeleton_depth = 8;
constexpr uint64_t default_skeleton_max_nodes = 3000;

// null reads as absent; anything else through the typed reader.
template <class T, class Read>
std::expected<void, std::string> read_optional(const nlohmann::json& value, std::optional<T>& out, Read read) {
    if (value.is_null()) return {};
    auto read_value = read(value);
    if (!read_value) return std::unexpected(std::move(read_value.error()));
    out = std::move(*read_value);
    return {};
}

std::expected<void, std::string> read_field(std::size_t index, const nlohmann::json& value, ObserveOptions& options) {
    switch (index) {
        case 0: return read_optional(value, options.settle_ms, typed_json::read_u64);
        case 1: {
            auto skeleton = read_skeleton_option(value);
            if (!skeleton) return std::unexpected(std::move(skeleton.error()));
            options.skeleton = std::move(*skeleton);
            return {};
        }
        case 2: return read_optional(value, options.enrich_timeout_ms, typed_json::read_u64);
        case 3: return read_optional(value, options.record_path, typed_json::read_string);
        case 4: return read_optional(value, options.windows, typed_json::read_bool);
        case 5: return read_optional(value, options.menus, typed_json::read_bool);
        case 6: return read_optional(value, options.focus, typed_json::read_bool);
        default: return read_optional(value, options.clicks, typed_json::read_bool);
    }
}

}  // namespace

std::expected<SkeletonOption, std::string> read_skeleton_option(const nlohmann::json& value) {
    if (value.is_null()) return SkeletonOption{};
    if (value.is_boolean()) return SkeletonOption{value.get<bool>()};
    if (!value.is_object()) return std::unexpected(std::string(skeleton_refused));
    SkeletonLimits limits;
    // Every failure inside the limits is the one untagged-variant refusal; other keys are ignored.
    for (const auto& [key, member] : value.items()) {
        std::expected<void, std::string> read;
        if (key == "depth") {
            read = read_optional(member, limits.depth, typed_json::read_u32);
        } else if (key == "maxNodes") {
            read = read_optional(member, limits.max_nodes, typed_json::read_u64);
        } else if (key == "pruneLists") {
            read = read_optional(member, limits.prune_lists, typed_json::read_bool);
        }
        if (!read) return std::unexpected(std::string(skeleton_refused));
    }
    return SkeletonOption{limits};
}

std::expected<ObserveOptions, std::string> read_observe_options(const nlohmann::json* value) {
    ObserveOptions options;
    if (value == nullptr || value->is_null()) return options;
    if (value->is_object()) {
        // The request line reader keeps the last of repeated members, so a repeat cannot reach this point; the
        // check stands for values built another way.
        std::array<bool, option_keys.size()> seen{};
        for (const auto& [key, member] : value->items()) {
            std::size_t index = option_keys.size();
            for (std::size_t i = 0; i < option_keys.size(); ++i) {
                if (option_keys[i] == key) index = i;
            }
            if (index == option_keys.size()) return std::unexpected(typed_json::unknown_field(key, option_keys));
            if (seen[index]) return std::unexpected(typed_json::duplicate_field(key));
            seen[index] = true;
            if (auto read = read_field(index, member, options); !read) return std::unexpected(std::move(read.error()));
        }
        return options;
    }
    if (value->is_array()) {
        const std::size_t length = value->size();
        if (length > option_keys.size()) {
            return std::unexpected(typed_json::invalid_length(length, "fewer elements in array"));
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (auto read = read_field(i, (*value)[i], options); !read) return std::unexpected(std::move(read.error()));
        }
        if (length < option_keys.size()) return std::unexpected(typed_json::invalid_length(length, struct_name));
        return options;
    }
    return std::unexpected(typed_json::invalid_type(typed_json::found_text(*value), "struct ObserveOptions"));
}

std::expected<ResolvedObserveOptions, AgentError> resolve_observe_options(const ObserveOptions& options) {
    auto bad_request = [](std::string message) {
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, std::move(message)));
    };
    ResolvedObserveOptions resolved;
    const uint64_t settle = options.settle_ms.value_or(300);
    if (settle < settle_ms_min || settle > settle_ms_max) {
        return bad_request("settleMs " + std::to_string(settle_ms_min) + " ile " + std::to_string(settle_ms_max) +
                           " arasında olmalı.");
    }
    const uint64_t enrich = options.enrich_timeout_ms.value_or(2000);
    if (enrich < 1 || enrich > enrich_timeout_ms_max) {
        return bad_request("enrichTimeoutMs 1 ile " + std::to_string(enrich_timeout_ms_max) + " arasında olmalı.");
    }
    resolved.settle = std::chrono::milliseconds(settle);
    resolved.enrich_timeout = std::chrono::milliseconds(enrich);

    TreeLimits defaults{default_skeleton_max_nodes, default_skeleton_depth, false, false};
    if (const bool* on = std::get_if<bool>(&options.skeleton)) {
        if (*on) resolved.skeleton = defaults;
    } else if (const auto* limits = std::get_if<SkeletonLimits>(&options.skeleton)) {
        TreeLimits tree{limits->max_nodes.value_or(default_skeleton_max_nodes),
                        limits->depth.value_or(default_skeleton_depth), limits->prune_lists.value_or(false), false};
        if (tree.depth > skeleton_depth_max || tree.max_nodes < 1 || tree.max_nodes > skeleton_max_nodes_max) {
            return bad_request("İskelet sınırı geçersiz: depth en çok " + std::to_string(skeleton_depth_max) +
                               ", maxNodes 1 ile " + std::to_string(skeleton_max_nodes_max) + " arasında.");
        }
        resolved.skeleton = tree;
    } else {
        resolved.skeleton = defaults;
    }

    // A NUL would cut the path where the system reads it: the file would be made somewhere else than asked.
    if (options.record_path && options.record_path->find('\0') != std::string::npos) {
        return bad_request("recordPath NUL karakteri içeremez.");
    }
    if (options.record_path && !is_absolute_record_path(*options.record_path)) {
        return bad_request("recordPath mutlak bir dosya yolu olmalı.");
    }
    resolved.record_path = options.record_path;
    resolved.filter =
        WatchFilter{options.windows.value_or(true), options.menus.value_or(true),  options.focus.value_or(true),
                    options.clicks.value_or(true),  resolved.skeleton.has_value(), false};
    return resolved;
}

bool is_absolute_posix_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool is_absolute_windows_path(std::string_view path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // "C:\..." or "C:/...": a drive with its root; "C:x" is relative to the drive's current folder.
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2])) return true;
    // "\\server\share\...", "\\?\...", "\\.\...": a share or device prefix carries its own root.
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && !separator(path[2]);
}

bool is_absolute_record_path(std::string_view path) {
    return platform::native_path_style() == platform::PathStyle::windows ? is_absolute_windows_path(path)
                                                                         : is_absolute_posix_path(path);
}

}  // namespace helvo::agent
