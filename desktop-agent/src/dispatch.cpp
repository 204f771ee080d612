#include "dispatch.h"

#include <array>
#include <chrono>

#include "backend/no_desktop.h"
#include "common/utf8.h"
#include "fields.h"
#include "hotkey.h"

namespace helvo::agent {

namespace {

constexpr std::array<std::string_view, 24> known_types = {
    "hello",         "targets.list",    "session.probe",  "target.attach", "snapshot",
    "resolve",       "focusChain",      "whereAmI",       "integrityLevel", "clipboardShape",
    "watchWindows",  "probePatterns",   "probeMessages",  "observe.start", "observe.mark",
    "observe.stop",  "drive.step",      "drive.stop",     "drive.where",   "drive.goHome",
    "drive.readChannel", "drive.resume", "drive.status",  "shutdown",
};

constexpr std::size_t max_mark_label_chars = 200;

AgentError bad_request(std::string message) { return AgentError::make(ErrorCode::BadRequest, message); }

}  // namespace

bool is_known_request_type(std::string_view type) {
    for (std::string_view known : known_types) {
        if (known == type) return true;
    }
    return false;
}

nlohmann::json handle_hello(const Agent& agent) {
    return {
        {"agent", "helvo-desktop-agent"},
        {"arch", "x86_64"},
        {"capabilities", agent.platform.capabilities},
        {"clipboardAllowed", agent.allow_clipboard},
        {"emergencyStop", {{"hotkey", emergency_stop_hotkey_text}, {"registered", hotkey_registered()}}},
        {"inputAllowed", agent.allow_input},
        {"limits",
         {{"defaultDepth", 8},
          {"defaultMaxNodes", 3000},
          {"defaultTimeoutMs", 5000},
          {"maxDepth", 40},
          {"maxNodes", 20000},
          {"maxTimeoutMs", 120000}}},
        {"platform", agent.platform.name},
        {"protocol", protocol_version},
        {"version", agent_version},
    };
}

std::expected<nlohmann::json, AgentError> handle_observe_mark(Agent& agent, const nlohmann::json& payload) {
    auto label = required_string_field(payload, "label");
    if (!label) return std::unexpected(label.error());
    const std::size_t chars = utf8::count_code_points(*label);
    if (chars < 1 || chars > max_mark_label_chars) {
        return std::unexpected(
            bad_request("label 1 ile " + std::to_string(max_mark_label_chars) + " karakter arasında olmalı."));
    }
    const AgentError not_open = bad_request("Gözlem açık değil.");
    if (!agent.observation || !agent.observation->live()) return std::unexpected(not_open);
    DesktopEvent mark{agent.observation->pid(), std::chrono::steady_clock::now(), desktop_event::Mark{std::move(*label)}};
    if (!agent.observation->send(std::move(mark))) return std::unexpected(not_open);
    return nlohmann::json{{"queued", true}};
}

nlohmann::json handle_observe_stop(Agent& agent) {
    auto session = std::move(agent.observation);
    const bool had_one = session != nullptr;
    const ObservationSummary summary = stop_observation(std::move(session));
    return {
        {"dropped", summary.dropped},
        {"events", summary.events},
        {"stopped", had_one},
        {"targetGone", summary.target_gone},
    };
}

std::expected<nlohmann::json, AgentError> dispatch_request(Agent& agent, const Request& request) {
    const std::string& type = request.type;
    if (type == "hello") return handle_hello(agent);
    if (type == "drive.stop") return handle_drive_stop(agent);
    if (type == "drive.resume") return handle_drive_resume(agent);
    if (type == "drive.status") return handle_drive_status(agent);
    if (type == "observe.stop") return handle_observe_stop(agent);
    if (type == "observe.mark") return handle_observe_mark(agent, request.payload);
    if (type != "shutdown" && is_known_request_type(type)) {
        // The desktop requests come with the backend work that answers them.
        return std::unexpected(AgentError::make(ErrorCode::Backend, not_supported_yet_message));
    }
    return std::unexpected(AgentError::make(ErrorCode::UnknownType, "Bilinmeyen komut: " + type));
}

}  // namespace helvo::agent
