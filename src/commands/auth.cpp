#include "commands/auth.h"

#include <utility>

#include "commands/engine.h"
#include "common/unicode.h"
#include "services/config.h"
#include "services/keys/crypto.h"
#include "services/user_data/data_dir.h"
#include "task_pool.h"

namespace helvo::commands {

namespace engine = services::engine;

namespace {

// Wipes the password inside the page's own value of the argument (object or positional form).
void wipe_password_in(nlohmann::json& value) {
    nlohmann::json* password = nullptr;
    if (value.is_object()) {
        if (auto it = value.find("password"); it != value.end()) password = &*it;
    } else if (value.is_array() && value.size() > 1) {
        password = &value[1];
    }
    if (password && password->is_string()) services::keys::wipe(password->get_ref<std::string&>());
}

// The engine bridge of the call, or nothing when this build started none.
engine::SidecarManager* sidecar_of(CommandContext& ctx) { return ctx.state ? ctx.state->sidecar.get() : nullptr; }

AttachResult user_changed_result() {
    return {false, std::string(attach_user_changed_text), std::string(attach_code_unknown)};
}

// Sends one "session.attach" and answers the call with its AttachResult, whatever happens. The login is the
// calling user's: a change of user ends it (set_current_user), and one that answers only afterwards is closed
// again should it have opened, its call told the user changed.
CommandOutcome send_attach(CommandContext& ctx, nlohmann::json payload) {
    engine::SidecarManager* sidecar = sidecar_of(ctx);
    if (!sidecar) {
        return answer_json(
            attach_result_json(attach_result_from_reply(std::unexpected(engine::SidecarError::not_running()))));
    }
    const std::string account = ctx.args.text("accountId");
    if (!sidecar->note_page_session(account, ctx.served_epoch))
        return answer_json(attach_result_json(user_changed_result()));
    // A login asked for now is heard of again, whatever a login of a user who left did before it.
    sidecar->unmute_session(account);
    engine::engine_request_async(
        *sidecar, "session.attach", std::move(payload), std::nullopt,
        [responder = std::move(ctx.call.responder), weak = std::weak_ptr<engine::SidecarManager>(ctx.state->sidecar),
         account, epoch = ctx.served_epoch](engine::EngineReply reply) mutable {
            AttachResult result = attach_result_from_reply(reply);
            if (!services::user_data::still_served(epoch)) {
                if (result.success) {
                    // Opened for a user who has left: nobody's, closed at once (off the engine's reader).
                    shared_task_pool().spawn([weak, account] {
                        if (auto manager = weak.lock()) {
                            engine::engine_request_async(*manager, "session.close",
                                                         nlohmann::json{{"accountId", account}}, std::nullopt,
                                                         [](engine::EngineReply) {});
                        }
                    });
                }
                result = user_changed_result();
            }
            responder.resolve(to_json_text(attach_result_json(result)));
        });
    return answer_deferred();
}

// The three pass-through commands: {accountId} with the usual time-out.
CommandOutcome send_account_request(CommandContext& ctx, std::string_view type) {
    engine::SidecarManager* sidecar = sidecar_of(ctx);
    if (!sidecar) return service_missing(ctx);
    nlohmann::json payload = {{"accountId", ctx.args.text("accountId")}};
    engine::sidecar_pass_on_async(*sidecar, std::string(type), std::move(payload), pass_on_later(ctx));
    return answer_deferred();
}

}  // namespace

// ---- AttachResult

nlohmann::ordered_json attach_result_json(const AttachResult& result) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["success"] = result.success;
    out["error"] = result.error ? nlohmann::ordered_json(*result.error) : nlohmann::ordered_json();
    out["code"] = result.code ? nlohmann::ordered_json(*result.code) : nlohmann::ordered_json();
    return out;
}

AttachResult attach_result_from_reply(const engine::EngineReply& reply) {
    if (!reply) return {false, reply.error().text(), std::string(attach_code_sidecar_not_ready)};
    const std::optional<nlohmann::json>& payload = *reply;
    AttachResult result;
    if (!payload || !payload->is_object()) return result;
    if (auto it = payload->find("success"); it != payload->end() && it->is_boolean()) result.success = it->get<bool>();
    if (auto it = payload->find("error"); it != payload->end() && it->is_string())
        result.error = it->get<std::string>();
    if (auto it = payload->find("code"); it != payload->end() && it->is_string()) result.code = it->get<std::string>();
    return result;
}

bool is_blank_address(std::string_view url) { return unicode::trim_white_space(url).empty(); }

// ---- commands

CommandOutcome cmd_auth_attach(CommandContext& ctx) {
    const std::string account_id = ctx.args.text("accountId");
    std::optional<services::consultation::SilentLoginPayload> silent_login;
    if (ctx.args.opt_value("silentLogin")) {
        nlohmann::json value = ctx.args.take("silentLogin");
        auto read = services::consultation::silent_login_from_json(value);
        wipe_password_in(value);
        // The dispatcher has already checked the value, so this read cannot fail.
        if (read) silent_login = std::move(*read);
    }
    std::string url;
    if (ctx.state && ctx.state->config) url = services::config_snapshot(*ctx.state->config).hbys.url;
    if (is_blank_address(url)) {
        return answer_json(
            attach_result_json({false, std::string(attach_no_hbys_url_text), std::string(attach_code_unknown)}));
    }
    nlohmann::json payload = services::consultation::attach_payload(account_id, url, silent_login);
    return send_attach(ctx, std::move(payload));
}

CommandOutcome cmd_auth_attach_target(CommandContext& ctx) {
    const std::string url = ctx.args.text("url");
    if (is_blank_address(url)) {
        return answer_json(
            attach_result_json({false, std::string(attach_empty_target_text), std::string(attach_code_unknown)}));
    }
    return send_attach(ctx, services::consultation::attach_target_payload(ctx.args.text("accountId"), url,
                                                                          ctx.args.opt_text("successSelector")));
}

CommandOutcome cmd_auth_authorize(CommandContext& ctx) {
    // Only a login the served user's own page started may be confirmed: one a user who left started ended with them.
    engine::SidecarManager* sidecar = sidecar_of(ctx);
    if (sidecar && (!sidecar->page_session_noted(ctx.args.text("accountId")) ||
                    !services::user_data::still_served(ctx.served_epoch))) {
        return answer_json(nlohmann::json(false));
    }
    return send_account_request(ctx, "session.authorize");
}

CommandOutcome cmd_auth_logout(CommandContext& ctx) {
    // Closed by the page itself: nothing left for a change of user to close.
    if (engine::SidecarManager* sidecar = sidecar_of(ctx)) sidecar->forget_page_session(ctx.args.text("accountId"));
    return send_account_request(ctx, "session.close");
}

CommandOutcome cmd_auth_check_session(CommandContext& ctx) { return send_account_request(ctx, "session.check"); }

}  // namespace helvo::commands
