#pragma once
// The requests that read what the attached target shows: `snapshot` (an element tree), `focusChain` (the focused
// element and its ancestors), `resolve` (the element a recorded description names, with its score and rivals),
// `whereAmI` (which screen is open, without data) and `drive.where` (how the target's windows stand).
// Each reads and checks its payload first (so a bad payload is reported even without a target), then needs the
// attached target, runs one worker job and builds the records under the target's profile in read mode.
//
// Threading: main thread (the request loop), one request at a time; the reads run on the worker thread.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "core/protocol.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view snapshot_unwritable_message = "Anlık görüntü yazılamadı.";
inline constexpr std::string_view resolution_unwritable_message = "Çözüm yazılamadı.";
inline constexpr std::string_view screen_unwritable_message = "Ekran tanımı yazılamadı.";
inline constexpr std::string_view where_unwritable_message = "Konum yazılamadı.";

// The snapshot reply as compact JSON text ({"nodeCount","root","truncated"}).
std::expected<std::string, AgentError> handle_snapshot(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_focus_chain(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_resolve(Agent& agent, const nlohmann::json& payload);
// whereAmI: the screen view of the attached target. The attachment is checked first; then timeoutMs (else the
// profile's screen.timeoutMs, else 5 s) and maxNodes (200..=20000, else the profile's screen.maxNodes, else 4000).
std::expected<nlohmann::json, AgentError> handle_where_am_i(Agent& agent, const nlohmann::json& payload);
// drive.where: the window-level state of the attached target. Not a drive job: the busy and stop flags are not
// consulted.
std::expected<nlohmann::json, AgentError> handle_drive_where(Agent& agent, const nlohmann::json& payload);

// The snapshot as compact JSON text, or INTERNAL "Anlık görüntü yazılamadı." when a text in it is not UTF-8.
std::expected<std::string, AgentError> snapshot_text_or_error(const Snapshot& snapshot);
// The value, or INTERNAL with the writer's text when it cannot be written as a protocol line.
std::expected<nlohmann::json, AgentError> resolution_json_or_error(nlohmann::json value);
std::expected<nlohmann::json, AgentError> screen_json_or_error(nlohmann::json value);

}  // namespace helvo::agent
