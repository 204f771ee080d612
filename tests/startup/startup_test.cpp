#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/alarm/alarm.h"
#include "services/config.h"
#include "services/keys/master_key.h"
#include "services/user_data/usage.h"
#include "startup_env.h"

namespace helvo::testing {
namespace {

using Op = platform::MemoryCredentialStore::Op;
namespace keys = services::keys;

// Each needle must occur after the previous one.
void expect_in_order(const std::string& text, const std::vector<std::string>& needles) {
    std::size_t from = 0;
    for (const auto& needle : needles) {
        const auto at = text.find(needle, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << needle << "\n--- output:\n" << text;
        from = at + needle.size();
    }
}

services::HelvoConfig config_with_email(std::string username, std::string password) {
    auto config = services::default_config();
    config.email.username = std::move(username);
    config.email.password = std::move(password);
    return config;
}

std::vector<std::uint8_t> random_key() {
    std::vector<std::uint8_t> key(32);
    EXPECT_TRUE(keys::fill_random(key).has_value());
    return key;
}

using StartupTest = StartupEnv;

TEST_F(StartupTest, FullStartRunsItsStepsInOrderAndFillsTheState) {
    ASSERT_TRUE(services::save_config_to(config_file(), config_with_email("nurse", "gece-nobeti-9")).has_value());
    write_text(helvo_dir() / "usage-queue.json", "[{\"userId\":\"u1\"}");  // cut short
    write_text(root_ / "data" / "alarm-rules.json", R"({"rules":[{"id":"r1","name":"a"},{"id":"r2","name":"b"}]})");

    ::testing::internal::CaptureStderr();
    auto app = start_services(seams_);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.has_value()) << app.error().message;

    expect_in_order(err,
                    {"helvo startup — version=0.8.3 previous_crash=false",
                     "[migration] email SMTP password keychain'e taşındı: nurse", "[crypto] canary OK (default user)",
                     "[usage] kuyruk dosyası bozuk (", "), kenara alındı, boş başlanıyor"});
    EXPECT_EQ(err.find("gece-nobeti-9"), std::string::npos) << "the password reached the log";

    const AppState& state = *app->state;
    EXPECT_TRUE(state.sidecar && state.config && state.credential_store && state.consultation && state.alarm &&
                state.usage);
    EXPECT_FALSE(state.previous_crash);
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_EQ(state.alarm->rules().size(), 2u);
    EXPECT_TRUE(state.usage->queue_snapshot().empty());
    EXPECT_TRUE(fs::exists(helvo_dir() / "usage-queue.json.bozuk-1700000000"));
    EXPECT_FALSE(fs::exists(helvo_dir() / "usage-queue.json"));
    EXPECT_TRUE(fs::exists(credentials() / ".canary-default.enc"));
    EXPECT_EQ(app->updater_install_id, keys::install_id_for(app->install_secret, "updater"));

    EXPECT_EQ(store_->peek("helvo.email", "nurse"), "gece-nobeti-9");
    EXPECT_EQ(state.config->snapshot().email.password, "");
    EXPECT_EQ(read_text(config_file()).find("gece-nobeti-9"), std::string::npos);
}

TEST_F(StartupTest, StartWithoutConfigFileUsesDefaultsAndWritesNoFile) {
    auto app = start_services(seams_);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->state->config->snapshot(), services::default_config());
    EXPECT_FALSE(fs::exists(config_file()));
}

TEST_F(StartupTest, EmailPasswordStaysWhereItIsWithoutUserOrWhenTheStoreRefuses) {
    {
        SCOPED_TRACE("no user name");
        ASSERT_TRUE(services::save_config_to(config_file(), config_with_email("", "p4ss")).has_value());
        auto app = start_services(seams_);
        ASSERT_TRUE(app.has_value());
        EXPECT_EQ(app->state->config->snapshot().email.password, "p4ss");
        EXPECT_FALSE(store_->peek("helvo.email", ""));
    }
    {
        SCOPED_TRACE("store refuses");
        ASSERT_TRUE(services::save_config_to(config_file(), config_with_email("nurse", "p4ss")).has_value());
        const std::string before = read_text(config_file());
        store_->set_hook([](Op op, std::string_view service, std::string_view) -> std::optional<std::string> {
            if (op == Op::Write && service == "helvo.email") return "Platform secure storage failure: locked";
            return std::nullopt;
        });
        ::testing::internal::CaptureStderr();
        auto app = start_services(seams_);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app.has_value());
        EXPECT_NE(err.find("[migration] email password keychain'e taşınamadı: keyring backend hatası:"),
                  std::string::npos)
            << err;
        EXPECT_EQ(app->state->config->snapshot().email.password, "p4ss");
        EXPECT_EQ(read_text(config_file()), before);
    }
}

TEST_F(StartupTest, LegacyHbysAccountsAreDeletedAndTheirListsRemoved) {
    store_->put("helvo.hbys", "a", "pa");
    store_->put("helvo.hbys", "b", "pb");
    store_->put("helvo.hbys", "c", "pc");  // not listed: stays
    write_text(config_file(), R"({"general":{"language":"tr"},"hbys":{"url":"http://hbys/","accounts":[{"id":"a"},)"
                              R"({"id":7},"x",{"id":"b"}],"activeAccountId":"a","note":1},"zeta":true})");

    remove_legacy_hbys_accounts(config_file(), *keys::init_keyring(std::make_shared<keys::OsKeyring>(store_)));

    EXPECT_FALSE(store_->peek("helvo.hbys", "a"));
    EXPECT_FALSE(store_->peek("helvo.hbys", "b"));
    EXPECT_EQ(store_->peek("helvo.hbys", "c"), "pc");
    EXPECT_EQ(read_text(config_file()),
              "{\n  \"general\": {\n    \"language\": \"tr\"\n  },\n  \"hbys\": {\n    \"url\": \"http://hbys/\",\n"
              "    \"note\": 1\n  },\n  \"zeta\": true\n}");
}

TEST_F(StartupTest, FilesWithoutLegacyAccountsAreLeftUntouched) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"no legacy members", "{ \"hbys\" : {\"url\":\"http://hbys/\"} }"},
        {"hbys not an object", R"({"hbys":[{"accounts":[{"id":"a"}]}]})"},
        {"top level not an object", R"([{"hbys":{"accounts":[{"id":"a"}]}}])"},
        {"not JSON", R"({"hbys":{"accounts":[{"id":"a"}]})"},
    };
    auto store = keys::init_keyring(std::make_shared<keys::OsKeyring>(store_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(config_file(), c.text);
        remove_legacy_hbys_accounts(config_file(), *store);
        EXPECT_EQ(read_text(config_file()), c.text);
    }
    EXPECT_EQ(store_->calls(Op::Remove), 0);
    remove_legacy_hbys_accounts(root_ / "missing.json", *store);
    EXPECT_FALSE(fs::exists(root_ / "missing.json"));
}

TEST_F(StartupTest, OnlyPlainEncFilesLeaveTheCredentialsFolder) {
    const std::vector<std::string> deleted = {"hbys.enc", "a.b.enc"};
    const std::vector<std::string> kept = {
        ".canary-default.enc", ".canary-u1.enc", "master-default.key", "UPPER.ENC", ".enc", "enc", "notes.enc.bak"};
    for (const auto& name : deleted) write_text(credentials() / name, "x");
    for (const auto& name : kept) write_text(credentials() / name, "x");
    write_text(credentials() / "nested.enc" / "inner.enc", "x");  // a folder: neither it nor its content goes
    write_text(root_ / "outside.enc", "x");
    fs::create_symlink(root_ / "outside.enc", credentials() / "link.enc");

    remove_legacy_credential_files(credentials());

    for (const auto& name : deleted) EXPECT_FALSE(fs::exists(credentials() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(credentials() / name)) << name;
    EXPECT_TRUE(fs::exists(credentials() / "nested.enc" / "inner.enc"));
    EXPECT_TRUE(fs::is_symlink(credentials() / "link.enc"));
    EXPECT_TRUE(fs::exists(root_ / "outside.enc"));
    remove_legacy_credential_files(root_ / "no-such-folder");  // nothing to list: no complaint
}

TEST_F(StartupTest, KeyMismatchRefusesTheStartAndLeavesTheCrashMarker) {
    const auto paths = keys::key_file_paths(std::nullopt);
    ASSERT_TRUE(keys::write_key_file(paths.primary, random_key(), true).has_value());
    ASSERT_TRUE(keys::write_canary(keys::canary_path(std::nullopt), random_key()).has_value());
    write_text(helvo_dir() / "usage-queue.json", "broken");

    ::testing::internal::CaptureStderr();
    int opened = 0;
    const int status = run_app([&](StartedApp&) { return ++opened, 0; }, seams_);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(status, 0);
    EXPECT_EQ(opened, 0) << "no window after a refused start";
    expect_in_order(err, {std::string(key_mismatch_warning), std::string(key_mismatch_fatal_text)});
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(fs::exists(helvo_dir() / "usage-queue.json")) << "no step after the key check ran";

    ::testing::internal::CaptureStderr();
    auto again = start_services(seams_);
    const std::string err2 = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(again.has_value());
    EXPECT_NE(err2.find("previous_crash=true"), std::string::npos) << err2;
}

TEST_F(StartupTest, OtherKeyCheckFailuresAreLoggedAndTheStartGoesOn) {
    // A key-check file that cannot be read as one: not a mismatch, so the start continues.
    write_text(keys::canary_path(std::nullopt), "");
    fs::remove(keys::canary_path(std::nullopt));
    fs::create_directories(keys::canary_path(std::nullopt));
    ::testing::internal::CaptureStderr();
    auto app = start_services(seams_);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.has_value());
    EXPECT_NE(err.find("[crypto] canary check err (devam): "), std::string::npos) << err;
}

TEST_F(StartupTest, CrashMarkerTellsAKilledRunFromANormalExit) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        take_crash_marker();
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    int opened = 0;
    bool crash_seen = false;
    EXPECT_EQ(run_app(
                  [&](StartedApp& app) {
                      crash_seen = app.state->previous_crash;
                      return ++opened, 0;
                  },
                  seams_),
              0);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(crash_seen);
    EXPECT_FALSE(fs::exists(marker())) << "a normal exit removes the marker";
    EXPECT_FALSE(take_crash_marker());
}

}  // namespace
}  // namespace helvo::testing
