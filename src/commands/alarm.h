#pragma once
// The page's alarm commands: the rules of the active user (read and saved whole) and the alarm state (read,
// dismiss, snooze). All run synchronously on the dispatcher's thread.

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_alarm_get_rules(CommandContext& ctx);
CommandOutcome cmd_alarm_set_rules(CommandContext& ctx);
CommandOutcome cmd_alarm_get_state(CommandContext& ctx);
CommandOutcome cmd_alarm_dismiss(CommandContext& ctx);
CommandOutcome cmd_alarm_dismiss_all(CommandContext& ctx);
CommandOutcome cmd_alarm_snooze(CommandContext& ctx);
CommandOutcome cmd_alarm_cancel_snooze(CommandContext& ctx);

}  // namespace helvo::commands
