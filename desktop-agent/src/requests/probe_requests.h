#pragma once
// The element probe requests: what an element of the attached target supports, asked before it is driven.
// `probePatterns` lists its control patterns; `probeMessages` tries the text messages of its window and answers
// only the measures of what came back (length, rows, columns), never the text. A WM_COPY probe goes through the
// clipboard, so it needs both the agent's --allow-clipboard and the request's own allowClipboard.
//
// Threading: main thread (the request loop); the probes run on the worker thread.

#include <expected>

#include <nlohmann/json.hpp>

#include "core/protocol.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view probe_messages_list_message =
    "\"messages\" alanı \"WM_GETTEXT\" ve/veya \"WM_COPY\" içeren bir liste olmalı.";
inline constexpr std::string_view probe_messages_empty_message = "\"messages\" boş olamaz.";

// {"patterns": [...]} in the backend's order.
std::expected<nlohmann::json, AgentError> handle_probe_patterns(Agent& agent, const nlohmann::json& payload);
// {"shapes": [...]}, one row per requested message in request order, repeats kept.
std::expected<nlohmann::json, AgentError> handle_probe_messages(Agent& agent, const nlohmann::json& payload);

}  // namespace helvo::agent
