#include "commands/cloud.h"

#include "commands/dispatcher.h"
#include "services/cloud_store.h"
#include "services/keys/crypto.h"

namespace helvo::commands {

using services::cached_profile_json;
using services::cloud_clear_last_user;
using services::cloud_clear_profile;
using services::cloud_clear_tokens;
using services::cloud_get_last_user;
using services::cloud_load_profile;
using services::cloud_load_tokens;
using services::cloud_remember_last_user;
using services::cloud_save_profile;
using services::cloud_save_tokens;
using services::read_cached_profile;
using services::read_stored_auth_tokens;
using services::stored_auth_tokens_json;

CommandOutcome cmd_cloud_save_tokens(CommandContext& ctx) {
    nlohmann::json value = ctx.args.take("tokens");
    auto tokens = read_stored_auth_tokens(value);
    for (auto& [key, member] : value.items()) {
        if (member.is_string()) services::keys::wipe(member.get_ref<std::string&>());
    }
    if (!tokens) return fail_message(tokens.error());  // the dispatcher has read it already
    auto saved = cloud_save_tokens(ctx.args.text("userId"), *tokens);
    if (!saved) return fail_value(saved.error().to_json());
    return answer_null();
}

CommandOutcome cmd_cloud_load_tokens(CommandContext& ctx) {
    services::keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto loaded = cloud_load_tokens(*store, ctx.args.text("userId"));
    if (!loaded) return fail_value(loaded.error().to_json());
    if (!*loaded) return answer_null();
    auto value = stored_auth_tokens_json(**loaded);
    std::string text = to_json_text(value);
    for (auto& [key, member] : value.items()) services::keys::wipe(member.get_ref<std::string&>());
    return text;
}

CommandOutcome cmd_cloud_clear_tokens(CommandContext& ctx) {
    auto cleared = cloud_clear_tokens(ctx.args.text("userId"));
    if (!cleared) return fail_message(cleared.error());
    return answer_null();
}

CommandOutcome cmd_cloud_remember_last_user(CommandContext& ctx) {
    cloud_remember_last_user(ctx.args.text("userId"));
    return answer_null();
}

CommandOutcome cmd_cloud_get_last_user(CommandContext& ctx) {
    services::keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto found = cloud_get_last_user(*store);
    if (!found) return answer_null();
    return answer_json(nlohmann::json(*found));
}

CommandOutcome cmd_cloud_clear_last_user(CommandContext&) {
    cloud_clear_last_user();
    return answer_null();
}

CommandOutcome cmd_cloud_save_profile(CommandContext& ctx) {
    auto profile = read_cached_profile(ctx.args.value("profile"));
    if (!profile) return fail_message(profile.error());
    return answer_of(cloud_save_profile(ctx.args.text("userId"), *profile));
}

CommandOutcome cmd_cloud_load_profile(CommandContext& ctx) {
    services::keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto profile = cloud_load_profile(*store, ctx.args.text("userId"));
    if (!profile) return answer_null();
    return answer_json(cached_profile_json(*profile));
}

CommandOutcome cmd_cloud_clear_profile(CommandContext& ctx) {
    cloud_clear_profile(ctx.args.text("userId"));
    return answer_null();
}

}  // namespace helvo::commands
