#include "commands/engine.h"

#include "services/engine/bridge.h"

namespace helvo::commands {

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

CommandOutcome cmd_ping_sidecar(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    services::engine::ping_sidecar_async(*ctx.state->sidecar, answer_later(ctx));
    return answer_deferred();
}

CommandOutcome cmd_sidecar_request(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    auto msg_type = ctx.args.text("msgType");
    auto payload = ctx.args.opt_value("payload");
    services::engine::sidecar_pass_on_async(*ctx.state->sidecar, msg_type, std::move(payload), pass_on_later(ctx));
    return answer_deferred();
}

CommandOutcome cmd_sidecar_status(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    return answer_json(services::engine::sidecar_status(*ctx.state->sidecar));
}

}  // namespace helvo::commands
