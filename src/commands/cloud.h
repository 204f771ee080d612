#pragma once
// The page's commands on the cloud account store: each reads its arguments and calls the store
// (services/cloud_store.h). Tokens read from the arguments or answered are wiped once sent on.

#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// The dispatcher's refusal of a session or profile command for anybody but the served user (or, while nobody is
// served, the user remembered for the next start): user_rule.h.
inline constexpr std::string_view session_not_theirs_text =
    "Yalnızca oturum açan kullanıcının kayıtlı oturumu kullanılabilir.";

CommandOutcome cmd_cloud_save_tokens(CommandContext& ctx);
CommandOutcome cmd_cloud_load_tokens(CommandContext& ctx);
CommandOutcome cmd_cloud_clear_tokens(CommandContext& ctx);
CommandOutcome cmd_cloud_remember_last_user(CommandContext& ctx);
CommandOutcome cmd_cloud_get_last_user(CommandContext& ctx);
CommandOutcome cmd_cloud_clear_last_user(CommandContext& ctx);
CommandOutcome cmd_cloud_save_profile(CommandContext& ctx);
CommandOutcome cmd_cloud_load_profile(CommandContext& ctx);
CommandOutcome cmd_cloud_clear_profile(CommandContext& ctx);

}  // namespace helvo::commands
