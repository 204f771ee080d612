#include "commands/config.h"

namespace helvo::commands {

nlohmann::json config_get(services::ConfigStore& config, const std::string& key) {
    return services::config_get_section(config, key).value_or(nullptr);
}

std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key,
                                            nlohmann::json value) {
    return services::config_set_section(config, key, std::move(value));
}

}  // namespace helvo::commands
