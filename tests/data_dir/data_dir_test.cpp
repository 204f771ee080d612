#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dispatcher/call_helper.h"
#include "../helvo_core/test_support.h"
#include "services/alarm/alarm.h"
#include "services/consultation/consultation.h"
#include "services/user_data/data_dir.h"

namespace helvo::testing {
namespace {

namespace fs = std::filesystem;
namespace alarm = services::alarm;
namespace consultation = services::consultation;
namespace user_data = services::user_data;
using nlohmann::json;
using user_data::active_data_dir;
using user_data::current_user_id;
using user_data::data_root;
using user_data::set_current_user;

// What the program runs on a change of user: the alarm service reads the new folder's rules.
std::function<void()> reload(alarm::AlarmService& alarm) {
    return [&alarm] { alarm.reload_for_current_user(); };
}

class DataDirTest : public ::testing::Test {
protected:
    DataDirTest()
        : roaming_("XDG_CONFIG_HOME", (dir_.path() / "roaming").string()),
          data_("HELVO_DATA_DIR", (dir_.path() / "data").string()) {}
    // The slot is process-wide: every test leaves it empty as the next one expects.
    ~DataDirTest() override { (void)set_current_user(std::nullopt, nullptr); }

    fs::path root() const { return dir_.path() / "data"; }

    // Rules given by id alone: each gets a name, which a rule must have.
    void write_rules(const fs::path& folder, json rules) {
        for (auto& rule : rules) rule["name"] = "kural";
        fs::create_directories(folder);
        write_file(folder / "alarm-rules.json", json{{"rules", rules}}.dump());
    }

    static std::vector<std::string> rule_ids(const alarm::AlarmService& alarm) {
        std::vector<std::string> ids;
        for (const alarm::Rule& rule : alarm.rules()) ids.push_back(rule.id);
        return ids;
    }

    TempDir dir_;
    ScopedEnv roaming_;
    ScopedEnv data_;
};

TEST_F(DataDirTest, DataRootFollowsTheEnvironmentAtEveryCall) {
    const fs::path roaming_data = dir_.path() / "roaming" / "helvo" / "data";
    const std::string nbsp = "\u00a0", ideographic_space = "\u3000", line_separator = "\u2028";
    struct Case {
        std::string what;
        std::optional<std::string> value;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"plain", "/srv/helvo data", "/srv/helvo data"},
        {"ASCII blanks around", " \t/srv/veri\n ", "/srv/veri"},
        {"Unicode blanks around", nbsp + ideographic_space + "/srv/veri" + line_separator, "/srv/veri"},
        {"blank inside kept", "/srv/a" + nbsp + "b", "/srv/a" + nbsp + "b"},
        {"relative stays relative", " veri ", "veri"},
        {"only blanks", " " + nbsp + "\t", roaming_data},
        {"empty", "", roaming_data},
        {"not UTF-8", std::string("/srv/\xff"), roaming_data},
        {"unset", std::nullopt, roaming_data},
    };
    for (const auto& c : cases) {
        ScopedEnv env("HELVO_DATA_DIR", c.value);
        EXPECT_EQ(data_root(), c.expected) << c.what;
    }

    ScopedEnv no_data("HELVO_DATA_DIR", std::nullopt);
    ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(data_root(), fs::path(".") / "helvo" / "data") << "no roaming folder: relative to the working folder";
}

TEST_F(DataDirTest, ActiveFolderFollowsTheCurrentUserAndNothingIsCreated) {
    EXPECT_EQ(current_user_id(), std::nullopt);
    EXPECT_EQ(active_data_dir(), root());

    ASSERT_TRUE(set_current_user("u-42", nullptr).has_value());
    EXPECT_EQ(current_user_id(), "u-42");
    EXPECT_EQ(active_data_dir(), root() / "users" / "u-42");
    EXPECT_EQ(user_data::user_data_dir("u-7"), root() / "users" / "u-7");

    ScopedEnv moved("HELVO_DATA_DIR", (dir_.path() / "elsewhere").string());
    EXPECT_EQ(active_data_dir(), dir_.path() / "elsewhere" / "users" / "u-42");

    ASSERT_TRUE(set_current_user(std::nullopt, nullptr).has_value());
    EXPECT_EQ(active_data_dir(), dir_.path() / "elsewhere");
    EXPECT_FALSE(fs::exists(root()));
    EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere"));
}

TEST_F(DataDirTest, ChangeOfUserReloadsRulesAndClearsAlarms) {
    write_rules(root(), json::array({{{"id", "root-rule"}}}));
    write_rules(root() / "users" / "u1", json::array({{{"id", "u1-a"}}, {{"id", "u1-b"}}}));
    alarm::AlarmService alarm(nullptr, alarm::load_alarm_rules());
    ASSERT_EQ(alarm.rules().size(), 1u);
    auto raise_alarms = [&] {
        alarm.update_state([](alarm::AlarmState& s) {
            s.active.push_back({.rule_id = "x"});
            s.snoozed.push_back({.rule_id = "y"});
        });
    };

    raise_alarms();
    ASSERT_TRUE(set_current_user("u1", reload(alarm)).has_value());
    EXPECT_EQ(rule_ids(alarm), (std::vector<std::string>{"u1-a", "u1-b"}));
    EXPECT_TRUE(alarm.state().active.empty());
    EXPECT_TRUE(alarm.state().snoozed.empty());

    raise_alarms();
    ASSERT_TRUE(set_current_user("u2", reload(alarm)).has_value());
    EXPECT_TRUE(alarm.rules().empty()) << "a user without a rules file has no rules";
    EXPECT_TRUE(alarm.state().active.empty());

    // The same user again reloads all the same.
    write_rules(root() / "users" / "u2", json::array({{{"id", "u2-new"}}}));
    ASSERT_TRUE(set_current_user("u2", reload(alarm)).has_value());
    EXPECT_EQ(alarm.rules().size(), 1u);

    ASSERT_TRUE(set_current_user(std::nullopt, reload(alarm)).has_value());
    EXPECT_EQ(rule_ids(alarm), (std::vector<std::string>{"root-rule"}));
}

TEST_F(DataDirTest, IdsThatCannotBeFolderNamesChangeNothing) {
    write_rules(root() / "users" / "u1", json::array({{{"id", "u1-a"}}}));
    alarm::AlarmService alarm(nullptr, {});
    ASSERT_TRUE(set_current_user("u1", reload(alarm)).has_value());
    alarm.update_state([](alarm::AlarmState& s) { s.active.push_back({.rule_id = "x"}); });

    const std::vector<std::string> refused_ids = {"",     ".",    "..", "../u2", "a/b", "a\\b", std::string("a\0b", 3),
                                                  "a\nb", "a\x7f"};
    for (const std::string& id : refused_ids) {
        auto refused = set_current_user(id, reload(alarm));
        ASSERT_FALSE(refused.has_value()) << id;
        EXPECT_EQ(refused.error(), "Geçersiz kimlik: " + id);
        EXPECT_EQ(current_user_id(), "u1") << id;
        EXPECT_EQ(alarm.rules().size(), 1u) << id;
        EXPECT_EQ(alarm.state().active.size(), 1u) << id;
    }
}

TEST_F(DataDirTest, PageSetsAndClearsTheUser) {
    auto state = std::make_shared<AppState>();
    state->alarm = std::make_shared<alarm::AlarmService>(nullptr, std::vector<alarm::Rule>{});

    auto set = call_command("set_current_user", {{"userId", "u9"}}, state);
    EXPECT_TRUE(set.ok);
    EXPECT_EQ(set.json, "null");
    EXPECT_EQ(current_user_id(), "u9");

    auto refused = call_command("set_current_user", {{"userId", "../u9"}}, state);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message(), "Geçersiz kimlik: ../u9");
    EXPECT_EQ(current_user_id(), "u9");

    EXPECT_TRUE(call_command("set_current_user", json::object(), state).ok);
    EXPECT_EQ(current_user_id(), std::nullopt) << "an absent key signs the user out";
}

// Whatever the page did before, a change of user leaves nothing of the previous clinician's consultation
// monitoring running or remembered: polling in their session, their consultations, the re-login's refusal.
TEST_F(DataDirTest, AChangeOfUserEndsThePreviousUsersConsultationMonitoring) {
    auto state = std::make_shared<AppState>();
    state->consultation = std::make_shared<consultation::ConsultationService>();
    auto& service = *state->consultation;
    const auto monitoring = [&] {
        service.merge_consultations({consultation::Consultation{.id = "k-1", .department = "Kardiyoloji"}});
        *service.lock_active_poll() = consultation::PollConfig{.account_id = "manual-session"};
        auto watchdog = service.lock_watchdog();
        watchdog->credential_error_latched = true;
        watchdog->attempts = 2;
    };
    const auto left = [&] {
        const bool polling = service.lock_active_poll()->has_value();
        const consultation::WatchdogState watchdog = *service.lock_watchdog();
        return service.count_pending_consultations() == 0 && !polling && !watchdog.credential_error_latched &&
               watchdog.attempts == 0;
    };
    ASSERT_TRUE(call_command("set_current_user", {{"userId", "ayse"}}, state).ok);
    monitoring();
    ASSERT_TRUE(call_command("set_current_user", {{"userId", "ayse"}}, state).ok);
    EXPECT_FALSE(left()) << "told again: the same user goes on";
    for (const json& next : {json("mehmet"), json(nullptr)}) {
        monitoring();
        ASSERT_TRUE(call_command("set_current_user", {{"userId", next}}, state).ok);
        EXPECT_TRUE(left()) << next;
    }
}

// An id longer than a file name may be is refused when it is set, not later by the first file or key it names.
TEST_F(DataDirTest, IdsLongerThanAFileNameAreRefusedWhenSet) {
    auto state = std::make_shared<AppState>();
    state->alarm = std::make_shared<alarm::AlarmService>(nullptr, std::vector<alarm::Rule>{});
    std::string longest;
    for (int i = 0; i < 127; ++i) longest += "ş";
    longest += "a";  // 255 bytes
    ASSERT_TRUE(call_command("set_current_user", {{"userId", longest}}, state).ok);
    EXPECT_EQ(current_user_id(), longest);
    write_rules(user_data::user_data_dir(longest), json::array({{{"id", "uzun"}}}));
    EXPECT_EQ(alarm::load_alarm_rules().size(), 1u) << "a 255-byte id is a usable folder name";

    for (const std::size_t length : {256u, 300u, 100000u}) {
        auto refused = call_command("set_current_user", {{"userId", std::string(length, 'k')}}, state);
        EXPECT_FALSE(refused.ok) << length;
        EXPECT_EQ(refused.message(), "Geçersiz kimlik: " + std::string(64, 'k') + "…") << length;
        EXPECT_EQ(current_user_id(), longest) << length;
        auto key = call_command("crypto_probe_key_state", {{"userId", std::string(length, 'k')}});
        EXPECT_EQ(key.message(), "Geçersiz kimlik: " + std::string(64, 'k') + "…") << length;
    }
}

}  // namespace
}  // namespace helvo::testing
