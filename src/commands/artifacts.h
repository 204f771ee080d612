#pragma once
// The page's commands on run output folders: the runs below every output root, the entries of one run folder,
// opening a file or folder of a run, and the primary root's path. The listings run as tasks and never fail; the
// open runs as a task too, since the desktop's launcher can take seconds.

#include <expected>
#include <string>
#include <vector>

#include "commands/context.h"
#include "platform/desktop_launcher.h"
#include "services/user_data/output_roots.h"

namespace helvo::commands {

inline constexpr const char* invalid_output_path_text = "Geçersiz çıktı yolu";

// Opens `path` with `launcher` when it lies inside one of `roots` and still exists. Errors: "Geçersiz çıktı
// yolu", "Dosya veya klasör bulunamadı", or the launcher's own text.
std::expected<void, std::string> open_output_path(const std::string& path,
                                                  const std::vector<services::user_data::RunOutputRoot>& roots,
                                                  const platform::LauncherCommand& launcher);

CommandOutcome cmd_artifact_run_list(CommandContext& ctx);
CommandOutcome cmd_artifact_run_files(CommandContext& ctx);
CommandOutcome cmd_artifact_open_path(CommandContext& ctx);
CommandOutcome cmd_outputs_root_path(CommandContext& ctx);

}  // namespace helvo::commands
