#include "commands/diagnostics.h"

#include "app_context.h"
#include "commands/routed.h"
#include "platform/desktop_launcher.h"
#include "services/config.h"
#include "services/diagnostics.h"
#include "services/log.h"
#include "services/storage.h"

namespace helvo {

namespace {

// The cloud service's base address: the configured `cloud.apiUrl` when it is a text, else the built-in one.
std::string cloud_base_url(AppState* state) {
    if (state && state->config) {
        if (auto cloud = state->config->get_section("cloud"); cloud && cloud->is_object()) {
            if (auto it = cloud->find("apiUrl"); it != cloud->end() && it->is_string()) return it->get<std::string>();
        }
    }
    return std::string(cloud_service_url);
}

}  // namespace

std::optional<std::string> check_submit_diagnostic_args(const nlohmann::json& value) {
    auto read = services::read_submit_diagnostic_args(value);
    if (read) return std::nullopt;
    return std::move(read.error());
}

CommandOutcome cmd_diagnostic_collect_bundle(CommandContext& ctx) {
    std::optional<nlohmann::json> client_state = ctx.args.opt_value("clientState");
    return answer_json(services::build_diagnostic_bundle(ctx.args.opt_count("lines"), std::move(client_state)));
}

CommandOutcome cmd_diagnostic_open_log_dir(CommandContext&) {
    const auto folder = log::log_dir();
    if (auto opened = open_with_default_application(folder.native()); !opened) return fail_message(opened.error());
    return answer_json(nlohmann::json(services::path_display(folder)));
}

CommandOutcome cmd_diagnostic_log_dir_path(CommandContext&) {
    return answer_json(nlohmann::json(services::path_display(log::log_dir())));
}

CommandOutcome cmd_diagnostic_submit(CommandContext& ctx) {
    auto args = services::read_submit_diagnostic_args(ctx.args.value("args"));
    // The dispatcher has read the same value with the same reader.
    if (!args) return fail_message(args.error());
    auto submitted = services::submit_diagnostic(*args, cloud_base_url(ctx.state));
    if (!submitted) return fail_message(submitted.error());
    return answer_json(nlohmann::json{{"reportId", *submitted}});
}

}  // namespace helvo
