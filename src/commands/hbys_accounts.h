#pragma once
// The page's commands on the saved HBYS logins: each reads its arguments and calls the account store
// (services/hbys_accounts.h) for the signed-in user. Without one, the lists and answers are empty, and saving,
// removing and deleting are refused with no_user_text. Passwords given or answered are wiped once sent on.

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_hbys_accounts_list(CommandContext& ctx);
CommandOutcome cmd_hbys_accounts_save(CommandContext& ctx);
CommandOutcome cmd_hbys_accounts_remove(CommandContext& ctx);
CommandOutcome cmd_hbys_get_credentials_info(CommandContext& ctx);
CommandOutcome cmd_hbys_credentials_for_engine(CommandContext& ctx);
CommandOutcome cmd_hbys_delete_credentials(CommandContext& ctx);

}  // namespace helvo::commands
