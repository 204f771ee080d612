#include "commands/diagnostics.h"

#include <algorithm>
#include <cctype>

#include "app_context.h"
#include "commands/engine.h"
#include "platform/cloud_standin_route.h"
#include "platform/desktop_launcher.h"
#include "services/config.h"
#include "services/diagnostics/diagnostics.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::commands {

namespace log = services::diagnostics;
namespace diagnostics = services::diagnostics;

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

// Whether `base_url` names the built-in service's origin (https, its host, no other port), whatever its path.
bool is_builtin_cloud_origin(std::string_view base_url) {
    std::string text(base_url);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string builtin(cloud_service_url);
    const std::string_view scheme = "https://";
    if (!text.starts_with(scheme)) return false;
    const std::string_view rest = std::string_view(text).substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::string_view host = std::string_view(builtin).substr(scheme.size());
    return authority == host || authority == std::string(host) + ":443";
}

// On the stand-in's route (platform/cloud_standin_route.h) the window reaches the built-in service host through the
// stand-in, trusting its certificate for that host alone. A report to the built-in host takes the same route, so
// that it reaches the service the page talks to; any other configured address is reached directly.
void route_as_the_window_does(std::string_view base_url, diagnostics::SubmitOptions& options) {
    const auto route = platform::cloud_standin_route();
    if (!route || !is_builtin_cloud_origin(base_url)) return;
    options.proxy = route->proxy;
    options.ca_file = route->certificate_file;
}

}  // namespace

std::optional<std::string> check_submit_diagnostic_args(const nlohmann::json& value) {
    auto read = diagnostics::read_submit_diagnostic_args(value);
    if (read) return std::nullopt;
    return std::move(read.error());
}

CommandOutcome cmd_diagnostic_collect_bundle(CommandContext& ctx) {
    std::optional<nlohmann::json> client_state = ctx.args.opt_value("clientState");
    return answer_json(diagnostics::build_diagnostic_bundle(ctx.args.opt_count("lines"), std::move(client_state)));
}

CommandOutcome cmd_diagnostic_open_log_dir(CommandContext&) {
    const auto folder = log::log_dir();
    if (auto opened = platform::open_with_default_application(folder.native()); !opened)
        return fail_message(opened.error());
    return answer_json(nlohmann::json(services::user_data::path_display(folder)));
}

CommandOutcome cmd_diagnostic_log_dir_path(CommandContext&) {
    return answer_json(nlohmann::json(services::user_data::path_display(log::log_dir())));
}

CommandOutcome cmd_diagnostic_submit(CommandContext& ctx) {
    auto args = diagnostics::read_submit_diagnostic_args(ctx.args.value("args"));
    // The dispatcher has read the same value with the same reader.
    if (!args) return fail_message(args.error());
    const std::string base_url = cloud_base_url(ctx.state);
    diagnostics::SubmitOptions options;
    route_as_the_window_does(base_url, options);
    auto submitted = diagnostics::submit_diagnostic(*args, base_url, options);
    if (!submitted) return fail_message(submitted.error());
    return answer_json(nlohmann::json{{"reportId", *submitted}});
}

// Whether this start found the crash marker of the previous run.
CommandOutcome cmd_diagnostic_previous_crash(CommandContext& ctx) {
    return answer_json(nlohmann::json(ctx.state->previous_crash));
}

}  // namespace helvo::commands
