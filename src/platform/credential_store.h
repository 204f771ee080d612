#pragma once
// The operating system's secret store, reached synchronously: one text value per (service, account) entry.
// Windows: the credential manager (generic credentials). Linux: the Secret Service over the session D-Bus.
//
// A call may block for as long as the system likes (a permission or unlock window waiting for the user); callers
// that must not hang run it on a worker thread with a time-out (services/keyring does).
//
// Failures are the store's own texts:
//   "Couldn't access platform secure storage: ..."  the store cannot be reached (no session bus, no service, locked)
//   "Platform secure storage failure: ..."          any other refusal
//   "Data is not UTF-8 encoded"                     a stored value that is not text
//
// Threading: an implementation may be called from several threads at once, for different entries.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace helvo::platform {

class CredentialBackend {
public:
    virtual ~CredentialBackend() = default;
    // Creates the entry or replaces its value.
    virtual std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                                   std::string_view value) = 0;
    // No value when the entry does not exist; that is not an error.
    virtual std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                        std::string_view account) = 0;
    // Success also when the entry does not exist.
    virtual std::expected<void, std::string> remove(std::string_view service, std::string_view account) = 0;
};

// The store of the machine this program runs on.
std::shared_ptr<CredentialBackend> make_platform_credential_backend();

inline constexpr std::string_view store_unreachable_prefix = "Couldn't access platform secure storage: ";
inline constexpr std::string_view store_failure_prefix = "Platform secure storage failure: ";
inline constexpr std::string_view store_not_text = "Data is not UTF-8 encoded";

}  // namespace helvo::platform
