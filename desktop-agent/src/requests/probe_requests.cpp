#include "requests/probe_requests.h"

#include <algorithm>
#include <vector>

#include "requests/agent_state.h"
#include "requests/attach.h"
#include "requests/fields.h"
#include "backend/worker.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

namespace {

// Every malformed list (absent, null, not a list, an element of another shape) gets the same one text.
std::expected<std::vector<ProbeMessage>, AgentError> read_messages(const nlohmann::json& payload) {
    const auto member = payload.is_object() ? payload.find("messages") : payload.end();
    if (!payload.is_object() || member == payload.end() || !member->is_array())
        return std::unexpected(bad_request(probe_messages_list_message));
    std::vector<ProbeMessage> messages;
    messages.reserve(member->size());
    for (const auto& item : *member) {
        auto message = read_probe_message(item, nullptr);
        if (!message) return std::unexpected(bad_request(probe_messages_list_message));
        messages.push_back(*message);
    }
    if (messages.empty()) return std::unexpected(bad_request(probe_messages_empty_message));
    return messages;
}

}  // namespace

std::expected<nlohmann::json, AgentError> handle_probe_patterns(Agent& agent, const nlohmann::json& payload) {
    auto ref = ref_field(agent, payload);
    if (!ref) return std::unexpected(ref.error());
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    const uint32_t pid = agent.target->pid;
    auto patterns = worker_call(*agent.worker, *timeout, probe_patterns_job(std::move(*ref), pid));
    if (!patterns) return std::unexpected(std::move(patterns.error()));
    return nlohmann::json{{"patterns", std::move(*patterns)}};
}

std::expected<nlohmann::json, AgentError> handle_probe_messages(Agent& agent, const nlohmann::json& payload) {
    auto ref = ref_field(agent, payload);
    if (!ref) return std::unexpected(ref.error());
    auto messages = read_messages(payload);
    if (!messages) return std::unexpected(messages.error());
    const bool wants_copy = std::find(messages->begin(), messages->end(), ProbeMessage::wm_copy) != messages->end();
    if (wants_copy) {
        // A copy goes through the clipboard: both the package and whoever started the agent must allow it.
        auto allowed = opt_bool_field(payload, "allowClipboard");
        if (!allowed) return std::unexpected(allowed.error());
        if (*allowed != true || !agent.allow_clipboard)
            return std::unexpected(AgentError::make(ErrorCode::ClipboardNotAllowed, clipboard_not_allowed_message));
    }
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    auto rows =
        worker_call(*agent.worker, *timeout, probe_messages_job(std::move(*ref), std::move(*messages), (*target)->pid));
    if (!rows) return std::unexpected(std::move(rows.error()));
    return nlohmann::json{{"shapes", serialize_message_probe_result(*rows)}};
}

}  // namespace helvo::agent
