#pragma once
// Commands whose bodies the dispatcher carries itself.

#include "commands/context.h"

namespace helvo {

CommandOutcome cmd_consultation_inject_dummy(CommandContext& ctx);

}  // namespace helvo
