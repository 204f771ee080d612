// The silent re-login in process: a scripted engine, an in-memory credential store, the saved accounts as a list
// and a hand-moved monotonic clock.

#include "services/consultation/watchdog.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <set>

#include "events.h"
#include "platform/memory_credential_store.h"
#include "services/keys/keyring.h"
#include "services/user_data/data_dir.h"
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
        deps_.load_accounts = [this](const std::filesystem::path& dir) {
            folders_read_.push_back(dir);
            return accounts_;
        };
        deps_.tell = [this](std::string type, json payload) { told_.push_back(type + " " + payload.dump()); };
        deps_.mute = [this](const std::string& account, bool muted) {
            if (muted) {
                muted_.insert(account);
            } else {
                muted_.erase(account);
            }
        };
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
    std::vector<std::filesystem::path> folders_read_;
    std::vector<std::string> told_;  // requests sent without waiting for their answer
    std::set<std::string> muted_;    // accounts whose session the page does not hear of
    bool hold_ = false;
    engine::EngineCompletion held_;
    std::chrono::steady_clock::time_point now_{};
    consultation::ReauthDeps deps_;
};

const std::string started1 =
    R"(session:reauth_started {"attempt":1,"maxAttempts":3,"reason":"HBYS oturumu düştü","userId":"u-ayse"})";
const std::string success1 = R"(session:reauth_success {"attempt":1,"userId":"u-ayse"})";

TEST_F(Watchdog, SuccessSendsTheSilentLoginWithKeysAscending) {
    replies_.push_back(json{{"success", true}});
    EXPECT_EQ(lost(), (std::vector<std::string>{started1, success1}));
    ASSERT_EQ(payloads_.size(), 1u);
    EXPECT_EQ(payloads_[0].dump(),
              R"({"accountId":"hesap-a","silentLogin":{"candidateDoctors":["Dr. B","Dr. A"],"organizasyonId":4,)"
              R"("password":"gizli-Parola1","username":"ayse"},"url":"http://hbys/"})");
}

TEST_F(Watchdog, OrdinaryFailuresBackOffThenStopUntilAGoodPoll) {
    replies_ = {refused("X", "bir"), engine::EngineReply(json{{"success", "true"}}),
                engine::EngineReply(std::unexpected(engine::SidecarError::not_running()))};
    EXPECT_EQ(
        lost(),
        (std::vector<std::string>{
            started1,
            R"(session:reauth_failed {"attempt":1,"error":"bir","maxAttempts":3,"nextRetrySecs":30,"userId":"u-ayse"})"}));
    now_ += 29s;
    EXPECT_TRUE(lost().empty()) << "still waiting";
    now_ += 1s;
    EXPECT_EQ(
        lost()[1],
        R"(session:reauth_failed {"attempt":2,"error":"Otomatik giriş başarısız","maxAttempts":3,"nextRetrySecs":120,"userId":"u-ayse"})");
    now_ += 120s;
    EXPECT_EQ(
        lost()[1],
        R"(session:reauth_exhausted {"attempts":3,"lastError":"session.attach: Sidecar not running","userId":"u-ayse"})");
    now_ += 3600s;
    EXPECT_TRUE(lost().empty()) << "exhausted";

    consultation::clear_watchdog(*store_);
    EXPECT_EQ(lost(), (std::vector<std::string>{started1, success1}));
}

TEST_F(Watchdog, RefusedCredentialsLatchUntilAGoodPoll) {
    replies_ = {refused("AUTH_INVALID_CREDENTIALS", "Kullanıcı adı veya şifre hatalı.")};
    EXPECT_EQ(
        lost()[1],
        R"(session:reauth_credential_error {"code":"AUTH_INVALID_CREDENTIALS","error":"Kullanıcı adı veya şifre hatalı.","userId":"u-ayse"})");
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
    const std::string tail = R"(,"userId":"u-ayse"})";
    EXPECT_EQ(waits, (std::vector<std::string>{head + "900" + tail, head + "1800" + tail, head + "3600" + tail,
                                               head + "3600" + tail}));
    EXPECT_EQ(store_->lock_watchdog()->attempts, 0u);
}

TEST_F(Watchdog, OneAttemptAtATime) {
    hold_ = true;
    EXPECT_EQ(lost(), (std::vector<std::string>{started1}));
    EXPECT_TRUE(lost().empty()) << "the second task ends at the gate";
    held_(engine::EngineReply(json{{"success", true}}));
    shared_task_pool().wait_idle();
    EXPECT_EQ(recorder_->take(), (std::vector<std::string>{success1}));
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
                                 R"(,"maxAttempts":3,"nextRetrySecs":30,"userId":)" +
                                 (user_ ? json(*user_) : json()).dump() + "}")
            << c.what;
        EXPECT_TRUE(payloads_.empty()) << c.what << ": nothing is sent without the whole login";
    }
}

// ---- a change of user while her re-login is under way

// Her attempt reads her own folder and entries; when another user is served before her login goes out (told by the
// hand-over, or not), nothing goes out, nothing is told to anybody, and his own lost session gets an attempt of its
// own.
TEST_F(Watchdog, AnAttemptWhoseUserLeftBeforeItsLoginWentOutSendsNothing) {
    for (const bool handed_over : {true, false}) {
        SCOPED_TRACE(handed_over ? "handed over" : "served without a hand-over");
        consultation::clear_watchdog(*store_);
        user_ = "u-ayse";
        payloads_.clear();
        folders_read_.clear();
        deps_.run_blocking = [&](std::move_only_function<void()> work) {
            user_ = "u-mehmet";
            if (handed_over) consultation::hand_over_watchdog(deps_);
            work();
        };
        EXPECT_EQ(lost(), (std::vector<std::string>{started1}));
        EXPECT_TRUE(payloads_.empty());
        EXPECT_TRUE(told_.empty()) << "no login went out: nothing to cancel";
        EXPECT_EQ(folders_read_, std::vector<std::filesystem::path>{services::user_data::user_data_dir("u-ayse")});

        deps_.run_blocking = [](std::move_only_function<void()> work) { work(); };
        const auto his = lost();
        ASSERT_EQ(his.size(), 2u);
        EXPECT_EQ(his[0], R"(session:reauth_started {"attempt":1,"maxAttempts":3,"reason":"HBYS oturumu düştü",)"
                          R"("userId":"u-mehmet"})");
        EXPECT_NE(his[1].find(R"x("error":"Kayıtlı HBYS hesabı yok (keychain boş)")x"), std::string::npos) << his[1];
        EXPECT_TRUE(payloads_.empty());
    }
}

// Her login went out and answers only after the change: the engine was asked to cancel it, the answer is told to
// nobody, and a session it opened all the same is closed again.
TEST_F(Watchdog, AnAnswerAfterTheChangeOfUserIsToldToNobodyAndItsSessionClosed) {
    struct Case {
        const char* what;
        engine::EngineReply reply;
        std::vector<std::string> told_after;
    };
    const std::string cancel = R"(session.attach.cancel {"accountId":"hesap-a"})";
    const std::vector<Case> cases = {
        {"logged in", json{{"success", true}}, {cancel, R"(session.close {"accountId":"hesap-a"})"}},
        {"refused", refused("AUTH_INVALID_CREDENTIALS", "Kullanıcı adı veya şifre hatalı."), {cancel}},
        {"cancelled", refused("CANCELLED", "Yetkilendirme iptal edildi."), {cancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        consultation::clear_watchdog(*store_);
        user_ = "u-ayse";
        told_.clear();
        hold_ = true;
        EXPECT_EQ(lost(), (std::vector<std::string>{started1}));
        user_ = "u-mehmet";
        consultation::hand_over_watchdog(deps_);
        EXPECT_EQ(told_, std::vector<std::string>{cancel});
        EXPECT_EQ(muted_, std::set<std::string>{"hesap-a"}) << "its session is not told of while it may answer";
        held_(engine::EngineReply(c.reply));
        shared_task_pool().wait_idle();
        EXPECT_TRUE(recorder_->take().empty());
        EXPECT_EQ(told_, c.told_after);
        EXPECT_TRUE(muted_.empty());
        // Her refusal latched nothing for him.
        EXPECT_FALSE(store_->lock_watchdog()->credential_error_latched);
        EXPECT_FALSE(store_->lock_watchdog()->in_progress);
    }
}

// A session her re-login opened is hers: closed when she leaves, once.
TEST_F(Watchdog, TheSessionAReloginOpenedIsClosedWhenItsUserLeaves) {
    EXPECT_EQ(lost(), (std::vector<std::string>{started1, success1}));
    user_ = "u-mehmet";
    consultation::hand_over_watchdog(deps_);
    EXPECT_EQ(told_, std::vector<std::string>{R"(session.close {"accountId":"hesap-a"})"});
    consultation::hand_over_watchdog(deps_);
    EXPECT_EQ(told_.size(), 1u);
}

}  // namespace
}  // namespace helvo
