#pragma once
// The single entry from the request loop into request handling: matches the request type (exactly, byte for
// byte), runs the handler and returns the reply payload or the error. `shutdown` never arrives here.
//
// Threading: main thread only, one request at a time.

#include <expected>

#include <nlohmann/json.hpp>

#include "requests/agent_state.h"
#include "core/protocol.h"

namespace helvo::agent {

std::expected<nlohmann::json, AgentError> dispatch_request(Agent& agent, const Request& request);

// A reply payload as the request loop writes it: a JSON value, or (when `text` is not empty) compact JSON text
// written straight from the records, as the snapshot reply is.
struct Reply {
    nlohmann::json value;
    std::string text;
};

// The request loop's entry: dispatch_request, with the replies that are written as text kept as text.
std::expected<Reply, AgentError> dispatch_reply(Agent& agent, const Request& request);

// Every request type the agent knows (shutdown included).
bool is_known_request_type(std::string_view type);

// The hello reply's payload as compact JSON text (empty only when a backend name is not UTF-8).
std::string handle_hello(const Agent& agent);

// Requests answered without waiting for the desktop or a deadline (unknown types included): while these run,
// the loop keeps the reading of its input to itself.
bool answers_at_once(std::string_view type);
std::expected<nlohmann::json, AgentError> handle_targets_list(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_session_probe(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_integrity_level(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_clipboard_shape(Agent& agent, const nlohmann::json& payload);
// The value, or INTERNAL "Pano biçimi yazılamadı." when it cannot be written as a protocol line.
std::expected<nlohmann::json, AgentError> clipboard_shape_json_or_error(nlohmann::json value);
// watchWindows: `ms` (1 to 60000), then the event source, the attachment and the target's liveness, then the
// window watch on this thread for `ms` milliseconds.
std::expected<nlohmann::json, AgentError> handle_watch_windows(Agent& agent, const nlohmann::json& payload);
std::expected<nlohmann::json, AgentError> handle_observe_mark(Agent& agent, const nlohmann::json& payload);
nlohmann::json handle_observe_stop(Agent& agent);

}  // namespace helvo::agent
