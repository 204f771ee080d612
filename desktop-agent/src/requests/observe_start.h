#pragma once
// Starting an observation: the steps of observe.start after its options are read and bounded: the event source,
// the optional attach, the target and output checks, the target's process name, the record file with its
// header, the desktop event watch and the pump thread.
//
// Threading: the request loop thread; the pump it starts runs on a thread of its own.

#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "observe/observe_options.h"
#include "core/protocol.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view observation_open_message = "Gözlem zaten açık; önce observe.stop gönderilmeli.";
inline constexpr std::string_view observation_closed_message = "Gözlem açık değil.";
inline constexpr std::string_view no_event_output_message = "Olay akışı için çıkış kurulmamış.";
inline constexpr std::string_view pump_start_failed_message = "Gözlem iş parçacığı başlatılamadı.";
inline constexpr std::chrono::milliseconds observe_target_timeout{5000};

// The header line's object (without a newline).
nlohmann::json record_header(uint32_t pid, const std::string& process, uint64_t settle_ms, uint64_t started_at_ms);

// Runs the start from the target's process name on and stores the session in the agent; `attach_reply` is the
// reply of the attach the request carried, if any. Gives the start reply.
std::expected<nlohmann::json, AgentError> start_observation(Agent& agent, const ResolvedObserveOptions& options,
                                                            const std::optional<nlohmann::json>& attach_reply);

// observe.start as a whole: the running-session check, the options, then start_observation's steps.
std::expected<nlohmann::json, AgentError> handle_observe_start(Agent& agent, const nlohmann::json& payload);

}  // namespace helvo::agent
