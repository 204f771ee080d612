#pragma once
// The page's configuration commands, both synchronous: read one top-level section, replace one.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "services/config.h"

namespace helvo::commands {

// The section's JSON form, or null when the key names no section (exact, case-sensitive: "hbys", never
// "HBYS" or "cloud.apiUrl").
nlohmann::json config_get(services::ConfigStore& config, const std::string& key);

// Null on success; otherwise the reader's or the save's error text for the page.
std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key,
                                            nlohmann::json value);

}  // namespace helvo::commands
