// The silent re-login through helvo-bridge: the stand-in engine drops the account's HBYS session, polling (5 s
// made 100 ms) finds it lost, and the watchdog logs in again with the saved account, or says why it cannot. Each
// bridge runs in a D-Bus session of its own with an unlocked keyring, so its credential store starts empty and
// no suite running beside it sees the entries it saves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include <openssl/sha.h>

#include "bridge_session.h"
#include "stand_in_steps.h"

namespace helvo::e2e {
namespace {

bool keyring_tools_expected() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* required = std::getenv("HELVO_TEST_SECRET_SERVICE");
    return (bus && *bus) || (required && std::string(required) == "1");
}

class WatchdogE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!keyring_tools_expected()) GTEST_SKIP() << "no D-Bus session tools: runs under scripts/test";
        fs::create_directories(home_.path() / "run");
        ::chmod((home_.path() / "run").c_str(), 0700);
        bridge_.emplace(home_.path(),
                        std::map<std::string, std::string>{{"HELVO_BRIDGE_POLL_SECOND_MS", "20"},
                                                           {"XDG_RUNTIME_DIR", (home_.path() / "run").string()}},
                        std::vector<std::string>{"dbus-run-session", "--", "bash", "-c",
                                                 "printf 'helvo-test\\n' | gnome-keyring-daemon --unlock "
                                                 "--components=secrets >/dev/null && exec \"$0\""});
        ASSERT_TRUE(bridge_->wait_engine_ready());
        set_hbys_url(*bridge_, "http://hbys.test/");
        ASSERT_TRUE(bridge_->standin("standin.dropSession", {{"accountId", "hesap-a"}}).ok);
    }

    std::size_t count(const std::string& name) {
        std::size_t n = 0;
        for (const auto& [event, payload] : bridge_->events()) n += event == name;
        return n;
    }

    // The re-login's events as written, in order.
    std::vector<std::string> reauth_lines() {
        std::vector<std::string> out;
        for (const auto& line : bridge_->lines()) {
            if (line.event().rfind("session:reauth_", 0) == 0) out.push_back(line.raw);
        }
        return out;
    }

    TempHome home_;
    std::optional<BridgeSession> bridge_;
};

std::string started_line(const std::string& user) {
    return R"j({"event":"session:reauth_started","payload":{"attempt":1,"maxAttempts":3,"reason":"HBYS oturumu düştü (CORE-00012)","userId":")j" +
           user + "\"}}";
}

// The workstation's next clinician has no login of his own: his record naming the previous clinician's HBYS user
// does not make hers his. One attempt fails without a request to the engine, and the wait holds the rest.
TEST_F(WatchdogE2e, WithoutALoginOfTheSignedInUserOneAttemptFailsThenTheGateHolds) {
    const auto account = [](const char* owner) {
        return json{{"username", "ayse"},
                    {"birimAdi", "Acil"},
                    {"candidateDoctors", {"Dr. Bal"}},
                    {"organizasyonId", 3},
                    {"ownerUserId", owner}};
    };
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_TRUE(bridge_->call("hbys_accounts_save", {{"account", account("u-ayse")}, {"password", "Ayse-Parola"}}).ok);
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    ASSERT_TRUE(bridge_->call("hbys_accounts_save", {{"account", account("u-mehmet")}}).ok);
    ASSERT_TRUE(
        bridge_->call("consultation_start_polling", {{"accountId", "hesap-a"}, {"birimId", 7}, {"intervalSecs", 5}})
            .ok);
    ASSERT_TRUE(bridge_->wait_event("session:reauth_failed"));
    // More lost sessions within the 30 s wait: none of them starts an attempt.
    const std::size_t lost = count("session:auth_lost");
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (count("session:auth_lost") < lost + 3 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(count("session:auth_lost"), lost + 3);
    ASSERT_TRUE(bridge_->call("consultation_stop_polling").ok);
    EXPECT_EQ(
        reauth_lines(),
        (std::vector<std::string>{
            started_line("u-mehmet"),
            R"j({"event":"session:reauth_failed","payload":{"attempt":1,"error":"Kayıtlı HBYS hesabı yok (keychain boş)",)j"
            R"j("maxAttempts":3,"nextRetrySecs":30,"userId":"u-mehmet"}})j"}));
    auto attaches = bridge_->standin("standin.requests", {{"type", "session.attach"}});
    EXPECT_EQ(attaches.value, json::array());
}

TEST_F(WatchdogE2e, WithTheSavedAccountTheSessionIsAttachedAgainAndPollingGoesOn) {
    const std::string password = "Gizli-Parola-ABCxyz";
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-ayse"}}).ok);
    auto saved = bridge_->call("hbys_accounts_save", {{"account",
                                                       {{"username", "ayse"},
                                                        {"birimAdi", "Acil"},
                                                        {"candidateDoctors", {"Dr. Bal", "Dr. Ak"}},
                                                        {"organizasyonId", 3},
                                                        {"ownerUserId", "u-ayse"}}},
                                                      {"password", password}});
    ASSERT_TRUE(saved.ok) << saved.value;
    ASSERT_TRUE(
        bridge_->call("consultation_start_polling", {{"accountId", "hesap-a"}, {"birimId", 7}, {"intervalSecs", 5}})
            .ok);
    ASSERT_TRUE(bridge_->wait_event("session:reauth_success"));
    ASSERT_TRUE(bridge_->wait_event("consultation:polled")) << "the next poll finds the session again";
    ASSERT_TRUE(bridge_->call("consultation_stop_polling").ok);
    EXPECT_EQ(reauth_lines(), (std::vector<std::string>{
                                  started_line("u-ayse"),
                                  R"({"event":"session:reauth_success","payload":{"attempt":1,"userId":"u-ayse"}})"}));

    auto requests = bridge_->standin("standin.requests", {{"type", "session.attach"}});
    ASSERT_EQ(requests.value.size(), 1u) << requests.value;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest);
    std::string hex;
    for (unsigned char b : digest) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    EXPECT_EQ(requests.value[0]["payload"], (json{{"accountId", "hesap-a"},
                                                  {"silentLogin",
                                                   {{"candidateDoctors", {"Dr. Bal", "Dr. Ak"}},
                                                    {"organizasyonId", 3},
                                                    {"password", "sha256:" + hex},
                                                    {"username", "ayse"}}},
                                                  {"url", "http://hbys.test/"}}));
    EXPECT_EQ(requests.value[0]["keys"],
              (json{"accountId", "silentLogin", "silentLogin.candidateDoctors", "silentLogin.organizasyonId",
                    "silentLogin.password", "silentLogin.username", "url"}));

    bridge_->finish();
    EXPECT_EQ(read_text(bridge_->log_file()).find(password), std::string::npos);
    EXPECT_EQ(bridge_->stderr_text().find(password), std::string::npos);
}

// Polling stopped while a fetch was out (the clinician signed out and the page closed the session): the late
// "session lost" answer is no reason to log in to the hospital system again.
TEST_F(WatchdogE2e, ASessionLostAfterPollingStoppedStartsNoReLogin) {
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_TRUE(
        bridge_
            ->standin(
                "standin.configure",
                {{"handlers",
                  {{"consultation.fetch",
                    {{"delayMs", 600}, {"error", {{"code", "AUTH_SESSION_LOST"}, {"message", "oturum kapandı"}}}}}}}})
            .ok);
    ASSERT_TRUE(
        bridge_->call("consultation_start_polling", {{"accountId", "hesap-a"}, {"birimId", 7}, {"intervalSecs", 5}})
            .ok);
    const auto fetches = [&] {
        return bridge_->standin("standin.requests", {{"type", "consultation.fetch"}}).value.size();
    };
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (fetches() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(fetches(), 1u);
    ASSERT_TRUE(bridge_->call("consultation_stop_polling").ok);
    // the late answer (after 600 ms) is handled once the log says so
    const auto handled = [&] {
        return read_text(bridge_->log_file()).find("takip durduktan sonra kapandı") != std::string::npos;
    };
    const auto answered = std::chrono::steady_clock::now() + 10s;
    while (!handled() && std::chrono::steady_clock::now() < answered) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(handled());
    EXPECT_EQ(count("session:auth_lost"), 0u);
    EXPECT_EQ(reauth_lines(), std::vector<std::string>{});
}

// Her re-login is on its way to the hospital system when Mehmet is served: the engine is asked to cancel it, its
// late success is told to nobody and the session it opened is closed again; his page never hears of it.
TEST_F(WatchdogE2e, AReLoginThatAnswersAfterTheChangeOfUserIsClosedAndToldToNobody) {
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_TRUE(bridge_
                    ->call("hbys_accounts_save", {{"account",
                                                   {{"username", "ayse"},
                                                    {"birimAdi", "Acil"},
                                                    {"candidateDoctors", {"Dr. Bal"}},
                                                    {"organizasyonId", 3},
                                                    {"ownerUserId", "u-ayse"}}},
                                                  {"password", "Ayse-Parola"}})
                    .ok);
    ASSERT_TRUE(
        bridge_
            ->standin("standin.configure",
                      {{"handlers",
                        {{"session.attach",
                          {{"delayMs", 1500},
                           {"events",
                            {{{"type", "session.status"},
                              {"payload", {{"accountId", "hesap-a"}, {"state", "connected"}, {"message", ""}}}}}},
                           {"reply", {{"success", true}, {"error", nullptr}, {"code", nullptr}}}}}}}})
            .ok);
    ASSERT_TRUE(
        bridge_->call("consultation_start_polling", {{"accountId", "hesap-a"}, {"birimId", 7}, {"intervalSecs", 5}})
            .ok);
    const auto requests = [&](const char* type) {
        return bridge_->standin("standin.requests", {{"type", type}}).value;
    };
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (requests("session.attach").empty() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(requests("session.attach").size(), 1u);
    ASSERT_TRUE(bridge_->call("consultation_stop_polling").ok);
    ASSERT_TRUE(bridge_->call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    const std::size_t seen = bridge_->lines().size();

    const auto closed = std::chrono::steady_clock::now() + 10s;
    while (requests("session.close").empty() && std::chrono::steady_clock::now() < closed) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(requests("session.attach.cancel").size(), 1u);
    ASSERT_EQ(requests("session.close").size(), 1u);
    EXPECT_EQ(requests("session.close")[0]["payload"], (json{{"accountId", "hesap-a"}}));
    const auto lines = bridge_->lines();
    for (std::size_t i = seen; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].event().rfind("session:reauth_", 0), 0u) << lines[i].raw;
        EXPECT_NE(lines[i].event(), "sidecar:session_status") << "her login is not shown as his: " << lines[i].raw;
    }
    EXPECT_EQ(reauth_lines(), std::vector<std::string>{started_line("u-ayse")});
}

}  // namespace
}  // namespace helvo::e2e
