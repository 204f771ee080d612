#include "commands/automation.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "commands/engine.h"
#include "common/rfc3339.h"
#include "common/uuid.h"
#include "services/consultation/consultation.h"
#include "services/diagnostics/log.h"
#include "services/packages/checkpoint_owners.h"
#include "services/packages/package_dirs.h"
#include "services/user_data/data_dir.h"
#include "services/user_data/usage.h"

namespace helvo::commands {

namespace engine = services::engine;
namespace packages = services::packages;
namespace log = services::diagnostics;

constexpr std::string_view automation_log_target = "helvo_lib::commands::automation";

namespace {

// How often a run waiting for its turn looks whether it should still start.
constexpr std::chrono::milliseconds turn_check_interval{50};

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
    }
    ~RunStartHold() { release(); }
    RunStartHold(const RunStartHold&) = delete;
    RunStartHold& operator=(const RunStartHold&) = delete;

    // Waits for the restart lock, looking between short waits whether the run should still start; false (the
    // counter given back) when it should not.
    bool acquire(const std::function<bool()>& still_wanted) {
        while (!sidecar_->restart_lock.try_acquire_for(turn_check_interval)) {
            if (!still_wanted()) {
                release();
                return false;
            }
        }
        locked_ = true;
        return true;
    }

    void release() {
        if (released_) return;
        released_ = true;
        if (locked_) sidecar_->restart_lock.release();
        if (consultation_) decrement_above_zero(consultation_->running_automations);
    }

private:
    static void decrement_above_zero(std::atomic<std::uint64_t>& counter) {
        std::uint64_t value = counter.load();
        while (value > 0 && !counter.compare_exchange_weak(value, value - 1)) {}
    }

    std::shared_ptr<engine::SidecarManager> sidecar_;
    std::shared_ptr<services::consultation::ConsultationService> consultation_;
    bool locked_ = false;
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
            // Only a run still open under our id: one the engine's events moved already, or one that already ended
            // (the engine may answer at a run's end), is not opened again.
            if (tracker.take_pending_run(run_id)) {
                tracker.register_pending_run(follow_up.engine_run_id, utc_now(), automation_id, user_id);
            }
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

CommandOutcome cmd_automation_cancel(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    const engine::CancelOrder order = ctx.state->sidecar->runs.cancel_of(ctx.served, ctx.args.opt_text("runId"));
    // Nothing of the user's is in the engine: another user's run (one that is being stopped, say) is not theirs to
    // cancel.
    if (!order.engine) return answer_json(nlohmann::json{{"cancelled", !order.waiting.empty()}});
    return send_plain(ctx, "automation.cancel", std::nullopt);
}

CommandOutcome cmd_automation_status(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    auto sidecar = ctx.state->sidecar;
    engine::sidecar_request_async(
        *sidecar, "automation.status", std::nullopt,
        [sidecar, user = ctx.served, answer = answer_later(ctx)](engine::CommandResult result) mutable {
            // The run under way is told only to its own user.
            if (result && result->is_object()) {
                if (auto current = result->find("current");
                    current != result->end() && !current->is_null() && !sidecar->runs.current_is_of(*current, user)) {
                    *current = nullptr;
                }
            }
            answer(std::move(result));
        });
    return answer_deferred();
}

CommandOutcome cmd_automation_prompt_response(CommandContext& ctx) {
    // Only a question the served user was shown: another clinician's run is never answered from this page.
    if (ctx.state->sidecar && !ctx.state->sidecar->runs.asked(ctx.args.text("promptId"), ctx.served))
        return fail_message(std::string(question_not_theirs_text));
    nlohmann::json payload = {{"promptId", ctx.args.text("promptId")}, {"value", ctx.args.take("value")}};
    return send_plain(ctx, "automation.promptResponse", std::move(payload));
}

CommandOutcome cmd_automation_stop_user_runs(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    engine::StopOrder order = ctx.state->sidecar->runs.stop_runs_of(services::user_data::current_user_id());
    engine::send_stop_order(*ctx.state->sidecar, order);
    return answer_json(nlohmann::json{{"runIds", order.runs}});
}

namespace {

// Whether the run wants to go on from its automation's checkpoint.
bool resumes(const std::optional<nlohmann::json>& config) {
    if (!config || !config->is_object()) return false;
    auto resume = config->find(std::string(card_resume_key));
    return resume != config->end() && *resume == true;
}

// Readies the automation's checkpoints for the run of `user` that comes next: the other users' set aside, the
// user's own back, all of them known as whose they are. A failure is the run's answer: it is not sent.
std::optional<std::string> ready_checkpoints(const std::string& automation_id,
                                             const std::optional<nlohmann::json>& config,
                                             const std::optional<std::string>& user) {
    auto state_dir = packages::state_dir_for(automation_id);
    if (!state_dir) return std::nullopt;  // the engine keeps no checkpoint for it either
    if (auto noted = packages::note_checkpoint_run(*state_dir, user); !noted) {
        log::warn(automation_log_target, "[automation] yarım koşu kayıtları düzenlenemedi: {}", noted.error());
        return std::string(checkpoints_not_ready_text) + noted.error();
    }
    // Going on only from the user's own: one whose owner is not known (older, or changed by something else) is
    // still there.
    if (resumes(config)) {
        for (const auto& file : packages::list_checkpoints(*state_dir)) {
            if (!packages::checkpoint_is_of(*state_dir, file, user)) return std::string(checkpoint_not_theirs_text);
        }
    }
    return std::nullopt;
}

}  // namespace

CommandOutcome cmd_automation_run(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    const std::string automation_id = ctx.args.text("automationId");
    const std::string account_id = ctx.args.text("accountId");
    auto config = ctx.args.opt_value("config");
    const auto source = ctx.args.opt_text("source");

    // The run belongs to the user served when the command arrived, and stores its data for that user (a page that
    // names another storage user no longer follows the user the program serves: the dispatcher refused it).
    const std::optional<std::string> user_id = ctx.served;
    const std::shared_ptr<services::user_data::UsageTracker> tracker = ctx.state->usage;
    auto sidecar = ctx.state->sidecar;

    auto made = new_uuid_v4();
    if (!made) return fail_message(engine::SidecarError::send_failed(made.error().message).text());
    const std::string run_id = format_uuid(*made);

    // The engine runs one automation at a time: the run waits for its turn, and does not start when its user
    // cancelled it meanwhile or is no longer served by then.
    sidecar->runs.queued(run_id, user_id, automation_id);
    auto hold = std::make_unique<RunStartHold>(sidecar, ctx.state->consultation);
    const bool turn =
        hold->acquire([&] { return sidecar->runs.still_waits(run_id, services::user_data::current_user_id()); });
    auto start = sidecar->runs.begin(run_id, services::user_data::current_user_id());
    if (!turn && start == engine::RunOwners::Start::go) {
        // Given up while its user was away, who is back by now: it did not get its turn all the same.
        sidecar->runs.finished(run_id);
        start = engine::RunOwners::Start::user_left;
    }
    switch (start) {
        case engine::RunOwners::Start::go: break;
        case engine::RunOwners::Start::cancelled:
            hold.reset();
            return answer_json(nlohmann::json{{"runId", run_id}, {"status", "cancelled"}});
        case engine::RunOwners::Start::user_left:
            hold.reset();
            return fail_message(std::string(user_changed_before_start_text));
    }

    if (auto refused = ready_checkpoints(automation_id, config, user_id)) {
        sidecar->runs.finished(run_id);
        hold.reset();
        return fail_message(*refused);
    }
    if (tracker) tracker->register_pending_run(run_id, utc_now(), automation_id, user_id);
    nlohmann::json payload =
        automation_run_payload(account_id, automation_id, std::move(config), run_id, source, user_id);
    engine::engine_request_async(*sidecar, "automation.run", std::move(payload), std::nullopt,
                                 [hold = std::move(hold), tracker, sidecar, run_id, automation_id, user_id,
                                  answer = answer_later(ctx)](engine::EngineReply reply) mutable {
                                     const RunFollowUp follow_up = run_follow_up(run_id, reply);
                                     if (tracker) apply_follow_up(*tracker, follow_up, run_id, automation_id, user_id);
                                     sidecar->runs.finished(run_id,
                                                            follow_up.kind == RunFollowUp::Kind::rekey
                                                                ? std::optional<std::string>(follow_up.engine_run_id)
                                                                : std::nullopt);
                                     hold->release();
                                     answer(reply_answer(std::move(reply)));
                                 });
    // Its user left while it was going out: the stop may have reached the engine before the run did, so it is
    // asked again now that the run is there.
    if (sidecar->runs.stopping(run_id)) engine::send_stop_order(*sidecar, engine::StopOrder{{run_id}, {}});
    return answer_deferred();
}

}  // namespace helvo::commands
