#pragma once
// A private machine for the account commands, in process: the roaming folder (credentials, logs) and the data
// root in temporary folders, and an in-memory credential store behind the keyring's call protocol, installed as
// the process's handle and held by the AppState the commands receive.
//
// The log writer keeps the file it opened first, so the roaming folder is one per test program; each test starts
// with an empty credentials folder, data root and store.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dispatcher/call_helper.h"
#include "../helvo_core/test_support.h"
#include "app_state.h"
#include "platform/memory_credential_store.h"
#include "services/keys/master_key.h"
#include "services/keys/keyring.h"
#include "services/diagnostics/log.h"

namespace helvo::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using Op = platform::MemoryCredentialStore::Op;

// The roaming folder of this test program, made once and removed when the program ends.
inline const fs::path& roaming_root() {
    struct Roaming {
        fs::path dir;
        Roaming() {
            char pattern[] = "/tmp/helvo-accounts-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            dir = made ? fs::path(made) : fs::temp_directory_path() / "helvo-accounts";
            ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        }
        ~Roaming() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    };
    static const Roaming roaming;
    return roaming.dir;
}

class AccountEnv : public ::testing::Test {
protected:
    void SetUp() override {
        roaming_root();
        reset();
    }
    void TearDown() override { ::unsetenv("HELVO_DATA_DIR"); }

    // An empty machine again: no credentials folder, no data root, an empty store.
    void reset() {
        std::error_code ec;
        fs::remove_all(credentials(), ec);
        fs::remove_all(data_root(), ec);
        ::setenv("HELVO_DATA_DIR", (data_.path() / "data").c_str(), 1);
        ::unsetenv("HELVO_LOG_DEBUG");
        memory_ = std::make_shared<platform::MemoryCredentialStore>();
        store_ = services::keys::init_keyring(std::make_shared<services::keys::OsKeyring>(memory_));
        state_ = std::make_shared<AppState>();
        state_->credential_store = store_;
    }

    fs::path credentials() const { return roaming_root() / "helvo" / "credentials"; }
    fs::path data_root() const { return data_.path() / "data"; }

    Answer call(const std::string& cmd, json args = json::object()) {
        return call_command(cmd, std::move(args), state_);
    }
    json ok_value(const std::string& cmd, json args = json::object()) {
        auto a = call(cmd, std::move(args));
        EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
        return json::parse(a.json);
    }

    // Writes a file, creating its folders.
    static void put_file(const fs::path& path, std::string_view content) {
        fs::create_directories(path.parent_path());
        write_file(path, content);
    }

    // Lines appended to the log file while `action` runs.
    template <class Action>
    std::string log_lines_during(Action&& action) {
        const fs::path log = services::diagnostics::log_file_path();
        const std::string before = read_file(log);
        action();
        return read_file(log).substr(before.size());
    }

    TempDir data_;
    std::shared_ptr<platform::MemoryCredentialStore> memory_;
    std::shared_ptr<services::keys::CredentialStore> store_;
    std::shared_ptr<AppState> state_;
};

}  // namespace helvo::testing
