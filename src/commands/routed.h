#pragma once
// Arms that hand a call to the command functions of other areas (configuration, engine bridge, keys): they take
// the arguments the dispatcher has read, call the area's function and turn its result into the answer.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/sidecar.h"

namespace helvo {

// The engine's commands answer from the thread that completes their request (the engine's reader or the
// time-out timer), so no pool thread waits on the engine. The completion takes the call's responder; the body
// then returns answer_deferred().
CommandCompletion answer_later(CommandContext& ctx);
// The same for a reply handed on as the engine wrote it (sidecar_pass_on_async).
PassOnCompletion pass_on_later(CommandContext& ctx);

// The answer of a command whose part of the program is missing from this build's start-up.
CommandOutcome service_missing(CommandContext& ctx);

CommandOutcome cmd_config_get(CommandContext& ctx);
CommandOutcome cmd_config_set(CommandContext& ctx);
CommandOutcome cmd_diagnostic_previous_crash(CommandContext& ctx);

CommandOutcome cmd_ping_sidecar(CommandContext& ctx);
CommandOutcome cmd_sidecar_request(CommandContext& ctx);
CommandOutcome cmd_sidecar_status(CommandContext& ctx);

CommandOutcome cmd_crypto_get_master_key(CommandContext& ctx);
CommandOutcome cmd_crypto_provision_master_key(CommandContext& ctx);
CommandOutcome cmd_crypto_build_key_backup(CommandContext& ctx);
CommandOutcome cmd_crypto_restore_key_backup(CommandContext& ctx);
CommandOutcome cmd_crypto_probe_key_state(CommandContext& ctx);

// The key backup's parameters as the page sends them, checked by the key service's reader.
std::optional<std::string> check_kdf_params(const nlohmann::json& value);

}  // namespace helvo
