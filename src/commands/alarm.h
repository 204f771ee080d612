#pragma once
// The page's alarm commands: the rules of the active user (read and saved whole) and the alarm state (read,
// dismiss, snooze). All run synchronously on the dispatcher's thread.

#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// alarm_set_rules with a `userId` that is not the served user's: the dispatcher refuses it, nothing is written.
inline constexpr std::string_view alarm_rules_other_user_text =
    "Bildirim kuralları başka bir kullanıcı için açılmıştı; değişiklik kaydedilmedi.";

CommandOutcome cmd_alarm_get_rules(CommandContext& ctx);
CommandOutcome cmd_alarm_set_rules(CommandContext& ctx);
CommandOutcome cmd_alarm_get_state(CommandContext& ctx);
CommandOutcome cmd_alarm_dismiss(CommandContext& ctx);
CommandOutcome cmd_alarm_dismiss_all(CommandContext& ctx);
CommandOutcome cmd_alarm_snooze(CommandContext& ctx);
CommandOutcome cmd_alarm_cancel_snooze(CommandContext& ctx);

}  // namespace helvo::commands
