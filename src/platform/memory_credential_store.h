#pragma once
// An in-memory credential store for tests: a map of entries plus a hook that runs before every operation, through
// which a test makes calls slow (block until released), fail with a store text, or die without an answer (throw).
//
// Threading: every member may be called from any thread. The hook runs outside the store's lock, so a hook that
// blocks holds up only its own call.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/credential_store.h"

namespace helvo::platform {

class MemoryCredentialStore : public CredentialBackend {
public:
    enum class Op { Write, Read, Remove };
    // Returns nothing to let the operation go ahead, or a failure text to answer with instead. May block or throw.
    using Hook = std::function<std::optional<std::string>(Op, std::string_view service, std::string_view account)>;

    void set_hook(Hook hook);

    std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                           std::string_view value) override;
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view account) override;
    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override;

    // Direct access for tests, bypassing the hook.
    std::optional<std::string> peek(std::string_view service, std::string_view account) const;
    void put(std::string_view service, std::string_view account, std::string_view value);
    std::size_t size() const;
    // Every entry, by service and account.
    std::map<std::pair<std::string, std::string>, std::string> entries() const;
    int calls(Op op) const;

private:
    std::optional<std::string> run_hook(Op op, std::string_view service, std::string_view account);

    mutable std::mutex mutex_;
    Hook hook_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    int calls_[3] = {0, 0, 0};
};

}  // namespace helvo::platform
