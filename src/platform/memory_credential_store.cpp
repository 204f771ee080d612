#include "platform/memory_credential_store.h"

#include <openssl/crypto.h>

namespace helvo::platform {

void MemoryCredentialStore::set_hook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::optional<std::string> MemoryCredentialStore::run_hook(Op op, std::string_view service, std::string_view account) {
    Hook hook;
    {
        std::lock_guard lock(mutex_);
        ++calls_[static_cast<int>(op)];
        hook = hook_;
    }
    return hook ? hook(op, service, account) : std::nullopt;
}

std::expected<void, std::string> MemoryCredentialStore::write(std::string_view service, std::string_view account,
                                                              std::string_view value) {
    if (auto failure = run_hook(Op::Write, service, account)) return std::unexpected(*failure);
    std::lock_guard lock(mutex_);
    auto& slot = entries_[{std::string(service), std::string(account)}];
    OPENSSL_cleanse(slot.data(), slot.size());
    slot.assign(value);
    return {};
}

std::expected<std::optional<std::string>, std::string> MemoryCredentialStore::read(std::string_view service,
                                                                                   std::string_view account) {
    if (auto failure = run_hook(Op::Read, service, account)) return std::unexpected(*failure);
    return peek(service, account);
}

std::expected<void, std::string> MemoryCredentialStore::remove(std::string_view service, std::string_view account) {
    if (auto failure = run_hook(Op::Remove, service, account)) return std::unexpected(*failure);
    std::lock_guard lock(mutex_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it != entries_.end()) {
        OPENSSL_cleanse(it->second.data(), it->second.size());
        entries_.erase(it);
    }
    return {};
}

std::optional<std::string> MemoryCredentialStore::peek(std::string_view service, std::string_view account) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void MemoryCredentialStore::put(std::string_view service, std::string_view account, std::string_view value) {
    std::lock_guard lock(mutex_);
    entries_[{std::string(service), std::string(account)}] = std::string(value);
}

std::size_t MemoryCredentialStore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::map<std::pair<std::string, std::string>, std::string> MemoryCredentialStore::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

int MemoryCredentialStore::calls(Op op) const {
    std::lock_guard lock(mutex_);
    return calls_[static_cast<int>(op)];
}

}  // namespace helvo::platform
