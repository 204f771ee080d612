#pragma once
// The cloud account service's settings in the configuration's `cloud` section (the service's address and the
// e-mail addresses that signed in here, most recent first, at most five added), and the client's identity that the
// page sends along with its requests to the service.
//
// Threading: each command copies the configuration under its lock and replaces the whole section later under the
// same lock; a change of the section by another command in between is lost (the section written last wins).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/config.h"

namespace helvo::commands {

inline constexpr std::size_t known_emails_cap = 5;

// Trimmed of Unicode white space at both ends, then lower-cased (full mapping: a character may become several).
std::string normalize_email(std::string_view email);

std::string cloud_get_api_url(services::ConfigStore& config);
std::expected<void, std::string> cloud_set_api_url(services::ConfigStore& config, const std::string& url);
std::vector<std::string> cloud_get_known_emails(services::ConfigStore& config);
// A blank address changes nothing and writes nothing.
std::expected<void, std::string> cloud_add_known_email(services::ConfigStore& config, std::string_view email);
// Writes the section also when nothing was removed.
std::expected<void, std::string> cloud_remove_known_email(services::ConfigStore& config, std::string_view email);

// {installId, appVersion, platform}; the id is derived from the installation secret for the user (none: "").
std::expected<nlohmann::ordered_json, std::string> client_identity(const std::optional<std::string>& user_id);

CommandOutcome cmd_cloud_get_api_url(CommandContext& ctx);
CommandOutcome cmd_cloud_set_api_url(CommandContext& ctx);
CommandOutcome cmd_cloud_get_known_emails(CommandContext& ctx);
CommandOutcome cmd_cloud_add_known_email(CommandContext& ctx);
CommandOutcome cmd_cloud_remove_known_email(CommandContext& ctx);
CommandOutcome cmd_client_identity(CommandContext& ctx);

}  // namespace helvo::commands
