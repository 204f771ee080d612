#include "requests/dispatch.h"

#include <array>
#include <chrono>
#include <type_traits>

#include "requests/attach.h"
#include "common/json.h"
#include "common/utf8.h"
#include "requests/drive_requests.h"
#include "requests/read_channel_request.h"
#include "requests/fields.h"
#include "drive/drive_control.h"
#include "requests/observe_start.h"
#include "observe/window_watch.h"
#include "requests/probe_requests.h"
#include "requests/tree_requests.h"
#include "backend/worker.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

namespace {

constexpr std::size_t max_mark_label_chars = 200;
constexpr uint64_t max_watch_windows_ms = 60000;
constexpr std::chrono::milliseconds watch_target_timeout{5000};

constexpr std::string_view profile_needs_pattern_message = "Uygulama profilinde \"processPattern\" gerekli.";
constexpr std::string_view clipboard_shape_unwritable_message = "Pano biçimi yazılamadı.";
constexpr std::string_view hello_unwritable_message = "Yanıt yazılamadı.";

}  // namespace

std::string handle_hello(const Agent& agent) {
    // Written straight in key order, as every payload object is: the reply every caller asks first.
    std::string out;
    out.reserve(512);
    bool ok = true;
    const auto text = [&](std::string_view value) { ok = json::append_string_literal(out, value) && ok; };
    const auto flag = [&](bool value) { out += value ? "true" : "false"; };
    out += R"({"agent":"helvo-desktop-agent","arch":"x86_64","capabilities":[)";
    for (std::size_t i = 0; i < agent.platform.capabilities.size(); ++i) {
        if (i > 0) out += ',';
        text(agent.platform.capabilities[i]);
    }
    out += R"(],"clipboardAllowed":)";
    flag(agent.allow_clipboard);
    out += R"(,"emergencyStop":{"hotkey":)";
    text(emergency_stop_hotkey_text);
    out += R"(,"registered":)";
    flag(hotkey_registered());
    out += R"(},"inputAllowed":)";
    flag(agent.allow_input);
    out += R"(,"limits":{"defaultDepth":8,"defaultMaxNodes":3000,"defaultTimeoutMs":5000,"maxDepth":40,)"
           R"("maxNodes":20000,"maxTimeoutMs":120000},"platform":)";
    text(agent.platform.name);
    out += R"(,"protocol":)";
    out += std::to_string(protocol_version);
    out += R"(,"version":)";
    text(agent_version);
    out += '}';
    // Names come from the backend and are plain ASCII; should one not be UTF-8, the line is refused as any reply
    // that cannot be written.
    if (!ok) out.clear();
    return out;
}

std::expected<nlohmann::json, AgentError> handle_targets_list(Agent& agent, const nlohmann::json& payload) {
    auto pattern = opt_string_field(payload, "processPattern");
    if (!pattern) return std::unexpected(pattern.error());
    const bool has_pattern = pattern->has_value();
    CompiledProfile profile = compile_empty_profile();
    if (has_pattern) {
        AppProfile only_pattern;
        only_pattern.process_pattern = std::move(**pattern);
        auto compiled = compile_profile(std::move(only_pattern));
        if (!compiled) return std::unexpected(compiled.error());
        profile = std::move(*compiled);
    }
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto targets = worker_call(*agent.worker, *timeout, list_targets_job(std::move(profile), has_pattern));
    if (!targets) return std::unexpected(std::move(targets.error()));
    return nlohmann::json{{"targets", std::move(*targets)}};
}

std::expected<nlohmann::json, AgentError> handle_session_probe(Agent& agent, const nlohmann::json& payload) {
    auto profile = read_app_profile(payload);
    if (!profile) return std::unexpected(profile.error());
    if (!*profile) return std::unexpected(missing_field_error("appProfile"));
    if (!(*profile)->profile.process_pattern)
        return std::unexpected(bad_request(std::string(profile_needs_pattern_message)));
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    // The probe looks for a usable process; it does not change the attached target.
    return worker_call(*agent.worker, *timeout, session_probe_job(std::move(**profile)));
}

std::expected<nlohmann::json, AgentError> handle_integrity_level(Agent& agent, const nlohmann::json& payload) {
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    auto levels = worker_call(*agent.worker, *timeout, integrity_level_job((*target)->pid));
    if (!levels) return std::unexpected(std::move(levels.error()));
    const bool elevated = is_elevated(TargetIntegrity{levels->token_access_denied, levels->target}, levels->own);
    return nlohmann::json{{"elevated", elevated}, {"level", integrity_level_name(levels->target)}};
}

std::expected<nlohmann::json, AgentError> clipboard_shape_json_or_error(nlohmann::json value) {
    std::string line;
    if (!json::append_compact(line, value)) {
        return std::unexpected(AgentError::make(ErrorCode::Internal, clipboard_shape_unwritable_message));
    }
    return value;
}

std::expected<nlohmann::json, AgentError> handle_clipboard_shape(Agent& agent, const nlohmann::json& payload) {
    auto allowed = opt_bool_field(payload, "allowClipboard");
    if (!allowed) return std::unexpected(allowed.error());
    // Both the package (in its request) and whoever started the agent must have allowed the clipboard.
    if (*allowed != true || !agent.allow_clipboard) {
        return std::unexpected(AgentError::make(ErrorCode::ClipboardNotAllowed, clipboard_not_allowed_message));
    }
    auto timeout = read_timeout_ms(payload);
    if (!timeout) return std::unexpected(timeout.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    const uint32_t pid = (*target)->pid;
    auto reading = worker_call(*agent.worker, *timeout, clipboard_shape_job(pid));
    if (!reading) return std::unexpected(std::move(reading.error()));
    return clipboard_shape_json_or_error(serialize_clipboard_shape(clipboard_shape_reply(*reading, pid)));
}

std::expected<nlohmann::json, AgentError> handle_watch_windows(Agent& agent, const nlohmann::json& payload) {
    auto ms = opt_u64_field(payload, "ms");
    if (!ms) return std::unexpected(ms.error());
    if (!*ms) return std::unexpected(missing_field_error("ms"));
    if (**ms < 1 || **ms > max_watch_windows_ms) {
        return std::unexpected(bad_request("ms 1 ile " + std::to_string(max_watch_windows_ms) + " arasında olmalı."));
    }
    auto events = require_event_source(agent);
    if (!events) return std::unexpected(events.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    const uint32_t pid = (*target)->pid;
    // The request has no time-out of its own; the liveness check gets a fixed one.
    auto alive = worker_call(*agent.worker, watch_target_timeout, watch_target_job(pid));
    if (!alive) return std::unexpected(std::move(alive.error()));
    if (!*alive) return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_message));
    auto reply = watch_windows_step(**events, pid, (*target)->profile.profile.ignored_classes, **ms);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return window_watch_json(*reply);
}

std::expected<nlohmann::json, AgentError> handle_observe_mark(Agent& agent, const nlohmann::json& payload) {
    auto label = required_string_field(payload, "label");
    if (!label) return std::unexpected(label.error());
    const std::size_t chars = utf8::count_code_points(*label);
    if (chars < 1 || chars > max_mark_label_chars) {
        return std::unexpected(
            bad_request("label 1 ile " + std::to_string(max_mark_label_chars) + " karakter arasında olmalı."));
    }
    const AgentError not_open = bad_request(std::string(observation_closed_message));
    if (!agent.observation || !agent.observation->live()) return std::unexpected(not_open);
    DesktopEvent mark{agent.observation->pid(), std::chrono::steady_clock::now(),
                      desktop_event::Mark{std::move(*label)}};
    if (!agent.observation->send(std::move(mark))) return std::unexpected(not_open);
    return nlohmann::json{{"queued", true}};
}

nlohmann::json handle_observe_stop(Agent& agent) {
    const std::optional<ObservationSummary> summary = stop_observation(std::move(agent.observation));
    const ObservationSummary counts = summary.value_or(ObservationSummary{});
    return {
        {"dropped", counts.dropped},
        {"events", counts.events},
        {"stopped", summary.has_value()},
        {"targetGone", counts.target_gone},
    };
}

namespace {

// A handler with the reply shape the table keeps: the payload is passed when the handler takes it, and a plain
// value becomes a reply that cannot fail.
template <auto handle>
std::expected<Reply, AgentError> value_reply(Agent& agent, const nlohmann::json& payload) {
    auto answer = [&] {
        if constexpr (std::is_invocable_v<decltype(handle), Agent&, const nlohmann::json&>) {
            return handle(agent, payload);
        } else {
            return handle(agent);
        }
    }();
    if constexpr (std::is_same_v<decltype(answer), nlohmann::json>) {
        return Reply{std::move(answer), {}};
    } else {
        if (!answer) return std::unexpected(std::move(answer.error()));
        return Reply{std::move(*answer), {}};
    }
}

std::expected<Reply, AgentError> hello_reply(Agent& agent, const nlohmann::json&) {
    std::string text = handle_hello(agent);
    if (text.empty()) return std::unexpected(AgentError::make(ErrorCode::Internal, hello_unwritable_message));
    return Reply{nullptr, std::move(text)};
}

std::expected<Reply, AgentError> snapshot_reply(Agent& agent, const nlohmann::json& payload) {
    auto text = handle_snapshot(agent, payload);
    if (!text) return std::unexpected(std::move(text.error()));
    return Reply{nullptr, std::move(*text)};
}

struct RequestType {
    std::string_view name;
    // Answered without waiting for the desktop or a deadline.
    bool at_once;
    // Null for shutdown, which the request loop answers itself.
    std::expected<Reply, AgentError> (*handle)(Agent&, const nlohmann::json&);
    // For replies written as text: the INTERNAL message when the text does not read back as JSON.
    std::string_view unreadable_message = {};
};

constexpr std::array<RequestType, 24> request_types = {{
    {"hello", true, hello_reply, hello_unwritable_message},
    {"targets.list", false, value_reply<handle_targets_list>},
    {"session.probe", false, value_reply<handle_session_probe>},
    {"target.attach", false, value_reply<handle_target_attach>},
    {"snapshot", false, snapshot_reply, snapshot_unwritable_message},
    {"resolve", false, value_reply<handle_resolve>},
    {"focusChain", false, value_reply<handle_focus_chain>},
    {"whereAmI", false, value_reply<handle_where_am_i>},
    {"integrityLevel", false, value_reply<handle_integrity_level>},
    {"clipboardShape", false, value_reply<handle_clipboard_shape>},
    {"watchWindows", false, value_reply<handle_watch_windows>},
    {"probePatterns", false, value_reply<handle_probe_patterns>},
    {"probeMessages", false, value_reply<handle_probe_messages>},
    {"observe.start", false, value_reply<handle_observe_start>},
    {"observe.mark", true, value_reply<handle_observe_mark>},
    {"observe.stop", false, value_reply<handle_observe_stop>},
    {"drive.step", false, value_reply<handle_drive_step>},
    {"drive.stop", true, value_reply<handle_drive_stop>},
    {"drive.where", false, value_reply<handle_drive_where>},
    {"drive.goHome", false, value_reply<handle_drive_go_home>},
    {"drive.readChannel", false, value_reply<handle_drive_read_channel>},
    {"drive.resume", true, value_reply<handle_drive_resume>},
    {"drive.status", true, value_reply<handle_drive_status>},
    {"shutdown", true, nullptr},
}};

const RequestType* find_request_type(std::string_view type) {
    for (const RequestType& known : request_types) {
        if (known.name == type) return &known;
    }
    return nullptr;
}

}  // namespace

bool is_known_request_type(std::string_view type) { return find_request_type(type) != nullptr; }

bool answers_at_once(std::string_view type) {
    const RequestType* known = find_request_type(type);
    return known == nullptr || known->at_once;
}

std::expected<Reply, AgentError> dispatch_reply(Agent& agent, const Request& request) {
    const RequestType* known = find_request_type(request.type);
    if (known == nullptr || known->handle == nullptr) {
        return std::unexpected(AgentError::make(ErrorCode::UnknownType, "Bilinmeyen komut: " + request.type));
    }
    return known->handle(agent, request.payload);
}

std::expected<nlohmann::json, AgentError> dispatch_request(Agent& agent, const Request& request) {
    auto reply = dispatch_reply(agent, request);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->text.empty()) return std::move(reply->value);
    // Read back for callers that want the value; the request loop takes the text.
    auto value = json::parse(reply->text);
    if (!value) {
        return std::unexpected(
            AgentError::make(ErrorCode::Internal, find_request_type(request.type)->unreadable_message));
    }
    return std::move(*value);
}

}  // namespace helvo::agent
