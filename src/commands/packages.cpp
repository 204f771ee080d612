#include "commands/packages.h"

#include <string>

#include "common/atomic_file.h"
#include "platform/known_folders.h"
#include "services/package_dirs.h"
#include "services/packages.h"

namespace helvo {

namespace {

// A path from the page that holds NUL would reach the system cut at the NUL, naming another file.
std::expected<void, std::string> check_path_text(const std::string& path) {
    if (path.find('\0') == std::string::npos) return {};
    return std::unexpected(os_error_text(std::make_error_code(std::errc::invalid_argument)));
}

}  // namespace

CommandOutcome cmd_automation_install(CommandContext& ctx) {
    const std::string source_dir = ctx.args.text("sourceDir");
    if (auto checked = check_path_text(source_dir); !checked) return fail_message(checked.error());
    auto installed = install_package_folder(automations_root(), source_dir);
    if (!installed) return fail_message(installed.error());
    return answer_json(nlohmann::json(*installed));
}

CommandOutcome cmd_automation_install_hlv(CommandContext& ctx) {
    const std::string hlv_path = ctx.args.text("hlvPath");
    if (auto checked = check_path_text(hlv_path); !checked) return fail_message(checked.error());
    auto installed = install_package_file(automations_root(), hlv_path, platform::temp_dir());
    if (!installed) return fail_message(installed.error());
    return answer_json(nlohmann::json(*installed));
}

CommandOutcome cmd_automation_delete(CommandContext& ctx) {
    auto deleted = delete_package(automations_root(), ctx.args.text("automationId"));
    if (!deleted) return fail_message(deleted.error());
    return answer_null();
}

CommandOutcome cmd_automation_resume_state(CommandContext& ctx) {
    auto state_dir = state_dir_for(ctx.args.text("automationId"));
    if (!state_dir) return fail_message(state_dir.error());
    return answer_json(resume_state_of(*state_dir));
}

CommandOutcome cmd_automation_resume_clear(CommandContext& ctx) {
    const auto keys = ctx.args.opt_text_list("keys");
    auto state_dir = state_dir_for(ctx.args.text("automationId"));
    if (!state_dir) return fail_message(state_dir.error());
    auto deleted = clear_checkpoints(*state_dir, keys);
    if (!deleted) return fail_message(deleted.error());
    return answer_json(nlohmann::json(*deleted));
}

}  // namespace helvo
