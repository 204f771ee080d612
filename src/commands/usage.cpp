#include "commands/usage.h"

#include <string>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "commands/frontend_log.h"
#include "services/alarm/alarm.h"
#include "services/consultation/poller.h"
#include "services/consultation/watchdog.h"
#include "services/engine/bridge.h"
#include "services/user_data/data_dir.h"
#include "services/user_data/usage.h"

namespace helvo::commands {

namespace {

CommandOutcome tracker_missing(CommandContext& ctx) {
    return fail_message(std::string(kNotAvailablePrefix) + std::string(ctx.cmd));
}

}  // namespace

// The run reports are fetched and acknowledged for the signed-in user alone (the dispatcher refuses the rest):
// another clinician's reports are neither shown nor dropped (they wait until that clinician's page delivers them).
CommandOutcome cmd_usage_pending(CommandContext& ctx) {
    if (!ctx.state->usage) return tracker_missing(ctx);
    const std::string user_id = ctx.args.text("userId");
    auto answer = nlohmann::ordered_json::array();
    for (const services::user_data::UsageRun& run : ctx.state->usage->usage_pending(user_id)) {
        answer.push_back(services::user_data::usage_run_json(run));
    }
    return answer_json(answer);
}

CommandOutcome cmd_usage_ack(CommandContext& ctx) {
    if (!ctx.state->usage) return tracker_missing(ctx);
    if (!ctx.served) return answer_json(nlohmann::json(0));
    return answer_json(nlohmann::json(ctx.state->usage->usage_ack(ctx.args.text_list("runIds"), *ctx.served)));
}

CommandOutcome cmd_set_current_user(CommandContext& ctx) {
    services::alarm::AlarmService* alarm = ctx.state->alarm.get();
    const std::optional<std::string> before = services::user_data::current_user_id();
    auto set = services::user_data::set_current_user(ctx.args.opt_text("userId"), [alarm, &before] {
        if (alarm) alarm->reload_for_current_user(before);
    });
    if (!set) return fail_message(set.error());
    const std::optional<std::string> now = services::user_data::current_user_id();
    // The page's log waits end with its user: a name the leaving user's page wrote never takes the next user's
    // first line for its value, and what it held is written now.
    if (before != now) page_log_waits().end_all();
    // Only the served user's automations run: those of the user who left stop before the next one is served.
    if (auto& sidecar = ctx.state->sidecar)
        services::engine::send_stop_order(*sidecar, sidecar->runs.stop_all_but(now));
    // What ran for the user who left goes with them, should the page not have ended it: consultation polling in
    // their HBYS session, the consultations it fetched (which of them they had read is kept for their return), the
    // silent re-login with their login (an attempt under way is cancelled and a session it opened for them is
    // closed) and its waits and refusals.
    if (auto& consultation = ctx.state->consultation; consultation && before != now) {
        services::consultation::stop_polling(*consultation);
        consultation->hand_over_consultations(before, now);
        services::consultation::hand_over_watchdog(*consultation);
    }
    // The HBYS sessions the leaving user's page opened close with them (a page reloaded to the sign-in screen has
    // not closed them itself): the next clinician is never served in the previous one's HBYS login. A login still
    // waiting for its user's confirmation is cancelled first, so that nobody else can confirm it; what the engine
    // says of these sessions from now on is not told to the next page (its own attach makes it heard again).
    if (auto& sidecar = ctx.state->sidecar; sidecar && before != now) {
        for (const std::string& account : sidecar->take_page_sessions()) {
            sidecar->mute_session(account);
            for (const char* type : {"session.attach.cancel", "session.close"}) {
                services::engine::engine_request_async(*sidecar, type, nlohmann::json{{"accountId", account}},
                                                       std::nullopt, [](services::engine::EngineReply) {});
            }
        }
        // Their guided captures end with them: a recording stopped and thrown away, each kept record discarded
        // (the request form it was made for went with their page).
        const services::engine::CaptureLeftovers captures = sidecar->captures.take_all();
        for (const std::string& account : captures.recordings) {
            services::engine::engine_request_async(*sidecar, "capture.stop",
                                                   nlohmann::json{{"accountId", account}, {"discard", true}},
                                                   std::nullopt, [](services::engine::EngineReply) {});
        }
        for (const std::string& id : captures.records) {
            services::engine::engine_request_async(*sidecar, "capture.discard", nlohmann::json{{"captureId", id}},
                                                   std::nullopt, [](services::engine::EngineReply) {});
        }
    }
    return answer_null();
}

CommandOutcome cmd_get_current_user(CommandContext& ctx) {
    if (!ctx.served) return answer_null();
    return answer_json(nlohmann::json(*ctx.served));
}

}  // namespace helvo::commands
