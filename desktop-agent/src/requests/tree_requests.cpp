#include "requests/tree_requests.h"

#include <fmt/format.h>

#include "requests/agent_state.h"
#include "requests/attach.h"
#include "common/json.h"
#include "core/evidence.h"
#include "drive/resolve.h"
#include "requests/fields.h"
#include "present/screen_view.h"
#include "present/snapshot.h"
#include "present/snapshot_writer.h"
#include "backend/worker.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

namespace {

constexpr uint32_t kDefaultDepth = 8;
constexpr uint32_t kMaxDepth = 40;
constexpr uint64_t kDefaultMaxNodes = 3000;
constexpr uint64_t kMaxNodes = 20000;
constexpr uint64_t kDefaultScreenTimeoutMs = 5000;
constexpr uint64_t kDefaultScreenMaxNodes = 4000;
constexpr uint32_t kScreenDepth = 10;

// Absent, null and "foreground" name the foreground window; any other text (the empty one too) is a reference.
std::expected<TreeScope, AgentError> read_scope(const nlohmann::json& payload) {
    auto scope = opt_string_field(payload, "scope");
    if (!scope) return std::unexpected(scope.error());
    if (!*scope || **scope == "foreground") return TreeScope{ForegroundScope{}};
    return TreeScope{ElementScope{std::move(**scope)}};
}

std::expected<nlohmann::json, AgentError> json_or_internal(nlohmann::json value, std::string_view message) {
    std::string line;
    if (!json::append_compact(line, value)) return std::unexpected(internal_error(message));
    return value;
}

}  // namespace

std::expected<std::string, AgentError> snapshot_text_or_error(const Snapshot& snapshot) {
    // Written straight from the records: a value tree of a few thousand elements would cost more than the read.
    std::string text;
    if (!append_snapshot_json(text, snapshot)) return std::unexpected(internal_error(snapshot_unwritable_message));
    return text;
}

std::expected<nlohmann::json, AgentError> resolution_json_or_error(nlohmann::json value) {
    return json_or_internal(std::move(value), resolution_unwritable_message);
}

std::expected<nlohmann::json, AgentError> screen_json_or_error(nlohmann::json value) {
    return json_or_internal(std::move(value), screen_unwritable_message);
}

std::expected<std::string, AgentError> handle_snapshot(Agent& agent, const nlohmann::json& payload) {
    auto scope = read_scope(payload);
    if (!scope) return std::unexpected(scope.error());
    auto depth = opt_u32_field(payload, "depth");
    if (!depth) return std::unexpected(depth.error());
    if (depth->value_or(kDefaultDepth) > kMaxDepth)
        return std::unexpected(bad_request(fmt::format("depth en çok {} olabilir.", kMaxDepth)));
    auto max_nodes = read_max_nodes(payload);
    if (!max_nodes) return std::unexpected(max_nodes.error());
    const uint64_t nodes = max_nodes->value_or(kDefaultMaxNodes);
    if (nodes < 1 || nodes > kMaxNodes)
        return std::unexpected(bad_request(fmt::format("maxNodes 1 ile {} arasında olmalı.", kMaxNodes)));
    auto batch = opt_bool_field(payload, "batch");
    if (!batch) return std::unexpected(batch.error());
    const bool by_ref = std::holds_alternative<ElementScope>(*scope);
    if (batch->value_or(false) && !by_ref)
        return std::unexpected(bad_request("batch yalnız bir bölge tanıtıcısıyla (scope: ref)."));
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());

    const TreeLimits limits{nodes, depth->value_or(kDefaultDepth), false, batch->value_or(false)};
    auto read = worker_call(*agent.worker, *timeout, tree_read_job(std::move(*scope), limits, (*target)->pid));
    if (!read) return std::unexpected(std::move(read.error()));
    const Snapshot snapshot = build_snapshot(SnapshotOptions{(*target)->profile, true}, *read);
    return snapshot_text_or_error(snapshot);
}

std::expected<nlohmann::json, AgentError> handle_focus_chain(Agent& agent, const nlohmann::json& payload) {
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    auto chain = worker_call(*agent.worker, *timeout, focus_chain_job((*target)->pid));
    if (!chain) return std::unexpected(std::move(chain.error()));
    nlohmann::json items = nlohmann::json::array();
    if (!*chain) return nlohmann::json{{"chain", std::move(items)}, {"inTarget", false}};
    for (const ElementInfo& info : to_element_infos(SnapshotOptions{(*target)->profile, true}, **chain))
        items.push_back(serialize_element_info(info));
    return nlohmann::json{{"chain", std::move(items)}, {"inTarget", true}};
}

std::expected<nlohmann::json, AgentError> handle_resolve(Agent& agent, const nlohmann::json& payload) {
    const auto member = payload.is_object() ? payload.find("evidence") : payload.end();
    if (!payload.is_object() || member == payload.end() || member->is_null())
        return std::unexpected(missing_field_error("evidence"));
    auto evidence = read_evidence(*member);
    if (!evidence) return std::unexpected(bad_request(fmt::format("\"evidence\" okunamadı: {}", evidence.error())));
    auto scope = read_scope(payload);
    if (!scope) return std::unexpected(scope.error());
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());

    const TreeLimits limits = evidence_read_options(*evidence);
    auto read = worker_call(*agent.worker, *timeout, tree_read_job(std::move(*scope), limits, (*target)->pid));
    if (!read) return std::unexpected(std::move(read.error()));
    const Snapshot snapshot = build_snapshot(SnapshotOptions{(*target)->profile, true}, *read);
    return resolution_json_or_error(serialize_resolution(resolve_by_evidence(snapshot.root, *evidence)));
}

std::expected<nlohmann::json, AgentError> handle_where_am_i(Agent& agent, const nlohmann::json& payload) {
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    const ScreenProfile& screen = (*target)->profile.profile.screen;
    auto given_timeout = opt_u64_field(payload, "timeoutMs");
    if (!given_timeout) return std::unexpected(given_timeout.error());
    std::chrono::nanoseconds timeout = std::chrono::milliseconds(screen.timeout_ms.value_or(kDefaultScreenTimeoutMs));
    if (*given_timeout) {
        auto read = read_timeout_ms(payload);
        if (!read) return std::unexpected(read.error());
        timeout = *read;
    }
    auto max_nodes = read_max_nodes(payload);
    if (!max_nodes) return std::unexpected(max_nodes.error());
    if (auto checked = check_screen_max_nodes(*max_nodes, "maxNodes"); !checked)
        return std::unexpected(checked.error());

    const TreeLimits limits{max_nodes->value_or(screen.max_nodes.value_or(kDefaultScreenMaxNodes)), kScreenDepth, true,
                            false};
    auto view = worker_call(*agent.worker, timeout, where_am_i_job((*target)->profile, limits, (*target)->pid));
    if (!view) return std::unexpected(std::move(view.error()));
    return screen_json_or_error(serialize_screen_view(*view));
}

std::expected<nlohmann::json, AgentError> handle_drive_where(Agent& agent, const nlohmann::json& payload) {
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto state = worker_call(*agent.worker, *timeout, drive_where_job((*target)->profile, (*target)->pid));
    if (!state) return std::unexpected(std::move(state.error()));
    return json_or_internal(where_state_to_json(*state), where_unwritable_message);
}

}  // namespace helvo::agent
