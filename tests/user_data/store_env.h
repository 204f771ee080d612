#pragma once
// A private machine for the clinical-record tests: a data root and a roaming folder of their own, an in-memory
// credential store, and helpers that seal files with Node's own AES-256-GCM (an implementation nobody here wrote)
// and open what helvo sealed with it. Key bytes are never printed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_paths.h"
#include "../dispatcher/call_helper.h"
#include "../helvo_core/test_support.h"
#include "common/base64.h"
#include "platform/memory_credential_store.h"
#include "services/keys/crypto.h"
#include "services/user_data/data_dir.h"
#include "services/keys/keyring.h"

namespace helvo::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

inline std::string hex_of(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

inline std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

inline std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One request to tests/keys/gcm_oracle.cjs; answers its one line.
inline std::string node_oracle(const std::string& request) {
    TempDir dir;
    const fs::path input = dir.path() / "in.txt";
    write_file(input, request + "\n");
    const std::string cmd =
        "node '" + helvo::testing::source_path("/tests/keys/gcm_oracle.cjs") + "' < '" + input.string() + "'";
    std::string out;
    if (std::FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// An EngineBlob of `plain` under `key`, sealed by Node with a random nonce.
inline std::string node_seal(const Bytes& key, std::string_view plain) {
    Bytes nonce(12);
    EXPECT_TRUE(services::keys::fill_random(nonce).has_value());
    return from_hex(
        node_oracle("seal-engine " + hex_of(bytes_text(key)) + " " + hex_of(bytes_text(nonce)) + " " + hex_of(plain)));
}

// The plaintext Node finds in an EngineBlob under `key`, or nothing when it does not open.
inline std::optional<std::string> node_open(const Bytes& key, std::string_view blob) {
    const std::string answer = node_oracle("open-engine " + hex_of(bytes_text(key)) + " " + hex_of(blob));
    if (answer == "FAIL" || answer.empty()) return std::nullopt;
    return from_hex(answer);
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

class StoreEnv : public ::testing::Test {
protected:
    StoreEnv()
        : roaming_("XDG_CONFIG_HOME", (dir_.path() / "roaming").string()),
          data_("HELVO_DATA_DIR", (dir_.path() / "data").string()) {
        store_ = std::make_shared<platform::MemoryCredentialStore>();
        services::keys::init_keyring(std::make_shared<services::keys::OsKeyring>(store_));
    }
    // The current user is process-wide: every test leaves it empty, as the next one expects.
    ~StoreEnv() override { (void)services::user_data::set_current_user(std::nullopt, nullptr); }

    fs::path root() const { return dir_.path() / "data"; }
    fs::path user_dir(const std::string& user) const { return root() / "users" / user; }

    // Creates the user's key (the device key for no user) and answers it, as the page does: while the program serves
    // that user. The user served before is served again afterwards.
    Bytes provision(std::optional<std::string> user) {
        const std::optional<std::string> before = services::user_data::current_user_id();
        (void)services::user_data::set_current_user(user, nullptr);
        auto got = call("crypto_provision_master_key", user ? json{{"userId", *user}} : json::object());
        (void)services::user_data::set_current_user(before, nullptr);
        EXPECT_TRUE(got.ok) << got.json;
        auto key = base64_decode(json::parse(got.json).get<std::string>());
        EXPECT_TRUE(key.has_value());
        return key.value_or(Bytes{});
    }

    void sign_in(const std::string& user) {
        ASSERT_TRUE(services::user_data::set_current_user(user, nullptr).has_value());
    }

    Answer call(const std::string& cmd, json args = json::object()) { return call_command(cmd, std::move(args)); }

    // The answer's value; a failed call fails the test.
    json value_of(const std::string& cmd, json args = json::object()) {
        auto got = call(cmd, std::move(args));
        EXPECT_TRUE(got.ok) << cmd << ": " << got.json;
        return got.ok ? json::parse(got.json) : json();
    }

    // The failure's text; a call that succeeds fails the test.
    std::string error_of(const std::string& cmd, json args = json::object()) {
        auto got = call(cmd, std::move(args));
        EXPECT_FALSE(got.ok) << cmd << " answered " << got.json;
        return got.message();
    }

    TempDir dir_;
    ScopedEnv roaming_;
    ScopedEnv data_;
    std::shared_ptr<platform::MemoryCredentialStore> store_;
};

}  // namespace helvo::testing
