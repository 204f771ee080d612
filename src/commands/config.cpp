#include "commands/config.h"

#include "commands/dispatcher.h"

#include <utility>

namespace helvo::commands {

namespace {

constexpr std::string_view email_password_service = "helvo.email";

// The password member of an "email" value when it holds a non-empty text; the reader judges everything else.
const std::string* email_password(const std::string& key, const nlohmann::json& value) {
    if (key != "email" || !value.is_object()) return nullptr;
    auto password = value.find("password");
    if (password == value.end() || !password->is_string()) return nullptr;
    const auto& text = password->get_ref<const std::string&>();
    return text.empty() ? nullptr : &text;
}

std::expected<void, std::string> set_with_store(services::ConfigStore& config, const std::string& key,
                                                nlohmann::json value, services::keys::CredentialStore* store) {
    if (const std::string* password = email_password(key, value)) {
        // Checked first, so that a value the reader would refuse, or one past a limit, leaves the credential store
        // untouched too.
        auto readable = services::read_config_value([&] {
            auto whole = services::config_to_value(config.snapshot()).value_or(nlohmann::json::object());
            whole[key] = value;
            return whole;
        }());
        if (!readable) return std::unexpected(readable.error());
        if (auto fits = services::check_config_limits(*readable, key); !fits) return fits;
        auto username = value.find("username");
        if (username == value.end() || !username->is_string() || username->get_ref<const std::string&>().empty()) {
            return std::unexpected(std::string("E-posta parolası kaydedilemedi: kullanıcı adı boş."));
        }
        services::keys::CredentialStore& target = store ? *store : *services::keys::keyring_handle();
        if (auto stored = target.set_secret(email_password_service, username->get_ref<const std::string&>(), *password);
            !stored) {
            return std::unexpected("E-posta parolası anahtar deposuna kaydedilemedi: " + stored.error().display());
        }
        value["password"] = "";
    }
    return services::config_set_section(config, key, std::move(value));
}

}  // namespace

nlohmann::json config_get(services::ConfigStore& config, const std::string& key) {
    return services::config_get_section(config, key).value_or(nullptr);
}

std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key,
                                            nlohmann::json value) {
    return set_with_store(config, key, std::move(value), nullptr);
}

std::expected<void, std::string> config_set(services::ConfigStore& config, const std::string& key, nlohmann::json value,
                                            services::keys::CredentialStore& store) {
    return set_with_store(config, key, std::move(value), &store);
}

// --- Arms of the dispatcher --------------------------------------------------------------------------------------

CommandOutcome cmd_config_get(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    return answer_json(config_get(*ctx.state->config, ctx.args.text("key")));
}

CommandOutcome cmd_config_set(CommandContext& ctx) {
    if (!ctx.state->config) return service_missing(ctx);
    auto set = config_set(*ctx.state->config, ctx.args.text("key"), ctx.args.take("value"));
    if (!set) return fail_message(set.error());
    return answer_null();
}

}  // namespace helvo::commands
