#pragma once
// The page's diagnostics commands: the bundle preview, the log folder (opened or as text) and the problem report.
// diagnostic_open_log_dir waits for the desktop's launcher and diagnostic_submit for the cloud service: both run as
// tasks; the others are synchronous.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"

namespace helvo::commands {

CommandOutcome cmd_diagnostic_collect_bundle(CommandContext& ctx);
CommandOutcome cmd_diagnostic_open_log_dir(CommandContext& ctx);
CommandOutcome cmd_diagnostic_log_dir_path(CommandContext& ctx);
CommandOutcome cmd_diagnostic_submit(CommandContext& ctx);
CommandOutcome cmd_diagnostic_previous_crash(CommandContext& ctx);

// The argument check of `SubmitDiagnosticArgs` (object or five values in order).
std::optional<std::string> check_submit_diagnostic_args(const nlohmann::json& value);

}  // namespace helvo::commands
