#include "commands/routed.h"

#include "commands/config.h"
#include "commands/mod.h"
#include "commands/crypto.h"
#include "commands/password_arg.h"
#include "services/config.h"
#include "services/crypto.h"
#include "services/crypto_backup.h"
#include "services/sidecar.h"

namespace helvo {

namespace {

template <class T>
CommandOutcome answer_text(const std::expected<T, std::string>& result) {
    if (!result) return fail_message(result.error());
    return answer_json(nlohmann::json(*result));
}

}  // namespace

CommandCompletion answer_later(CommandContext& ctx) {
    return [responder = std::move(ctx.call.responder)](helvo::CommandResult result) mutable {
        if (result) {
            responder.resolve(to_json_text(*result));
        } else {
            responder.reject_message(result.error());
        }
    };
}

PassOnCompletion pass_on_later(CommandContext& ctx) {
    return [responder = std::move(ctx.call.responder)](std::expected<std::string, std::string> answer) mutable {
        if (answer) {
            responder.resolve(std::move(*answer));
        } else {
            responder.reject_message(answer.error());
        }
    };
}

CommandOutcome service_missing(CommandContext& ctx) {
    return fail_message(std::string(kNotAvailablePrefix) + std::string(ctx.cmd));
}

CommandOutcome cmd_config_get(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_json(commands::config_get(*ctx.state->config, ctx.args.text("key")));
}

CommandOutcome cmd_config_set(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    auto set = commands::config_set(*ctx.state->config, ctx.args.text("key"), ctx.args.take("value"));
    if (!set) return fail_message(set.error());
    return answer_null();
}

// Whether this start found the crash marker of the previous run.
CommandOutcome cmd_diagnostic_previous_crash(CommandContext& ctx) {
    return answer_json(nlohmann::json(ctx.state->previous_crash));
}

CommandOutcome cmd_ping_sidecar(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    ping_sidecar_async(*ctx.state->sidecar, answer_later(ctx));
    return answer_deferred();
}

CommandOutcome cmd_sidecar_request(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    auto msg_type = ctx.args.text("msgType");
    auto payload = ctx.args.opt_value("payload");
    sidecar_pass_on_async(*ctx.state->sidecar, msg_type, std::move(payload), pass_on_later(ctx));
    return answer_deferred();
}

CommandOutcome cmd_sidecar_status(CommandContext& ctx) {
    if (!ctx.state->sidecar) return service_missing(ctx);
    return answer_json(sidecar_status(*ctx.state->sidecar));
}

CommandOutcome cmd_crypto_get_master_key(CommandContext& ctx) {
    return answer_text(commands::crypto_get_master_key(ctx.args.opt_text("userId")));
}

CommandOutcome cmd_crypto_provision_master_key(CommandContext& ctx) {
    return answer_text(commands::crypto_provision_master_key(ctx.args.opt_text("userId")));
}

CommandOutcome cmd_crypto_build_key_backup(CommandContext& ctx) {
    PasswordArg password(ctx.args);
    auto backup = commands::crypto_build_key_backup(ctx.args.opt_text("userId"), password.text());
    if (!backup) return fail_message(backup.error());
    return answer_json(*backup);
}

CommandOutcome cmd_crypto_restore_key_backup(CommandContext& ctx) {
    auto params = crypto::kdf_params_from_json(ctx.args.value("kdfParams"));
    if (!params) return fail_message(params.error());
    PasswordArg password(ctx.args);
    auto restored = commands::crypto_restore_key_backup(ctx.args.opt_text("userId"), password.text(),
                                                        ctx.args.text("blob"), *params);
    if (!restored) return fail_message(restored.error());
    return answer_null();
}

CommandOutcome cmd_crypto_probe_key_state(CommandContext& ctx) {
    return answer_text(commands::crypto_probe_key_state(ctx.args.opt_text("userId")));
}

std::optional<std::string> check_kdf_params(const nlohmann::json& value) {
    auto params = crypto::kdf_params_from_json(value);
    if (params) return std::nullopt;
    return params.error();
}

}  // namespace helvo
