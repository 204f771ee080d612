#include "commands/automation.h"

#include <atomic>
#include <memory>
#include <utility>

#include "commands/engine.h"
#include "common/rfc3339.h"
#include "common/uuid.h"
#include "services/consultation/consultation.h"
#include "services/user_data/data_dir.h"
#include "services/user_data/usage.h"

namespace helvo::commands {

namespace engine = services::engine;

namespace {

// What a run being started holds: the raised counter of running automations and the engine's restart lock. Both
// are given back exactly once, when the run's request has ended (or when the start is abandoned on the way).
// Threading: made on the command's task, released on whichever thread completes the request.
class RunStartHold {
public:
    RunStartHold(std::shared_ptr<engine::SidecarManager> sidecar,
                 std::shared_ptr<services::consultation::ConsultationService> consultation)
        : sidecar_(std::move(sidecar)), consultation_(std::move(consultation)) {
        // Raised before the wait for the lock, so that the poller already stays away while a restart finishes.
        if (consultation_) consultation_->running_automations.fetch_add(1);
        sidecar_->restart_lock.acquire();
    }
    ~RunStartHold() { release(); }
    RunStartHold(const RunStartHold&) = delete;
    RunStartHold& operator=(const RunStartHold&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        sidecar_->restart_lock.release();
        if (consultation_) decrement_above_zero(consultation_->running_automations);
    }

private:
    static void decrement_above_zero(std::atomic<std::uint64_t>& counter) {
        std::uint64_t value = counter.load();
        while (value > 0 && !counter.compare_exchange_weak(value, value - 1)) {}
    }

    std::shared_ptr<engine::SidecarManager> sidecar_;
    std::shared_ptr<services::consultation::ConsultationService> consultation_;
    bool released_ = false;
};

// The reply payload for the page, null when the reply had none.
engine::CommandResult reply_answer(engine::EngineReply reply) {
    if (!reply) return std::unexpected(reply.error().text());
    return *reply ? std::move(**reply) : nlohmann::json();
}

// A request with the usual time-out, answered with the reply as the engine wrote it.
CommandOutcome send_plain(CommandContext& ctx, const std::string& type, std::optional<nlohmann::json> payload) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    engine::sidecar_pass_on_async(*ctx.state->sidecar, type, std::move(payload), pass_on_later(ctx));
    return answer_deferred();
}

void apply_follow_up(services::user_data::UsageTracker& tracker, const RunFollowUp& follow_up,
                     const std::string& run_id, const std::string& automation_id,
                     const std::optional<std::string>& user_id) {
    switch (follow_up.kind) {
        case RunFollowUp::Kind::keep: return;
        case RunFollowUp::Kind::forget: tracker.forget_pending_run(run_id); return;
        case RunFollowUp::Kind::rekey:
            tracker.forget_pending_run(run_id);
            tracker.register_pending_run(follow_up.engine_run_id, utc_now(), automation_id, user_id);
            return;
    }
}

}  // namespace

nlohmann::json automation_run_payload(const std::string& account_id, const std::string& automation_id,
                                      std::optional<nlohmann::json> config, const std::string& run_id,
                                      const std::optional<std::string>& source,
                                      const std::optional<std::string>& storage_user_id) {
    nlohmann::json payload = nlohmann::json::object();
    payload["accountId"] = account_id;
    payload["automationId"] = automation_id;
    payload["config"] = config ? std::move(*config) : nlohmann::json();
    payload["runId"] = run_id;
    payload["source"] = source ? nlohmann::json(*source) : nlohmann::json();
    payload["storageUserId"] = storage_user_id ? nlohmann::json(*storage_user_id) : nlohmann::json();
    return payload;
}

RunFollowUp run_follow_up(const std::string& run_id, const engine::EngineReply& reply) {
    if (!reply) {
        // The engine's output ended while the run was being started: the run may have begun, so it stays for the
        // tracker to close as failed. Every other failure means the engine never took the run.
        if (reply.error().kind == engine::SidecarError::Kind::response_channel_closed) return {};
        return {RunFollowUp::Kind::forget, {}};
    }
    const std::optional<nlohmann::json>& payload = *reply;
    if (!payload || !payload->is_object()) return {};
    auto engine_id = payload->find("runId");
    if (engine_id == payload->end() || !engine_id->is_string()) return {};
    const auto& text = engine_id->get_ref<const std::string&>();
    if (text == run_id) return {};
    return {RunFollowUp::Kind::rekey, text};
}

CommandOutcome cmd_automation_list(CommandContext& ctx) { return send_plain(ctx, "automation.list", std::nullopt); }

CommandOutcome cmd_automation_cancel(CommandContext& ctx) { return send_plain(ctx, "automation.cancel", std::nullopt); }

CommandOutcome cmd_automation_status(CommandContext& ctx) { return send_plain(ctx, "automation.status", std::nullopt); }

CommandOutcome cmd_automation_prompt_response(CommandContext& ctx) {
    nlohmann::json payload = {{"promptId", ctx.args.text("promptId")}, {"value", ctx.args.take("value")}};
    return send_plain(ctx, "automation.promptResponse", std::move(payload));
}

CommandOutcome cmd_automation_stop_user_runs(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    engine::StopOrder order = ctx.state->sidecar->runs.stop_runs_of(services::user_data::current_user_id());
    engine::send_stop_order(*ctx.state->sidecar, order);
    return answer_json(nlohmann::json{{"runIds", order.runs}});
}

CommandOutcome cmd_automation_run(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    const std::string automation_id = ctx.args.text("automationId");
    const std::string account_id = ctx.args.text("accountId");
    const auto storage_user_id = ctx.args.opt_text("storageUserId");
    auto config = ctx.args.opt_value("config");
    const auto source = ctx.args.opt_text("source");

    // The run belongs to whoever is signed in to storage now, whatever the page sent as storageUserId.
    const std::optional<std::string> user_id = services::user_data::current_user_id();
    const std::shared_ptr<services::user_data::UsageTracker> tracker = ctx.state->usage;

    auto hold = std::make_unique<RunStartHold>(ctx.state->sidecar, ctx.state->consultation);
    // The wait for an earlier run may have outlasted the user who asked: a run starts for the user served now only.
    if (services::user_data::current_user_id() != user_id) {
        hold.reset();
        return fail_message(std::string(user_changed_before_start_text));
    }

    auto made = new_uuid_v4();
    if (!made) {
        hold.reset();
        return fail_message(engine::SidecarError::send_failed(made.error().message).text());
    }
    const std::string run_id = format_uuid(*made);
    if (tracker) tracker->register_pending_run(run_id, utc_now(), automation_id, user_id);
    auto sidecar = ctx.state->sidecar;
    sidecar->runs.started(run_id, user_id);

    nlohmann::json payload =
        automation_run_payload(account_id, automation_id, std::move(config), run_id, source, storage_user_id);
    engine::engine_request_async(*ctx.state->sidecar, "automation.run", std::move(payload), std::nullopt,
                                 [hold = std::move(hold), tracker, sidecar, run_id, automation_id, user_id,
                                  answer = answer_later(ctx)](engine::EngineReply reply) mutable {
                                     if (tracker)
                                         apply_follow_up(*tracker, run_follow_up(run_id, reply), run_id, automation_id,
                                                         user_id);
                                     sidecar->runs.finished(run_id);
                                     hold->release();
                                     answer(reply_answer(std::move(reply)));
                                 });
    return answer_deferred();
}

}  // namespace helvo::commands
