#include "commands/engine.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "common/json.h"
#include "common/path_id.h"
#include "services/engine/bridge.h"
#include "services/engine/capture_owners.h"
#include "task_pool.h"

namespace helvo::commands {

namespace engine = services::engine;

services::engine::CommandCompletion answer_later(CommandContext& ctx) {
    return [responder = std::move(ctx.call.responder)](helvo::services::engine::CommandResult result) mutable {
        if (result) {
            responder.resolve(to_json_text(*result));
        } else {
            responder.reject_message(result.error());
        }
    };
}

services::engine::PassOnCompletion pass_on_later(CommandContext& ctx) {
    return [responder = std::move(ctx.call.responder)](std::expected<std::string, std::string> answer) mutable {
        if (answer) {
            responder.resolve(std::move(*answer));
        } else {
            responder.reject_message(answer.error());
        }
    };
}

namespace {

// A guided capture's message: only for the served user's own capture, its answer theirs alone (capture_owners.h).
CommandOutcome send_capture_message(CommandContext& ctx, const std::string& type,
                                    std::optional<nlohmann::json> payload) {
    engine::SidecarManager& sidecar = *ctx.state->sidecar;
    const nlohmann::json sent = payload.value_or(nlohmann::json());
    if (auto refused = sidecar.captures.admit(type, sent, ctx.served, ctx.served_epoch)) return fail_message(*refused);
    engine::sidecar_pass_on_async(
        sidecar, type, std::move(payload),
        [responder = std::move(ctx.call.responder), weak = std::weak_ptr<engine::SidecarManager>(ctx.state->sidecar),
         type, sent, user = *ctx.served,
         epoch = ctx.served_epoch](std::expected<std::string, std::string> answer) mutable {
            auto manager = weak.lock();
            std::vector<std::string> orphans;
            const nlohmann::json read = answer ? json::parse(*answer).value_or(nlohmann::json()) : nlohmann::json();
            if (!manager || !manager->captures.take_answer(type, sent, read, user, epoch, orphans)) {
                // Its user left while it was out: nobody's, and a record it names is thrown away.
                if (manager) {
                    shared_task_pool().spawn([manager, orphans = std::move(orphans)] {
                        for (const std::string& id : orphans) {
                            engine::engine_request_async(*manager, "capture.discard", nlohmann::json{{"captureId", id}},
                                                         std::nullopt, [](engine::EngineReply) {});
                        }
                    });
                }
                responder.reject_message(engine::capture_user_changed_text);
                return;
            }
            if (answer) {
                responder.resolve(std::move(*answer));
            } else {
                responder.reject_message(answer.error());
            }
        });
    return answer_deferred();
}

}  // namespace

CommandOutcome cmd_ping_sidecar(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    services::engine::ping_sidecar_async(*ctx.state->sidecar, answer_later(ctx));
    return answer_deferred();
}

bool page_may_send_to_engine(std::string_view msg_type) {
    // What the page itself sends through sidecar_request: handing the signed-in user's key to the engine, giving up
    // a session attach, and the guided capture. Runs, their status, cancelling and prompt answers go through the
    // commands that check whose run it is, sessions through the auth commands. Nothing else goes through: the test
    // stand-in of the engine takes its tests' requests on a connection of its own, never from the program.
    static constexpr std::string_view allowed[] = {
        "crypto.set_master_key", "session.attach.cancel", "capture.status",  "capture.start",
        "capture.read",          "capture.stop",          "capture.discard", "capture.write",
    };
    return std::ranges::find(allowed, msg_type) != std::end(allowed);
}

CommandOutcome cmd_sidecar_request(CommandContext& ctx) {
    auto msg_type = ctx.args.text("msgType");
    if (!page_may_send_to_engine(msg_type))
        return fail_message("Bu motor mesajı doğrudan gönderilemez: " + shown_id(msg_type));
    if (!ctx.state->sidecar) return service_missing(ctx);
    auto payload = ctx.args.opt_value("payload");
    if (engine::is_capture_message(msg_type)) return send_capture_message(ctx, msg_type, std::move(payload));
    services::engine::sidecar_pass_on_async(*ctx.state->sidecar, msg_type, std::move(payload), pass_on_later(ctx));
    return answer_deferred();
}

CommandOutcome cmd_sidecar_status(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    return answer_json(services::engine::sidecar_status(*ctx.state->sidecar));
}

}  // namespace helvo::commands
