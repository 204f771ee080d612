#pragma once
// The page's commands on the store of installed automation packages and their resume checkpoints. All run where
// the dispatcher runs synchronous commands; none tells the engine of a change.

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_automation_install(CommandContext& ctx);
CommandOutcome cmd_automation_install_hlv(CommandContext& ctx);
CommandOutcome cmd_automation_delete(CommandContext& ctx);
CommandOutcome cmd_automation_resume_state(CommandContext& ctx);
CommandOutcome cmd_automation_resume_clear(CommandContext& ctx);

}  // namespace helvo::commands
