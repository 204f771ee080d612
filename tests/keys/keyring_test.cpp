// The credential-store call protocol over the in-memory store: one call per pair, the time-out, the freeing of a
// blocked pair, the limits of the credential record, and the process-wide handle.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/memory_credential_store.h"
#include "services/keys/keyring.h"

namespace helvo::services::keys {
namespace {

using platform::MemoryCredentialStore;
using Op = MemoryCredentialStore::Op;
using namespace std::chrono_literals;

// A gate a hook can wait on; opening it lets every waiting call go on.
class Gate {
public:
    void wait() { opened_.wait(); }
    void open() {
        if (!done_.exchange(true)) promise_.set_value();
    }
    ~Gate() { open(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
    std::atomic<bool> done_{false};
};

// Waits (briefly polling) until a call for the pair is accepted again, i.e. until its earlier worker has ended.
bool pair_becomes_free(OsKeyring& keyring, std::string_view service, std::string_view account) {
    for (int i = 0; i < 500; ++i) {
        auto r = keyring.get_secret(service, account);
        if (r.has_value() || r.error().text != busy_text) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Keyring, AbsentEntriesAndRoundTrip) {
    auto store = std::make_shared<MemoryCredentialStore>();
    OsKeyring keyring(store);
    EXPECT_EQ(keyring.get_secret("helvo.hbys", "nobody").value(), std::nullopt);
    EXPECT_TRUE(keyring.delete_secret("helvo.hbys", "nobody").has_value());

    // Characters outside the Basic Multilingual Plane travel as surrogate pairs on Windows: they must come back.
    const std::string value = "şifre-🔑-𝄞-İı";
    ASSERT_TRUE(keyring.set_secret("helvo.hbys", "ayse", value).has_value());
    EXPECT_EQ(keyring.get_secret("helvo.hbys", "ayse").value(), value);
    ASSERT_TRUE(keyring.set_secret("helvo.hbys", "ayse", "yeni").has_value());
    EXPECT_EQ(keyring.get_secret("helvo.hbys", "ayse").value(), "yeni");
    ASSERT_TRUE(keyring.delete_secret("helvo.hbys", "ayse").has_value());
    EXPECT_EQ(store->size(), 0u);
}

TEST(Keyring, LimitsOfTheCredentialRecordHoldEverywhere) {
    auto store = std::make_shared<MemoryCredentialStore>();
    OsKeyring keyring(store);
    const std::string value_limit =
        "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
    const struct {
        std::string value;
        bool accepted;
    } values[] = {
        {std::string(1280, 'a'), true},
        {std::string(1281, 'a'), false},
        {[] {
             std::string s;
             for (int i = 0; i < 640; ++i) s += "🔑";
             return s;
         }(),
         true},  // 1280 units
        {[] {
             std::string s;
             for (int i = 0; i < 640; ++i) s += "🔑";
             return s + "a";
         }(),
         false},
        {[] {
             std::string s;
             for (int i = 0; i < 1280; ++i) s += "ş";
             return s;
         }(),
         true},  // 2560 UTF-8 bytes
    };
    for (const auto& c : values) {
        auto r = keyring.set_secret("helvo.hbys", "limit", c.value);
        if (c.accepted) {
            EXPECT_TRUE(r.has_value()) << c.value.size();
        } else {
            ASSERT_FALSE(r.has_value()) << c.value.size();
            EXPECT_EQ(r.error().display(), "keyring backend hatası: " + value_limit);
        }
    }
    const std::string long_account(514, 'u');
    for (auto r : {keyring.get_secret("helvo.hbys", long_account).error(),
                   keyring.set_secret("helvo.hbys", long_account, "x").error(),
                   keyring.delete_secret("helvo.hbys", long_account).error()}) {
        EXPECT_EQ(r.text, "Attribute 'username' is longer than platform limit of 513 chars");
    }
    EXPECT_EQ(store->calls(Op::Write), 3);  // the refused values never reached the store
}

TEST(Keyring, StoreFailuresPassThroughAndFreeThePair) {
    auto store = std::make_shared<MemoryCredentialStore>();
    OsKeyring keyring(store);
    store->set_hook([](Op, std::string_view, std::string_view) -> std::optional<std::string> {
        return "Platform secure storage failure: zaman aşımı değil";
    });
    auto r = keyring.get_secret("helvo.master", "default");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), "keyring backend hatası: Platform secure storage failure: zaman aşımı değil");
    store->set_hook(nullptr);
    // The worker has ended, so the pair is free even though the text mentions a time-out.
    EXPECT_TRUE(keyring.get_secret("helvo.master", "default").has_value());
}

TEST(Keyring, SecondCallForABusyPairIsRefusedAtOnce) {
    auto store = std::make_shared<MemoryCredentialStore>();
    OsKeyring keyring(store);
    Gate gate;
    Gate entered;
    store->set_hook([&](Op, std::string_view service, std::string_view account) -> std::optional<std::string> {
        if (service == "helvo.hbys" && account == "ayse") {
            entered.open();
            gate.wait();
        }
        return std::nullopt;
    });
    auto first = std::async(std::launch::async, [&] { return keyring.set_secret("helvo.hbys", "ayse", "p1"); });
    entered.wait();

    for (auto r :
         {keyring.get_secret("helvo.hbys", "ayse").error(), keyring.delete_secret("helvo.hbys", "ayse").error(),
          keyring.set_secret("helvo.hbys", "ayse", "p2").error()}) {
        EXPECT_EQ(r.display(), "keyring backend hatası: " + std::string(busy_text));
    }
    // Another account of the same service, and the same account of another service, go ahead.
    EXPECT_TRUE(keyring.set_secret("helvo.hbys", "mehmet", "p3").has_value());
    EXPECT_TRUE(keyring.get_secret("helvo.email", "ayse").has_value());

    gate.open();
    EXPECT_TRUE(first.get().has_value());
    EXPECT_EQ(keyring.get_secret("helvo.hbys", "ayse").value(), "p1");
}

// A caller that gave up leaves its pair blocked while the store may still be showing a window; the pair is freed
// when that worker ends, whether it answered late or died without an answer.
TEST(Keyring, TimedOutPairStaysBlockedUntilItsWorkerEnds) {
    for (const bool worker_dies : {false, true}) {
        SCOPED_TRACE(worker_dies ? "worker dies" : "worker answers late");
        auto store = std::make_shared<MemoryCredentialStore>();
        // Only the held write may reach the time-out; the reads and deletes below must not, also on a loaded machine.
        OsKeyring keyring(store, 1s);
        Gate gate;
        store->set_hook([&](Op op, std::string_view, std::string_view) -> std::optional<std::string> {
            if (op == Op::Write) {
                gate.wait();
                if (worker_dies) throw std::runtime_error("worker died");
            }
            return std::nullopt;
        });
        auto r = keyring.set_secret("helvo.master", "user:u1", "late");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().display(), "keyring backend hatası: " + std::string(timeout_text));

        // The permission window is still open: nobody asks again.
        EXPECT_EQ(keyring.get_secret("helvo.master", "user:u1").error().text, busy_text);
        EXPECT_EQ(keyring.delete_secret("helvo.master", "user:u1").error().text, busy_text);

        gate.open();
        ASSERT_TRUE(pair_becomes_free(keyring, "helvo.master", "user:u1"));
        // A late answer was still carried out by the store; it is only the caller that no longer hears of it.
        EXPECT_EQ(keyring.get_secret("helvo.master", "user:u1").value(),
                  worker_dies ? std::nullopt : std::optional<std::string>("late"));
    }
}

TEST(Keyring, WorkerThatDiesAnswersWithTheTimeOutTextAtOnce) {
    auto store = std::make_shared<MemoryCredentialStore>();
    // A long time-out: if the caller waited for it instead of noticing the dead worker, this test would hang.
    OsKeyring keyring(store, std::chrono::hours(1));
    std::atomic<bool> die{true};
    store->set_hook([&](Op, std::string_view, std::string_view) -> std::optional<std::string> {
        if (die) throw std::runtime_error("worker died");
        return std::nullopt;
    });
    EXPECT_EQ(keyring.get_secret("helvo.hbys", "x").error().text, timeout_text);
    die = false;
    EXPECT_TRUE(keyring.get_secret("helvo.hbys", "x").has_value());
}

TEST(KeyringHandleDeathTest, BeforeInitStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(keyring_handle(), "crypto::init_keyring lib setup'ta çağrılmalı");
}

TEST(KeyringHandle, LatestInitWinsAndEarlierHandlesStayValid) {
    auto store = std::make_shared<MemoryCredentialStore>();
    auto first = init_keyring(std::make_shared<OsKeyring>(store));
    auto second = init_keyring(std::make_shared<OsKeyring>(store));
    EXPECT_EQ(keyring_handle(), second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->set_secret("helvo.hbys", "a", "b").has_value());
    EXPECT_EQ(second->get_secret("helvo.hbys", "a").value(), "b");
}

}  // namespace
}  // namespace helvo::services::keys
