// The silent re-login in process: a scripted engine, an in-memory credential store, the saved accounts as a list
// and a hand-moved monotonic clock.

#include "services/consultation/watchdog.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "events.h"
#include "platform/memory_credential_store.h"
#include "services/keys/keyring.h"
#include "task_pool.h"

namespace helvo {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace consultation = services::consultation;
namespace engine = services::engine;

class Recorder : public EventSink {
public:
    void deliver_event(std::string_view name, std::string payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back(std::string(name) + " " + payload);
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class Watchdog : public ::testing::Test {
protected:
    Watchdog() {
        save_hers();
        accounts_.push_back({.username = "ayse",
                             .candidate_doctors = {"Dr. B", "Dr. A"},
                             .organizasyon_id = 4,
                             .owner_user_id = "u-ayse"});
        deps_.store = store_;
        deps_.credentials = std::make_shared<services::keys::OsKeyring>(memory_);
        deps_.events = std::make_shared<EventEmitter>(recorder_);
        deps_.load_accounts = [this] { return accounts_; };
        deps_.current_user = [this] { return user_; };
        deps_.clock = [this] { return now_; };
        deps_.run_blocking = [](std::move_only_function<void()> work) { work(); };
        deps_.attach = [this](json payload, engine::EngineCompletion done) {
            payloads_.push_back(std::move(payload));
            if (hold_) {
                held_ = std::move(done);
                return;
            }
            engine::EngineReply reply =
                replies_.empty() ? engine::EngineReply(json{{"success", true}}) : replies_.front();
            if (!replies_.empty()) replies_.pop_front();
            done(std::move(reply));
        };
    }

    // Ayşe's login, saved by her: her active name and its password under her own entries.
    void save_hers() {
        memory_->put("helvo.hbys", "user:u-ayse", "ayse");
        memory_->put("helvo.hbys", "user:u-ayse/ayse", "gizli-Parola1");
    }

    // One lost session: the attempt (if it passes the gate) and its settling, then the events it sent.
    std::vector<std::string> lost() {
        consultation::run_silent_reauth(deps_, "hesap-a", "http://hbys/", "HBYS oturumu düştü");
        shared_task_pool().wait_idle();
        return recorder_->take();
    }

    static engine::EngineReply refused(const char* code, const char* error) {
        return json{{"success", false}, {"code", code}, {"error", error}};
    }

    std::shared_ptr<consultation::ConsultationService> store_ = std::make_shared<consultation::ConsultationService>();
    std::shared_ptr<platform::MemoryCredentialStore> memory_ = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::vector<services::HbysAccount> accounts_;
    std::optional<std::string> user_ = "u-ayse";
    std::deque<engine::EngineReply> replies_;
    std::vector<json> payloads_;
    bool hold_ = false;
    engine::EngineCompletion held_;
    std::chrono::steady_clock::time_point now_{};
    consultation::ReauthDeps deps_;
};

const std::string started1 = R"(session:reauth_started {"attempt":1,"maxAttempts":3,"reason":"HBYS oturumu düştü"})";

TEST_F(Watchdog, SuccessSendsTheSilentLoginWithKeysAscending) {
    replies_.push_back(json{{"success", true}});
    EXPECT_EQ(lost(), (std::vector<std::string>{started1, R"(session:reauth_success {"attempt":1})"}));
    ASSERT_EQ(payloads_.size(), 1u);
    EXPECT_EQ(payloads_[0].dump(),
              R"({"accountId":"hesap-a","silentLogin":{"candidateDoctors":["Dr. B","Dr. A"],"organizasyonId":4,)"
              R"("password":"gizli-Parola1","username":"ayse"},"url":"http://hbys/"})");
}

TEST_F(Watchdog, OrdinaryFailuresBackOffThenStopUntilAGoodPoll) {
    replies_ = {refused("X", "bir"), engine::EngineReply(json{{"success", "true"}}),
                engine::EngineReply(std::unexpected(engine::SidecarError::not_running()))};
    EXPECT_EQ(lost(), (std::vector<std::string>{
                          started1,
                          R"(session:reauth_failed {"attempt":1,"error":"bir","maxAttempts":3,"nextRetrySecs":30})"}));
    now_ += 29s;
    EXPECT_TRUE(lost().empty()) << "still waiting";
    now_ += 1s;
    EXPECT_EQ(
        lost()[1],
        R"(session:reauth_failed {"attempt":2,"error":"Otomatik giriş başarısız","maxAttempts":3,"nextRetrySecs":120})");
    now_ += 120s;
    EXPECT_EQ(lost()[1],
              R"(session:reauth_exhausted {"attempts":3,"lastError":"session.attach: Sidecar not running"})");
    now_ += 3600s;
    EXPECT_TRUE(lost().empty()) << "exhausted";

    consultation::clear_watchdog(*store_);
    EXPECT_EQ(lost(), (std::vector<std::string>{started1, R"(session:reauth_success {"attempt":1})"}));
}

TEST_F(Watchdog, RefusedCredentialsLatchUntilAGoodPoll) {
    replies_ = {refused("AUTH_INVALID_CREDENTIALS", "Kullanıcı adı veya şifre hatalı.")};
    EXPECT_EQ(
        lost()[1],
        R"(session:reauth_credential_error {"code":"AUTH_INVALID_CREDENTIALS","error":"Kullanıcı adı veya şifre hatalı."})");
    now_ += 24h;
    EXPECT_TRUE(lost().empty());
    consultation::clear_watchdog(*store_);
    EXPECT_EQ(lost().size(), 2u);
}

TEST_F(Watchdog, NoDoctorAvailableWaitsLongerAndNeverExhausts) {
    std::vector<std::string> waits;
    for (int i = 0; i < 4; ++i) {
        replies_.push_back(refused("AUTH_ALL_DOCTORS_UNAVAILABLE", "Doktor yok"));
        auto events = lost();
        ASSERT_EQ(events.size(), 2u) << i;
        waits.push_back(events[1]);
        now_ += 3600s;
    }
    const std::string head = R"(session:reauth_doctors_unavailable {"error":"Doktor yok","nextRetrySecs":)";
    EXPECT_EQ(waits, (std::vector<std::string>{head + "900}", head + "1800}", head + "3600}", head + "3600}"}));
    EXPECT_EQ(store_->lock_watchdog()->attempts, 0u);
}

TEST_F(Watchdog, OneAttemptAtATime) {
    hold_ = true;
    EXPECT_EQ(lost(), (std::vector<std::string>{started1}));
    EXPECT_TRUE(lost().empty()) << "the second task ends at the gate";
    held_(engine::EngineReply(json{{"success", true}}));
    shared_task_pool().wait_idle();
    EXPECT_EQ(recorder_->take(), (std::vector<std::string>{R"(session:reauth_success {"attempt":1})"}));
    EXPECT_EQ(payloads_.size(), 1u);
}

TEST_F(Watchdog, EachMissingPieceFailsTheAttemptWithItsText) {
    const std::string not_theirs = "Kayıtlı HBYS hesabı oturum açan kullanıcıya ait değil — otomatik giriş yapılmadı";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"no active account", [&] { (void)memory_->remove("helvo.hbys", "user:u-ayse"); },
         "Kayıtlı HBYS hesabı yok (keychain boş)"},
        {"no saved account", [&] { accounts_[0].username = "baska"; }, "Hesap meta'sı bulunamadı: ayse"},
        // a shared workstation: the next clinician's own record names her HBYS user, but the login is hers
        {"another user signed in, his record naming her login",
         [&] {
             user_ = "u-mehmet";
             accounts_[0].owner_user_id = "u-mehmet";
         },
         "Kayıtlı HBYS hesabı yok (keychain boş)"},
        // the device-wide entries of an earlier version, which no folder of hers claims
        {"only the earlier device-wide entries",
         [&] {
             (void)memory_->remove("helvo.hbys", "user:u-ayse");
             (void)memory_->remove("helvo.hbys", "user:u-ayse/ayse");
             memory_->put("helvo.hbys", "_active_username", "ayse");
             memory_->put("helvo.hbys", "ayse", "gizli-Parola1");
         },
         "Kayıtlı HBYS hesabı yok (keychain boş)"},
        {"her record names another owner", [&] { accounts_[0].owner_user_id = "u-mehmet"; }, not_theirs},
        {"an account without an owner", [&] { accounts_[0].owner_user_id.reset(); }, not_theirs},
        {"nobody signed in", [&] { user_.reset(); }, not_theirs},
        {"no candidate doctors", [&] { accounts_[0].candidate_doctors.clear(); },
         "Hesap meta'sında aday doktor listesi boş — otomatik giriş yapılamaz"},
        {"no password", [&] { (void)memory_->remove("helvo.hbys", "user:u-ayse/ayse"); },
         "Şifre keychain'de yok: ayse"},
        {"store fails",
         [&] {
             memory_->set_hook(
                 [](auto, std::string_view, std::string_view) -> std::optional<std::string> { return "kilitli"; });
         },
         "keyring read: keyring backend hatası: kilitli"},
    };
    for (const auto& c : cases) {
        memory_ = std::make_shared<platform::MemoryCredentialStore>();
        save_hers();
        deps_.credentials = std::make_shared<services::keys::OsKeyring>(memory_);
        accounts_ = {{.username = "ayse", .candidate_doctors = {"Dr. A"}, .owner_user_id = "u-ayse"}};
        user_ = "u-ayse";
        consultation::clear_watchdog(*store_);
        payloads_.clear();
        c.arrange();
        auto events = lost();
        ASSERT_EQ(events.size(), 2u) << c.what;
        EXPECT_EQ(events[1], R"(session:reauth_failed {"attempt":1,"error":)" + json(c.error).dump() +
                                 R"(,"maxAttempts":3,"nextRetrySecs":30})")
            << c.what;
        EXPECT_TRUE(payloads_.empty()) << c.what << ": nothing is sent without the whole login";
    }
}

}  // namespace
}  // namespace helvo
