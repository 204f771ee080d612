#include "requests/observe_start.h"

#include <utility>

#include "requests/agent_state.h"
#include "requests/attach.h"
#include "common/json.h"
#include "requests/fields.h"
#include "core/logging.h"
#include "observe/pump.h"
#include "observe/record_file.h"
#include "core/thread_start.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {

namespace {

constexpr std::size_t pump_stack_bytes = std::size_t{2} << 20;
constexpr std::string_view options_invalid_prefix = "Gözlem seçenekleri geçersiz: ";

const nlohmann::json* raw_member(const nlohmann::json& payload, const char* name) {
    if (!payload.is_object()) return nullptr;
    auto it = payload.find(name);
    return it == payload.end() ? nullptr : &*it;
}

}  // namespace

nlohmann::json record_header(uint32_t pid, const std::string& process, uint64_t settle_ms, uint64_t started_at_ms) {
    return {{"agent", "helvo-desktop-agent"}, {"pid", pid}, {"process", process},
            {"protocol", protocol_version},   {"seq", 0},   {"settleMs", settle_ms},
            {"startedAtMs", started_at_ms},   {"t", 0},     {"type", "record.header"},
            {"version", agent_version}};
}

std::expected<nlohmann::json, AgentError> handle_observe_start(Agent& agent, const nlohmann::json& payload) {
    if (agent.observation) {
        if (agent.observation->live()) {
            return std::unexpected(AgentError::make(ErrorCode::BadRequest, observation_open_message));
        }
        (void)stop_observation(std::move(agent.observation));
    }
    auto options = read_observe_options(raw_member(payload, "options"));
    if (!options) {
        std::string detail = std::move(options.error());
        if (const auto at = detail.find(" at line"); at != std::string::npos) detail.resize(at);
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, std::string(options_invalid_prefix) + detail));
    }
    auto resolved = resolve_observe_options(*options);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    auto events = require_event_source(agent);
    if (!events) return std::unexpected(events.error());
    std::optional<nlohmann::json> attach_reply;
    if (const nlohmann::json* target = raw_member(payload, "target"); target && !target->is_null()) {
        auto attached = handle_target_attach(agent, *target);
        if (!attached) return std::unexpected(std::move(attached.error()));
        attach_reply = std::move(*attached);
    }
    return start_observation(agent, *resolved, attach_reply);
}

std::expected<nlohmann::json, AgentError> start_observation(Agent& agent, const ResolvedObserveOptions& options,
                                                            const std::optional<nlohmann::json>& attach_reply) {
    auto events = require_event_source(agent);
    if (!events) return std::unexpected(events.error());
    auto target = require_target(agent);
    if (!target) return std::unexpected(target.error());
    if (!agent.writer) return std::unexpected(AgentError::make(ErrorCode::Internal, no_event_output_message));
    const uint32_t pid = (*target)->pid;
    CompiledProfile profile = (*target)->profile;

    auto process = worker_call(*agent.worker, observe_target_timeout, observe_target_job(pid));
    if (!process) return std::unexpected(std::move(process.error()));
    const uint64_t settle_ms = static_cast<uint64_t>(options.settle.count());
    const nlohmann::json header = record_header(pid, *process, settle_ms, now_unix_ms());

    std::unique_ptr<RecordFile> record;
    if (options.record_path) {
        auto created = RecordFile::create_new(*options.record_path);
        if (!created) return std::unexpected(std::move(created.error()));
        record = std::move(*created);
        std::string line;
        if (!json::append_compact(line, header) || !record->write_line(line)) {
            // Closed and left where it is: it may hold part of the header.
            return std::unexpected(AgentError::make(ErrorCode::Backend, record_header_failed_message));
        }
    }

    auto [sender, receiver] = make_channel<PumpMessage>();
    const PumpClock::time_point start = PumpClock::now();
    auto watch = (*events)->start_watch(pid, options.filter, sender.adapt<DesktopEvent>());
    if (!watch) {
        if (record) record->close_and_remove();
        return std::unexpected(std::move(watch.error()));
    }
    auto slot = std::make_shared<WatchSlot>(std::move(*watch));

    auto state = std::make_shared<PumpState>(*agent.writer);
    state->profile = std::move(profile);
    state->worker = agent.worker;
    state->pid = pid;
    state->record = std::move(record);
    state->record_path = options.record_path.value_or("");
    state->inbox = channel_inbox(std::move(receiver));
    state->settle = options.settle;
    state->enrich_timeout = options.enrich_timeout;
    state->skeleton = options.skeleton;
    state->filter = options.filter;
    state->start = start;
    state->watch = slot;

    auto outcome = std::make_shared<PumpOutcome>();
    const bool started = start_detached_thread("gozlem-pompa", pump_stack_bytes, [state, outcome]() mutable {
        std::optional<ObservationSummary> summary;
        run_thread_body("gozlem-pompa", [&] { summary = run_observation_pump(*state); });
        // The record file and the channel's receiver go before the outcome is published, so a stopped session
        // has its file complete and refuses later marks.
        state.reset();
        outcome->publish(summary);
    });
    if (!started) {
        if (auto running = slot->take_source_stopper()) running->stop_watch();
        return std::unexpected(AgentError::make(ErrorCode::Internal, pump_start_failed_message));
    }
    agent.observation = std::make_unique<ObservationSession>(std::move(sender), slot, std::thread(), outcome, pid);

    nlohmann::json reply{{"observing", true},
                         {"pid", pid},
                         {"record", options.record_path.has_value()},
                         {"settleMs", settle_ms},
                         {"skeleton", options.skeleton.has_value()},
                         {"startedAtMs", now_unix_ms()}};
    if (attach_reply) {
        auto elevated = attach_reply->find("elevated");
        reply["elevated"] = elevated == attach_reply->end() ? nlohmann::json(nullptr) : *elevated;
    }
    return reply;
}

}  // namespace helvo::agent
