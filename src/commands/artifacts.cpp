#include "commands/artifacts.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "services/user_data/storage.h"

namespace helvo::commands {

namespace fs = std::filesystem;
namespace user_data = services::user_data;

namespace {}  // namespace

std::expected<void, std::string> open_output_path(const std::string& path,
                                                  const std::vector<user_data::RunOutputRoot>& roots,
                                                  const platform::LauncherCommand& launcher) {
    if (!user_data::is_inside_output_roots(path, roots)) return std::unexpected(std::string(invalid_output_path_text));
    // It may have gone since the check.
    if (!path_exists(path)) return std::unexpected(std::string("Dosya veya klasör bulunamadı"));
    return platform::open_with_launcher(launcher, path, std::chrono::seconds(10));
}

CommandOutcome cmd_artifact_run_list(CommandContext&) {
    auto runs = nlohmann::ordered_json::array();
    for (const user_data::RunFolderSummary& run :
         user_data::list_output_runs(user_data::output_roots(), user_data::dev_automations_dir())) {
        runs.push_back(user_data::to_ordered_json(run));
    }
    return answer_json(runs);
}

CommandOutcome cmd_artifact_run_files(CommandContext& ctx) {
    const fs::path dir(ctx.args.text("dir"));
    if (!user_data::is_inside_output_roots(dir)) return fail_message(invalid_output_path_text);
    auto files = nlohmann::ordered_json::array();
    for (const user_data::RunFileEntry& entry : user_data::list_run_files(dir))
        files.push_back(user_data::to_ordered_json(entry));
    return answer_json(files);
}

CommandOutcome cmd_artifact_open_path(CommandContext& ctx) {
    auto opened = open_output_path(ctx.args.text("path"), user_data::output_roots(), platform::default_launcher());
    if (!opened) return fail_message(opened.error());
    return answer_null();
}

CommandOutcome cmd_outputs_root_path(CommandContext&) {
    auto root = user_data::primary_output_root();
    if (!root) return fail_message(root.error());
    return answer_json(nlohmann::json(user_data::path_display(*root)));
}

}  // namespace helvo::commands
