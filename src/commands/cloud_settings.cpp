#include "commands/cloud_settings.h"

#include <algorithm>

#include "common/unicode.h"
#include "commands/dispatcher.h"
#include "commands/engine.h"
#include "services/engine/launch.h"
#include "services/keys/install_id.h"

namespace helvo::commands {

namespace {

// The reported platform names the product's build, not the machine this stand-in runs on.
constexpr std::string_view client_platform = "windows-x86_64";

std::expected<void, std::string> write_cloud_section(services::ConfigStore& config,
                                                     const services::CloudConfig& cloud) {
    auto section = services::serialize_cloud_config(cloud);
    if (!section) return std::unexpected(section.error());
    return services::config_set_section(config, "cloud", std::move(*section));
}

void remove_address(std::vector<std::string>& emails, const std::string& address) { std::erase(emails, address); }

}  // namespace

std::string normalize_email(std::string_view email) { return unicode::to_lower(unicode::trim_white_space(email)); }

std::string cloud_get_api_url(services::ConfigStore& config) { return services::config_snapshot(config).cloud.api_url; }

std::expected<void, std::string> cloud_set_api_url(services::ConfigStore& config, const std::string& url) {
    services::CloudConfig cloud = services::config_snapshot(config).cloud;
    cloud.api_url = url;
    return write_cloud_section(config, cloud);
}

std::vector<std::string> cloud_get_known_emails(services::ConfigStore& config) {
    return services::config_snapshot(config).cloud.known_emails;
}

std::expected<void, std::string> cloud_add_known_email(services::ConfigStore& config, std::string_view email) {
    const std::string address = normalize_email(email);
    if (address.empty()) return {};
    services::CloudConfig cloud = services::config_snapshot(config).cloud;
    remove_address(cloud.known_emails, address);
    cloud.known_emails.insert(cloud.known_emails.begin(), address);
    if (cloud.known_emails.size() > known_emails_cap) cloud.known_emails.resize(known_emails_cap);
    return write_cloud_section(config, cloud);
}

std::expected<void, std::string> cloud_remove_known_email(services::ConfigStore& config, std::string_view email) {
    const std::string address = normalize_email(email);
    services::CloudConfig cloud = services::config_snapshot(config).cloud;
    remove_address(cloud.known_emails, address);
    return write_cloud_section(config, cloud);
}

std::expected<nlohmann::ordered_json, std::string> client_identity(const std::optional<std::string>& user_id) {
    auto secret = services::keys::load_install_secret();
    if (!secret) return std::unexpected(secret.error().message);
    nlohmann::ordered_json out;
    out["installId"] = services::keys::usage_install_id(*secret, user_id.value_or(""));
    out["appVersion"] = services::helvo_app_version;
    out["platform"] = client_platform;
    return out;
}

CommandOutcome cmd_cloud_get_api_url(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_json(nlohmann::json(cloud_get_api_url(*ctx.state->config)));
}

CommandOutcome cmd_cloud_set_api_url(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_of(cloud_set_api_url(*ctx.state->config, ctx.args.text("url")));
}

CommandOutcome cmd_cloud_get_known_emails(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_json(nlohmann::json(cloud_get_known_emails(*ctx.state->config)));
}

CommandOutcome cmd_cloud_add_known_email(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_of(cloud_add_known_email(*ctx.state->config, ctx.args.text("email")));
}

CommandOutcome cmd_cloud_remove_known_email(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_of(cloud_remove_known_email(*ctx.state->config, ctx.args.text("email")));
}

CommandOutcome cmd_client_identity(CommandContext& ctx) {
    return answer_of(client_identity(ctx.args.opt_text("userId")));
}

}  // namespace helvo::commands
