#include "requests/attach.h"

#include <utility>

#include "requests/agent_state.h"
#include "requests/fields.h"
#include "backend/worker.h"

namespace helvo::agent {

std::expected<const AttachedTarget*, AgentError> require_target(const Agent& agent) {
    if (!agent.target) return std::unexpected(AgentError::make(ErrorCode::NotAttached, not_attached_message));
    return &*agent.target;
}

nlohmann::json attach_reply(uint32_t pid, const AttachInfo& info) {
    const bool elevated = is_elevated(TargetIntegrity{info.token_access_denied, info.target_level}, info.own_level);
    return {
        {"elevated", elevated},
        {"integrityLevel", integrity_level_name(info.target_level)},
        {"name", info.process_name},
        {"pid", pid},
        {"windowClasses", info.window_classes},
    };
}

std::expected<nlohmann::json, AgentError> handle_target_attach(Agent& agent, const nlohmann::json& payload) {
    auto pid = opt_u32_field(payload, "pid");
    if (!pid) return std::unexpected(pid.error());
    if (!*pid) return std::unexpected(missing_field_error("pid"));
    auto profile = read_app_profile(payload);
    if (!profile) return std::unexpected(profile.error());
    CompiledProfile compiled = *profile ? std::move(**profile) : compile_empty_profile();
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());

    auto info = worker_call(*agent.worker, *timeout, attach_job(compiled, **pid));
    if (!info) return std::unexpected(std::move(info.error()));
    // An elevated target is attached all the same: the reply says so, and the screen reads refuse it later.
    nlohmann::json reply = attach_reply(**pid, *info);
    agent.target = AttachedTarget{std::move(compiled), **pid};
    return reply;
}

}  // namespace helvo::agent
