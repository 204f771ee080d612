#pragma once
// The page's commands of the run-report queue and of the current user.

#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// The dispatcher's refusal of usage_pending for a user the program does not serve.
inline constexpr std::string_view usage_not_theirs_text =
    "Yalnızca oturum açmış kullanıcının koşu bildirimleri okunabilir.";

// usage_pending {userId} -> the user's waiting reports (at most 100), each with its keys in their fixed order.
CommandOutcome cmd_usage_pending(CommandContext& ctx);
// usage_ack {runIds} -> how many queue entries were removed.
CommandOutcome cmd_usage_ack(CommandContext& ctx);
// set_current_user {userId: text or null} -> null; refuses an id that cannot be a folder name. The runs of every
// other user stop; on a change of user, consultation polling stops, the consultations are forgotten and the silent
// re-login is handed over (services/consultation/watchdog.h).
CommandOutcome cmd_set_current_user(CommandContext& ctx);
// get_current_user -> the user the program serves when the call arrives, or null: what a window that does not
// follow the signing in (a report window) reads and writes as.
CommandOutcome cmd_get_current_user(CommandContext& ctx);

}  // namespace helvo::commands
