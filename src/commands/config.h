#pragma once
// The page's configuration commands, both synchronous: read one top-level section, replace one.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/config.h"
#include "services/keys/keyring.h"

namespace helvo::commands {

// The section's JSON form, or null when the key names no section (exact, case-sensitive: "hbys", never
// "HBYS" or "cloud.apiUrl").
nlohmann::json config_get(services::ConfigStore& config, const std::string& key);

// Null on success; otherwise the reader's or the save's error text for the page.
// An "email" section that carries a password never reaches config.json with it: the password goes to the
// credential store (service helvo.email, the user name as account) first and the section is saved with an empty
// password. When the store refuses, or there is no user name to file it under, nothing is changed or written.
// The store used is the process-wide handle, or `store` when given.
std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key,
                                            nlohmann::json value);
std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key, nlohmann::json value,
                                            services::keys::CredentialStore& store);

// --- Arms of the dispatcher --------------------------------------------------------------------------------------

CommandOutcome cmd_config_get(CommandContext& ctx);
CommandOutcome cmd_config_set(CommandContext& ctx);

}  // namespace helvo::commands
