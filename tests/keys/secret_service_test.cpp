// The Linux credential store against a real Secret Service. scripts/test provides one (a private D-Bus session
// with an unlocked gnome-keyring) and sets HELVO_TEST_SECRET_SERVICE=1, which makes a missing service a failure;
// run bare, without a session bus, these tests skip and say why.
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/base64.h"
#include "platform/credential_store.h"
#include "services/keys/crypto.h"
#include "services/keys/keyring.h"

namespace helvo::platform {
namespace {

bool required() {
    const char* v = std::getenv("HELVO_TEST_SECRET_SERVICE");
    return v != nullptr && std::string(v) == "1";
}

bool have_session_bus() {
    const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return v != nullptr && *v != '\0';
}

class SecretService : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_session_bus() && !required()) {
            GTEST_SKIP() << "no D-Bus session bus: the Secret Service tests run under scripts/test";
        }
        ASSERT_TRUE(have_session_bus()) << "HELVO_TEST_SECRET_SERVICE=1 but no session bus";
        backend_ = make_platform_credential_backend();
        // A unique account per run, so runs never see each other's entries.
        std::uint8_t tag[6];
        ASSERT_TRUE(services::keys::fill_random(tag).has_value());
        account_ = "test-" + base64url_encode(tag);
        auto probe = backend_->read(service_, account_);
        if (!probe && probe.error().starts_with(store_unreachable_prefix) && !required()) {
            GTEST_SKIP() << "no usable Secret Service on this session bus: " << probe.error();
        }
        ASSERT_TRUE(probe.has_value()) << probe.error();
    }
    void TearDown() override {
        if (backend_) (void)backend_->remove(service_, account_);
    }

    std::shared_ptr<CredentialBackend> backend_;
    const std::string service_ = "helvo.test";
    std::string account_;
};

TEST_F(SecretService, StoreReadReplaceDelete) {
    EXPECT_EQ(backend_->read(service_, account_).value(), std::nullopt);
    EXPECT_TRUE(backend_->remove(service_, account_).has_value());  // deleting nothing succeeds

    const std::string value = "şifre 🔑 with\nnew line";
    ASSERT_TRUE(backend_->write(service_, account_, value).has_value());
    EXPECT_EQ(backend_->read(service_, account_).value(), value);
    ASSERT_TRUE(backend_->write(service_, account_, "ikinci").has_value());
    EXPECT_EQ(backend_->read(service_, account_).value(), "ikinci");

    // Entries are told apart by service and account both.
    EXPECT_EQ(backend_->read("helvo.test.other", account_).value(), std::nullopt);
    EXPECT_EQ(backend_->read(service_, account_ + "x").value(), std::nullopt);

    ASSERT_TRUE(backend_->remove(service_, account_).has_value());
    EXPECT_EQ(backend_->read(service_, account_).value(), std::nullopt);
}

// The whole call protocol over the real store, with a key in its stored text form.
TEST_F(SecretService, ThroughTheKeyringWorkers) {
    services::keys::OsKeyring keyring(backend_);
    std::uint8_t key[32];
    ASSERT_TRUE(services::keys::fill_random(key).has_value());
    const std::string text = base64_encode(key);
    services::keys::wipe(key, sizeof key);
    ASSERT_TRUE(keyring.set_secret(service_, account_, text).has_value());
    auto back = keyring.get_secret(service_, account_);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->has_value() && **back == text);  // no key text in the output on failure
    EXPECT_TRUE(keyring.delete_secret(service_, account_).has_value());
    EXPECT_EQ(keyring.get_secret(service_, account_).value(), std::nullopt);
}

// Worker threads call the store at the same time for different entries; each must get its own answer.
TEST_F(SecretService, ConcurrentCallsForDifferentEntries) {
    services::keys::OsKeyring keyring(backend_);
    constexpr int n = 8;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            const std::string account = account_ + "-" + std::to_string(i);
            const std::string value = "değer-" + std::to_string(i);
            if (keyring.set_secret(service_, account, value).has_value() &&
                keyring.get_secret(service_, account).value_or(std::nullopt) == value &&
                keyring.delete_secret(service_, account).has_value()) {
                ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), n);
}

// Without a reachable bus every call fails fast with the "cannot reach" text. Run in a child process, because the
// session bus connection is cached for the life of a process.
TEST(SecretServiceUnreachable, NoBusMeansCannotAccess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/helvo-test-bus", 1);
            auto backend = make_platform_credential_backend();
            auto r = backend->read("helvo.test", "nobody");
            const bool ok = !r.has_value() && r.error().starts_with(store_unreachable_prefix);
            std::fprintf(stderr, "%s\n", r.has_value() ? "answered" : r.error().c_str());
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Couldn't access platform secure storage: ");
}

}  // namespace
}  // namespace helvo::platform
