#include "commands/hbys_accounts.h"

#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "commands/password_arg.h"
#include "services/keys/crypto.h"
#include "services/hbys_accounts.h"

namespace helvo::commands {

namespace keys = services::keys;

using services::current_hbys_owner;
using services::hbys_accounts_list;
using services::hbys_accounts_remove;
using services::hbys_accounts_save;
using services::hbys_credentials_for_engine;
using services::hbys_delete_credentials;
using services::hbys_get_credentials_info;
using services::read_hbys_account;

namespace {

// Without a signed-in user there is no one whose logins a command could read or change.
CommandOutcome no_user() { return fail_message(std::string(services::no_user_text)); }

}  // namespace

CommandOutcome cmd_hbys_accounts_list(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto owner = current_hbys_owner();
    if (!owner) return answer_json(nlohmann::ordered_json::array());
    return answer_json(hbys_accounts_list(*store, *owner));
}

CommandOutcome cmd_hbys_accounts_save(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    PasswordArg password(ctx.args);
    if (!store) return store_missing(ctx);
    auto account = read_hbys_account(ctx.args.value("account"));
    if (!account) return fail_message(account.error());  // the dispatcher has read it already
    auto owner = current_hbys_owner();
    if (!owner) return no_user();
    std::optional<std::string> given;
    if (password.present()) given = password.text();
    auto saved = hbys_accounts_save(*store, *owner, *account, given);
    if (given) keys::wipe(*given);
    return answer_of(saved);
}

CommandOutcome cmd_hbys_accounts_remove(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto owner = current_hbys_owner();
    if (!owner) return no_user();
    return answer_of(hbys_accounts_remove(*store, *owner, ctx.args.text("username")));
}

CommandOutcome cmd_hbys_get_credentials_info(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto owner = current_hbys_owner();
    if (!owner) return answer_json(nlohmann::ordered_json{{"hasSaved", false}, {"username", nullptr}});
    return answer_of(hbys_get_credentials_info(*store, *owner));
}

CommandOutcome cmd_hbys_credentials_for_engine(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto owner = current_hbys_owner();
    if (!owner) return answer_null();
    auto found = hbys_credentials_for_engine(*store, *owner);
    if (!found) return fail_message(found.error());
    if (!*found) return answer_null();
    nlohmann::json pair = nlohmann::json::array({(*found)->first, (*found)->second});
    std::string text = to_json_text(pair);
    keys::wipe((*found)->second);
    keys::wipe(pair[1].get_ref<std::string&>());
    return text;
}

CommandOutcome cmd_hbys_delete_credentials(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto owner = current_hbys_owner();
    // Like saving and removing: nothing to delete for nobody, said as such rather than as done.
    if (!owner) return no_user();
    return answer_of(hbys_delete_credentials(*store, *owner));
}

}  // namespace helvo::commands
