#pragma once
// A private machine for key tests: a temporary roaming folder (XDG_CONFIG_HOME) and an in-memory credential store
// installed as the process's keyring handle. Key bytes are never printed: comparisons go through EXPECT_TRUE.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base64.h"
#include "platform/memory_credential_store.h"
#include "services/keys/master_key.h"
#include "services/keys/keyring.h"

namespace helvo::services::keys::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Op = platform::MemoryCredentialStore::Op;

inline Bytes read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_all(const fs::path& p, const Bytes& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes random_key() {
    Bytes k(32);
    EXPECT_TRUE(services::keys::fill_random(k).has_value());
    return k;
}

inline bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return services::keys::equal_secret(a, b);
}

inline unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class KeyEnv : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/helvo-keys-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
        old_config_ =
            std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        store_ = std::make_shared<platform::MemoryCredentialStore>();
        services::keys::init_keyring(std::make_shared<services::keys::OsKeyring>(store_));
    }
    void TearDown() override {
        if (old_config_) {
            ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The store entry of a user's key, decoded (empty when there is none).
    Bytes stored_key(services::keys::UserId user) {
        auto text = store_->peek(master_key_service, services::keys::keyring_account(user));
        if (!text) return {};
        return base64_decode(*text).value_or(Bytes{});
    }
    void put_stored_key(services::keys::UserId user, const Bytes& key) {
        store_->put(master_key_service, services::keys::keyring_account(user), base64_encode(key));
    }

    fs::path root_;
    std::optional<std::string> old_config_;
    std::shared_ptr<platform::MemoryCredentialStore> store_;
};

}  // namespace helvo::services::keys::testing
