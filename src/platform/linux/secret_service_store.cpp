// The credential store on Linux: the Secret Service (gnome-keyring, KWallet's bridge, ...) through libsecret.
// An entry is an item of the default collection with the attributes service and account; its value is stored as
// the text's bytes (content type text/plain), so a value with any characters, NUL included, comes back unchanged.
#include <libsecret/secret.h>

#include <cstring>

#include "common/utf8.h"
#include "platform/credential_store.h"

namespace helvo::platform {
namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {"com.helvo.platform.Credential",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error != nullptr) g_error_free(error);
    }
};

// No session bus, no Secret Service on it, or a collection that stays locked: the store cannot be reached, which
// callers treat apart from a store that answered with a refusal.
bool is_unreachable(const GError* error) {
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) return true;
    if (error->domain == SECRET_ERROR) {
        return error->code == SECRET_ERROR_IS_LOCKED || error->code == SECRET_ERROR_NO_SUCH_OBJECT;
    }
    return false;
}

std::string describe(const GError* error) {
    const std::string message = error->message != nullptr ? error->message : "unknown error";
    return std::string(is_unreachable(error) ? store_unreachable_prefix : store_failure_prefix) + message;
}

class SecretServiceStore : public CredentialBackend {
public:
    std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                           std::string_view value) override {
        const std::string s(service), a(account);
        const std::string label = s + " " + a;
        SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        ErrorHolder err;
        const gboolean ok =
            secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                                              &err.error, "service", s.c_str(), "account", a.c_str(), nullptr);
        secret_value_unref(secret);  // libsecret keeps values in memory it wipes on release
        if (!ok) {
            if (err.error != nullptr) return std::unexpected(describe(err.error));
            return std::unexpected(std::string(store_failure_prefix) + "kayıt yazılamadı");
        }
        return {};
    }

    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view account) override {
        const std::string s(service), a(account);
        ErrorHolder err;
        SecretValue* secret = secret_password_lookup_binary_sync(schema(), nullptr, &err.error, "service", s.c_str(),
                                                                 "account", a.c_str(), nullptr);
        if (err.error != nullptr) {
            if (secret != nullptr) secret_value_unref(secret);
            return std::unexpected(describe(err.error));
        }
        if (secret == nullptr) return std::optional<std::string>();
        gsize length = 0;
        const gchar* data = secret_value_get(secret, &length);
        std::string value(data, length);
        secret_value_unref(secret);
        if (!utf8::is_valid(value)) {
            std::memset(value.data(), 0, value.size());
            return std::unexpected(std::string(store_not_text));
        }
        return std::optional<std::string>(std::move(value));
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override {
        const std::string s(service), a(account);
        ErrorHolder err;
        // FALSE without an error means there was nothing to remove: success.
        secret_password_clear_sync(schema(), nullptr, &err.error, "service", s.c_str(), "account", a.c_str(), nullptr);
        if (err.error != nullptr) return std::unexpected(describe(err.error));
        return {};
    }
};

}  // namespace

std::shared_ptr<CredentialBackend> make_platform_credential_backend() { return std::make_shared<SecretServiceStore>(); }

}  // namespace helvo::platform
