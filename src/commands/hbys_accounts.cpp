#include "commands/hbys_accounts.h"

#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "commands/password_arg.h"
#include "services/keys/crypto.h"
#include "services/hbys_accounts.h"

namespace helvo::commands {

namespace keys = services::keys;

using services::hbys_accounts_list;
using services::hbys_accounts_remove;
using services::hbys_accounts_save;
using services::hbys_credentials_for_engine;
using services::hbys_delete_credentials;
using services::hbys_get_credentials_info;
using services::read_hbys_account;

CommandOutcome cmd_hbys_accounts_list(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    return answer_json(hbys_accounts_list(*store));
}

CommandOutcome cmd_hbys_accounts_save(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    PasswordArg password(ctx.args);
    if (!store) return store_missing(ctx);
    auto account = read_hbys_account(ctx.args.value("account"));
    if (!account) return fail_message(account.error());  // the dispatcher has read it already
    std::optional<std::string> given;
    if (password.present()) given = password.text();
    auto saved = hbys_accounts_save(*store, *account, given);
    if (given) keys::wipe(*given);
    return answer_of(saved);
}

CommandOutcome cmd_hbys_accounts_remove(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    return answer_of(hbys_accounts_remove(*store, ctx.args.text("username")));
}

CommandOutcome cmd_hbys_get_credentials_info(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    return answer_of(hbys_get_credentials_info(*store));
}

CommandOutcome cmd_hbys_credentials_for_engine(CommandContext& ctx) {
    keys::CredentialStore* store = store_of(ctx);
    if (!store) return store_missing(ctx);
    auto found = hbys_credentials_for_engine(*store);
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
    return answer_of(hbys_delete_credentials(*store));
}

}  // namespace helvo::commands
