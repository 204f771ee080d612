#pragma once
// What a command's body receives from the dispatcher.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_state.h"
#include "commands/args.h"
#include "commands/result.h"
#include "invoke_call.h"

namespace helvo::commands {

struct CommandContext {
    std::string_view cmd;
    AppState* state;   // set for the commands that take the managed state; may be null for the others
    Args& args;        // read and checked by the dispatcher before the body runs
    InvokeCall& call;  // the window that made the call; the responder is the dispatcher's to use
    // The user the program served when the call arrived (nobody: none). A command run later as a task acts for
    // that user, whoever is served by then.
    std::optional<std::string> served;
    // The count of changes of user when the call arrived (services::user_data::current_served): an answer that
    // comes back after the next change is nobody's.
    std::uint64_t served_epoch = 0;
};

using CommandBody = CommandOutcome (*)(CommandContext& ctx);

}  // namespace helvo::commands
