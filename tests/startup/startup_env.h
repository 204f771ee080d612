#pragma once
// A private machine for start-up tests: a temporary roaming folder (XDG_CONFIG_HOME) and data root, and an
// in-memory credential store that start-up installs as the process's keyring handle.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/memory_credential_store.h"
#include "services/keys/keyring.h"
#include "startup.h"

namespace helvo::testing {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class StartupEnv : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/helvo-startup-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
        save_env("XDG_CONFIG_HOME", (root_ / "config").string());
        save_env("HELVO_DATA_DIR", (root_ / "data").string());
        store_ = std::make_shared<platform::MemoryCredentialStore>();
        seams_.install_credential_store = [this] {
            return services::keys::init_keyring(std::make_shared<services::keys::OsKeyring>(store_));
        };
        seams_.now_seconds = [] { return std::int64_t{1700000000}; };
    }
    void TearDown() override {
        resume_atomic_writes();  // a test of run_app ended the program's writes
        for (auto& [name, value] : saved_env_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void save_env(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    fs::path helvo_dir() const { return root_ / "config" / "helvo"; }
    fs::path config_file() const { return helvo_dir() / "config.json"; }
    fs::path credentials() const { return helvo_dir() / "credentials"; }
    fs::path marker() const { return helvo_dir() / "logs" / ".running"; }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
    std::shared_ptr<platform::MemoryCredentialStore> store_;
    StartupSeams seams_;
};

}  // namespace helvo::testing
