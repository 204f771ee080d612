#include "commands/packages.h"

#include <string>

#include "platform/known_folders.h"
#include "services/packages/checkpoint_owners.h"
#include "services/packages/package_dirs.h"
#include "services/packages/packages.h"

namespace helvo::commands {

namespace packages = services::packages;

CommandOutcome cmd_automation_install(CommandContext& ctx) {
    // The dispatcher has already refused a path holding NUL (a path argument).
    auto installed = packages::install_package_folder(packages::automations_root(), ctx.args.text("sourceDir"));
    if (!installed) return fail_message(installed.error());
    return answer_json(nlohmann::json(*installed));
}

CommandOutcome cmd_automation_install_hlv(CommandContext& ctx) {
    auto installed =
        packages::install_package_file(packages::automations_root(), ctx.args.text("hlvPath"), platform::temp_dir());
    if (!installed) return fail_message(installed.error());
    return answer_json(nlohmann::json(*installed));
}

CommandOutcome cmd_automation_delete(CommandContext& ctx) {
    auto deleted = packages::delete_package(packages::automations_root(), ctx.args.text("automationId"));
    if (!deleted) return fail_message(deleted.error());
    return answer_null();
}

// The served user's own checkpoints, in the state folder or set aside: another clinician's interrupted run is
// neither offered nor deleted (services/packages/checkpoint_owners.h).
CommandOutcome cmd_automation_resume_state(CommandContext& ctx) {
    auto state_dir = packages::state_dir_for(ctx.args.text("automationId"));
    if (!state_dir) return fail_message(state_dir.error());
    return answer_json(packages::resume_state_of_files(packages::checkpoints_of(*state_dir, ctx.served)));
}

CommandOutcome cmd_automation_resume_clear(CommandContext& ctx) {
    const auto keys = ctx.args.opt_text_list("keys");
    auto state_dir = packages::state_dir_for(ctx.args.text("automationId"));
    if (!state_dir) return fail_message(state_dir.error());
    auto deleted = packages::clear_checkpoint_files(packages::checkpoints_of(*state_dir, ctx.served), keys);
    if (!deleted) return fail_message(deleted.error());
    return answer_json(nlohmann::json(*deleted));
}

}  // namespace helvo::commands
