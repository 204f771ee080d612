#pragma once
// The page's commands on signed marketplace packages: install and uninstall (tasks: they await the engine's
// restart check) and the signature check alone.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_marketplace_install(CommandContext& ctx);
CommandOutcome cmd_marketplace_uninstall(CommandContext& ctx);
CommandOutcome cmd_marketplace_verify(CommandContext& ctx);

// The artifact argument as the dispatcher checks it.
std::optional<std::string> check_package_artifact(const nlohmann::json& value);

}  // namespace helvo::commands
