#pragma once
// The requests that read what the attached target shows: `snapshot` (an element tree), `focusChain` (the focused
// element and its ancestors) and `resolve` (the element a recorded description names, with its score and rivals).
// Each reads and checks its payload first (so a bad payload is reported even without a target), then needs the
// attached target, runs one worker job and builds the records under the target's profile in read mode.
//
// Threading: main thread (the request loop), one request at a time; the reads run on the worker thread.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/element.h"
#include "protocol.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view snapshot_unwritable_message = "Anlık görüntü yazılamadı.";
inline constexpr std::string_view resolution_unwritable_message = "Çözüm yazılamadı.";
inline constexpr std::string_view screen_unwritable_message = "Ekran tanımı yazılamadı.";

// The snapshot reply as compact JSON text ({"nodeCount","root","truncated"}).
std::expected<std::string, AgentError> handle_snapshot(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_focus_chain(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_resolve(Agent& agent, const nlohmann::json& payload);

// The snapshot as compact JSON text, or INTERNAL "Anlık görüntü yazılamadı." when a text in it is not UTF-8.
std::expected<std::string, AgentError> snapshot_text_or_error(const Snapshot& snapshot);
// The value, or INTERNAL with the writer's text when it cannot be written as a protocol line.
std::expected<nlohmann::json, AgentError> resolution_json_or_error(nlohmann::json value);
std::expected<nlohmann::json, AgentError> screen_json_or_error(nlohmann::json value);

}  // namespace helvo::agent
