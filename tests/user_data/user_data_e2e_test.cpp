// A run's records from the stand-in engine to the page, through helvo-bridge and a real Secret Service: the key
// provisioned for the user is handed to the engine, the engine seals what it writes (Node's AES-GCM), and the page's
// commands read it back as the signed-in user.

#include <gtest/gtest.h>

#include <random>

#include "../engine_runs/bridge_session.h"
#include "common/base64.h"
#include "store_env.h"

namespace helvo::e2e {
namespace {

using helvo::testing::Bytes;
using helvo::testing::node_open;
using helvo::testing::node_seal;
using helvo::testing::write_bytes;

bool secret_service_required() {
    const char* v = std::getenv("HELVO_TEST_SECRET_SERVICE");
    return v != nullptr && std::string(v) == "1";
}

// The credential store outlives each test's HOME: ids of their own keep parallel tests apart.
std::string fresh_user(const std::string& prefix) {
    std::random_device random;
    std::string name = prefix + "-";
    for (int i = 0; i < 8; ++i) name += static_cast<char>('a' + random() % 26);
    return name;
}

class UserDataE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if ((bus == nullptr || *bus == '\0') && !secret_service_required()) {
            GTEST_SKIP() << "no D-Bus session bus: these tests run under scripts/with-test-env";
        }
        bridge_.emplace(home_.path());
        ASSERT_TRUE(bridge_->wait_engine_ready());
    }

    fs::path data_root() const { return home_.path() / ".config/helvo/data"; }

    // Serves the user, provisions their key in the credential store and hands it to the engine, as the page does
    // after sign-in.
    Bytes provision_and_hand_over(const std::string& user) {
        EXPECT_TRUE(ok("set_current_user", {{"userId", user}}).is_null());
        auto key = bridge_->call("crypto_provision_master_key", {{"userId", user}});
        EXPECT_TRUE(key.ok) << key.value;
        if (!key.ok) return {};
        key_text_ = key.value.get<std::string>();
        auto handed = bridge_->call("sidecar_request", {{"msgType", "crypto.set_master_key"},
                                                        {"payload", {{"key", key_text_}, {"userId", user}}}});
        EXPECT_TRUE(handed.ok) << handed.value;
        return base64_decode(key_text_).value_or(Bytes{});
    }

    std::string run_demo(const std::string& user) {
        auto run =
            bridge_->call("automation_run",
                          {{"automationId", "demo-hasta-listesi"}, {"accountId", "hesap-a"}, {"storageUserId", user}});
        EXPECT_TRUE(run.ok) << run.value;
        EXPECT_EQ(run.value["status"], "completed");
        return run.ok ? run.value["runId"].get<std::string>() : std::string();
    }

    json ok(const std::string& cmd, const json& args = json::object()) {
        auto got = bridge_->call(cmd, args);
        EXPECT_TRUE(got.ok) << cmd << ": " << got.value;
        return got.value;
    }

    TempHome home_;
    std::optional<BridgeSession> bridge_;
    std::string key_text_;
};

TEST_F(UserDataE2E, WhatTheEngineSealedForTheUserReadsBackThroughThePagesCommands) {
    const std::string user = fresh_user("u1");
    const Bytes key = provision_and_hand_over(user);
    ASSERT_EQ(key.size(), 32u);
    const std::string run_id = run_demo(user);
    ASSERT_FALSE(run_id.empty());

    const fs::path folder = data_root() / "users" / user;
    EXPECT_EQ(ok("storage_data_dir_path"), folder.string());

    // Every record on disk is an EngineBlob that Node opens under the user's key; the commands answer its value.
    auto opened = [&](const fs::path& file) {
        const std::string stored = helvo::testing::read_file(file);
        EXPECT_FALSE(stored.empty()) << file;
        EXPECT_EQ(stored.substr(0, 1), "\x01") << file;
        auto plain = node_open(key, stored);
        EXPECT_TRUE(plain.has_value()) << file;
        return plain ? json::parse(*plain) : json();
    };
    const json index = opened(folder / ".index/patients.json");
    const json meta = opened(folder / "patients/100001/meta.json");
    const json visit = opened(folder / "patients/100001/visits" / (run_id + ".json"));
    const json run = opened(folder / "runs" / run_id / "run.json");

    const json entry = index["100001"];
    EXPECT_EQ(ok("patient_list"), json::array({{{"id", "100001"},
                                                {"ad", "Hasta A"},
                                                {"last_visit", entry["lastVisit"]},
                                                {"last_visit_ts", entry["lastVisitTs"]},
                                                {"visit_count", 1}}}));
    EXPECT_EQ(ok("patient_read_meta", {{"id", "100001"}}), meta);
    EXPECT_EQ(meta["ad"], "Hasta A");
    EXPECT_EQ(ok("index_read"), index);
    EXPECT_EQ(ok("patient_read_visit", {{"id", "100001"}, {"runId", run_id}}), visit);
    auto visits = ok("patient_list_visits", {{"id", "100001"}});
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0]["run_id"], run_id);
    EXPECT_EQ(visits[0]["ts"], visit["ts"]);

    auto runs = ok("run_list");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["run_id"], run_id);
    EXPECT_EQ(runs[0]["automation_id"], "demo-hasta-listesi");
    EXPECT_EQ(runs[0]["started_at"], run["meta"]["startedAt"]);
    EXPECT_EQ(runs[0]["finished_at"], run["meta"]["finishedAt"]);
    EXPECT_EQ(runs[0]["patient_count"], 1);
    EXPECT_EQ(runs[0]["readable"], true);
    EXPECT_EQ(ok("run_read_meta", {{"runId", run_id}}), run["meta"]);
    EXPECT_EQ(ok("run_read_patient_ids", {{"runId", run_id}}), json::array({"100001"}));

    // A verification result sealed by Node under the user's key reads back; one under another key reads null.
    const std::string verification = R"({"summary":"1 hasta","failed":1,"failures":[{"verdict":"fail",)"
                                     R"("patientId":"100001","field":"yas","expected":54,"actual":55,"reason":"x"}]})";
    write_bytes(folder / "runs" / run_id / "verification.json", node_seal(key, verification));
    EXPECT_EQ(ok("verification_read", {{"runId", run_id}}), json::parse(verification));
    Bytes stranger(32);
    ASSERT_TRUE(services::keys::fill_random(stranger).has_value());
    write_bytes(folder / "runs" / run_id / "verification.json", node_seal(stranger, verification));
    EXPECT_EQ(ok("verification_read", {{"runId", run_id}}), nullptr);

    EXPECT_EQ(ok("run_delete", {{"runId", run_id}}), nullptr);
    EXPECT_EQ(ok("run_list"), json::array());
    EXPECT_EQ(bridge_->call("run_delete", {{"runId", ".."}}).value, "Geçersiz run yolu");
    EXPECT_TRUE(fs::exists(folder / "patients/100001/meta.json"));

    // The key never reaches the log or the engine's and helvo's standard error.
    EXPECT_EQ(bridge_->finish(), 0);
    EXPECT_EQ(bridge_->stderr_text().find(key_text_), std::string::npos);
    EXPECT_EQ(helvo::testing::read_file(bridge_->log_file()).find(key_text_), std::string::npos);
}

TEST_F(UserDataE2E, WithoutAKeyTheEngineWritesPlainRecordsThatReadAlike) {
    const std::string user = fresh_user("u2");
    ASSERT_TRUE(ok("set_current_user", {{"userId", user}}).is_null());
    const std::string run_id = run_demo(user);
    const fs::path run_json = data_root() / "users" / user / "runs" / run_id / "run.json";
    EXPECT_EQ(helvo::testing::read_file(run_json).substr(0, 1), "{");
    auto runs = ok("run_list");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["readable"], true);
    EXPECT_EQ(ok("patient_list")[0]["id"], "100001");
    // Another signed-in user sees none of it.
    ASSERT_TRUE(ok("set_current_user", {{"userId", fresh_user("u3")}}).is_null());
    EXPECT_EQ(ok("run_list"), json::array());
    EXPECT_EQ(ok("patient_list"), json::array());
}

}  // namespace
}  // namespace helvo::e2e
