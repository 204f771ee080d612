#pragma once
// The page's consultation commands: the list, read marks, clearing, counts, a fetch on demand, the HBYS probe,
// polling and night duty.

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_consultation_get_all(CommandContext& ctx);
CommandOutcome cmd_consultation_mark_read(CommandContext& ctx);
CommandOutcome cmd_consultation_clear(CommandContext& ctx);
CommandOutcome cmd_consultation_pending_count(CommandContext& ctx);
CommandOutcome cmd_consultation_fetch_now(CommandContext& ctx);
CommandOutcome cmd_hbys_check_reachable(CommandContext& ctx);
CommandOutcome cmd_consultation_start_polling(CommandContext& ctx);
CommandOutcome cmd_consultation_stop_polling(CommandContext& ctx);
CommandOutcome cmd_consultation_set_night_duty(CommandContext& ctx);
// A development tool, refused in this build.
CommandOutcome cmd_consultation_inject_dummy(CommandContext& ctx);

}  // namespace helvo::commands
