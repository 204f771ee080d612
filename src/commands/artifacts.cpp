#include "commands/artifacts.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "services/user_data/storage.h"

namespace helvo {

namespace fs = std::filesystem;

namespace {

}  // namespace

std::expected<void, std::string> open_output_path(const std::string& path, const std::vector<RunOutputRoot>& roots,
                                                  const LauncherCommand& launcher) {
    if (!is_inside_output_roots(path, roots)) return std::unexpected(std::string(invalid_output_path_text));
    // It may have gone since the check.
    if (!path_exists(path)) return std::unexpected(std::string("Dosya veya klasör bulunamadı"));
    return open_with_launcher(launcher, path, std::chrono::seconds(10));
}

CommandOutcome cmd_artifact_run_list(CommandContext&) {
    auto runs = nlohmann::ordered_json::array();
    for (const RunFolderSummary& run : list_output_runs(output_roots(), dev_automations_dir())) {
        runs.push_back(to_ordered_json(run));
    }
    return answer_json(runs);
}

CommandOutcome cmd_artifact_run_files(CommandContext& ctx) {
    const fs::path dir(ctx.args.text("dir"));
    if (!is_inside_output_roots(dir)) return fail_message(invalid_output_path_text);
    auto files = nlohmann::ordered_json::array();
    for (const RunFileEntry& entry : list_run_files(dir)) files.push_back(to_ordered_json(entry));
    return answer_json(files);
}

CommandOutcome cmd_artifact_open_path(CommandContext& ctx) {
    auto opened = open_output_path(ctx.args.text("path"), output_roots(), default_launcher());
    if (!opened) return fail_message(opened.error());
    return answer_null();
}

CommandOutcome cmd_outputs_root_path(CommandContext&) {
    auto root = primary_output_root();
    if (!root) return fail_message(root.error());
    return answer_json(nlohmann::json(services::path_display(*root)));
}

}  // namespace helvo
