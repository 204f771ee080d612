#include "commands/inline.h"

namespace helvo {

CommandOutcome cmd_consultation_inject_dummy(CommandContext&) {
    return fail_message("Dev tools disabled in release build");
}

}  // namespace helvo
