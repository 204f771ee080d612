#pragma once
// The attached target: the one application most requests act on, chosen by target.attach. The agent keeps only
// its process id and the compiled profile it was attached with; name, integrity level and window classes are
// reported once in the attach reply and not kept.
//
// Threading: main thread only (the Agent record and the request loop); the attach work itself runs as a worker job.

#include <cstdint>
#include <expected>

#include <nlohmann/json.hpp>

#include "core/profile.h"
#include "core/protocol.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

struct Agent;

inline constexpr std::string_view not_attached_message = "Önce bir hedef uygulama seçilmeli (target.attach).";

struct AttachedTarget {
    CompiledProfile profile;  // the attach request's profile, or the empty one
    uint32_t pid = 0;
};

// The attached target, or NOT_ATTACHED.
std::expected<const AttachedTarget*, AgentError> require_target(const Agent& agent);

// target.attach: reads pid, appProfile and timeoutMs in that order (so a missing pid is reported before a bad
// profile), runs the attach job, and on success makes the process the attached target. A failure leaves the
// previous target in place, though the backend's element references may already be forgotten.
std::expected<nlohmann::json, AgentError> handle_target_attach(Agent& agent, const nlohmann::json& payload);

// {"elevated", "integrityLevel", "name", "pid", "windowClasses"} of a successful attach.
nlohmann::json attach_reply(uint32_t pid, const AttachInfo& info);

}  // namespace helvo::agent
