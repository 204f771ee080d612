#pragma once
// The engine's commands (ping, pass-through request, status) and the completions every command that waits on the
// engine answers with.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "commands/dispatcher.h"
#include "services/engine/bridge.h"

namespace helvo::commands {

// The engine's commands answer from the thread that completes their request (the engine's reader or the
// time-out timer), so no pool thread waits on the engine. The completion takes the call's responder; the body
// then returns answer_deferred().
services::engine::CommandCompletion answer_later(CommandContext& ctx);
// The same for a reply handed on as the engine wrote it (sidecar_pass_on_async).
services::engine::PassOnCompletion pass_on_later(CommandContext& ctx);

// Whether sidecar_request passes a message of this type on to the engine (the types the page sends there).
bool page_may_send_to_engine(std::string_view msg_type);

CommandOutcome cmd_ping_sidecar(CommandContext& ctx);
CommandOutcome cmd_sidecar_request(CommandContext& ctx);
CommandOutcome cmd_sidecar_status(CommandContext& ctx);

}  // namespace helvo::commands
