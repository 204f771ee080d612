#include "requests/fields.h"

#include <chrono>

#include <fmt/format.h>

#include "requests/agent_state.h"
#include "requests/attach.h"
#include "common/time_math.h"

namespace helvo::agent {

namespace {

// The member, or nullptr when it is absent (missing or null) or the payload is not an object.
const nlohmann::json* member(const nlohmann::json& payload, std::string_view name) {
    if (!payload.is_object()) return nullptr;
    const auto it = payload.find(name);
    if (it == payload.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

AgentError wrong_kind_error(std::string_view name) {
    return AgentError::make(ErrorCode::BadRequest, fmt::format("\"{}\" alanının türü geçersiz.", name));
}

AgentError missing_field_error(std::string_view name) {
    return AgentError::make(ErrorCode::BadRequest, fmt::format("\"{}\" alanı gerekli.", name));
}

std::expected<std::optional<std::string>, AgentError> opt_string_field(const nlohmann::json& payload,
                                                                       std::string_view name) {
    const nlohmann::json* m = member(payload, name);
    if (!m) return std::optional<std::string>();
    if (!m->is_string()) return std::unexpected(wrong_kind_error(name));
    return m->get<std::string>();
}

std::expected<std::string, AgentError> required_string_field(const nlohmann::json& payload, std::string_view name) {
    auto value = opt_string_field(payload, name);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(missing_field_error(name));
    return std::move(**value);
}

std::expected<std::optional<uint64_t>, AgentError> opt_u64_field(const nlohmann::json& payload, std::string_view name) {
    const nlohmann::json* m = member(payload, name);
    if (!m) return std::optional<uint64_t>();
    if (m->is_number_unsigned()) return m->get<uint64_t>();
    if (m->is_number_integer() && m->get<int64_t>() >= 0) return static_cast<uint64_t>(m->get<int64_t>());
    return std::unexpected(wrong_kind_error(name));
}

std::expected<std::optional<uint32_t>, AgentError> opt_u32_field(const nlohmann::json& payload, std::string_view name) {
    auto value = opt_u64_field(payload, name);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<uint32_t>();
    if (**value > 0xFFFFFFFFull) return std::unexpected(wrong_kind_error(name));
    return static_cast<uint32_t>(**value);
}

std::expected<std::optional<bool>, AgentError> opt_bool_field(const nlohmann::json& payload, std::string_view name) {
    const nlohmann::json* m = member(payload, name);
    if (!m) return std::optional<bool>();
    if (!m->is_boolean()) return std::unexpected(wrong_kind_error(name));
    return m->get<bool>();
}

std::expected<std::optional<uint64_t>, AgentError> read_max_nodes(const nlohmann::json& payload) {
    return opt_u64_field(payload, "maxNodes");
}

std::expected<std::string, AgentError> ref_field(const Agent& agent, const nlohmann::json& payload) {
    if (auto target = require_target(agent); !target) return std::unexpected(target.error());
    return required_string_field(payload, "ref");
}

std::expected<std::shared_ptr<EventSource>, AgentError> require_event_source(const Agent& agent) {
    if (!agent.events) {
        return std::unexpected(AgentError::make(
            ErrorCode::UnsupportedPlatform, "Masaüstü gözlemi bu işletim sisteminde yok. Yalnız Windows'ta çalışır."));
    }
    return agent.events;
}

uint64_t now_unix_ms() { return time_math::unix_ms(std::chrono::system_clock::now()); }

}  // namespace helvo::agent
