#pragma once
// Readers of request payload members shared by the handlers. A payload that is not an object has no members; a
// member that is missing or JSON null is absent. Failures are BAD_REQUEST with "\"name\" alanının türü geçersiz."
// (wrong kind) or "\"name\" alanı gerekli." (missing).

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/protocol.h"

namespace helvo::agent {

struct Agent;

AgentError wrong_kind_error(std::string_view name);
AgentError missing_field_error(std::string_view name);

std::expected<std::optional<std::string>, AgentError> opt_string_field(const nlohmann::json& payload,
                                                                       std::string_view name);
std::expected<std::string, AgentError> required_string_field(const nlohmann::json& payload, std::string_view name);
// Integers only: 1.0 and 1e4 are the wrong kind.
std::expected<std::optional<uint32_t>, AgentError> opt_u32_field(const nlohmann::json& payload, std::string_view name);
std::expected<std::optional<uint64_t>, AgentError> opt_u64_field(const nlohmann::json& payload, std::string_view name);
std::expected<std::optional<bool>, AgentError> opt_bool_field(const nlohmann::json& payload, std::string_view name);
std::expected<std::optional<uint64_t>, AgentError> read_max_nodes(const nlohmann::json& payload);

// The element reference "ref" of a request on the attached target: NOT_ATTACHED comes first, then the member is
// required text.
std::expected<std::string, AgentError> ref_field(const Agent& agent, const nlohmann::json& payload);

// The agent's event source, or UNSUPPORTED_PLATFORM.
std::expected<std::shared_ptr<EventSource>, AgentError> require_event_source(const Agent& agent);

// Wall-clock milliseconds since 1970, rounded down; 0 before 1970.
uint64_t now_unix_ms();

}  // namespace helvo::agent
