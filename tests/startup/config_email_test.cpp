#include <gtest/gtest.h>

#include "commands/config.h"
#include "services/config.h"
#include "startup_env.h"

namespace helvo::testing {
namespace {

using Op = platform::MemoryCredentialStore::Op;

class ConfigEmailTest : public StartupEnv {
protected:
    void SetUp() override {
        StartupEnv::SetUp();
        keyring_ = std::make_shared<services::keys::OsKeyring>(store_);
        config_ =
            std::make_shared<services::ConfigStore>(services::LoadedConfig{services::default_config()}, config_file());
    }
    nlohmann::json email(std::string username, std::string password) {
        auto section = config_->get_section("email").value();
        section["username"] = std::move(username);
        section["password"] = std::move(password);
        return section;
    }

    std::shared_ptr<services::keys::OsKeyring> keyring_;
    std::shared_ptr<services::ConfigStore> config_;
};

TEST_F(ConfigEmailTest, PasswordGoesToTheCredentialStoreAndNeverIntoTheFile) {
    auto set = commands::config_set(*config_, "email", email("nurse", "gizli-parola-1"), *keyring_);
    ASSERT_TRUE(set.has_value()) << set.error();
    EXPECT_EQ(store_->peek("helvo.email", "nurse"), "gizli-parola-1");
    EXPECT_EQ(config_->snapshot().email.username, "nurse");
    EXPECT_EQ(config_->snapshot().email.password, "");
    const std::string file = read_text(config_file());
    EXPECT_NE(file.find("\"username\": \"nurse\""), std::string::npos);
    EXPECT_EQ(file.find("gizli-parola-1"), std::string::npos);
}

TEST_F(ConfigEmailTest, RefusalsChangeNothingAndWriteNothing) {
    store_->set_hook([](Op op, std::string_view, std::string_view account) -> std::optional<std::string> {
        if (op == Op::Write && account == "locked") return "Couldn't access platform secure storage: locked";
        return std::nullopt;
    });
    struct Case {
        const char* name;
        nlohmann::json value;
    };
    auto bad_port = email("nurse", "p");
    bad_port["smtp_port"] = 70000;
    const Case cases[] = {
        {"store refuses", email("locked", "p")},
        {"no user name to file it under", email("", "p")},
        {"section the reader refuses", bad_port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = commands::config_set(*config_, "email", c.value, *keyring_);
        EXPECT_FALSE(set.has_value());
        EXPECT_FALSE(fs::exists(config_file()));
        EXPECT_EQ(config_->snapshot(), services::default_config());
    }
    EXPECT_EQ(store_->size(), 0u);
}

TEST_F(ConfigEmailTest, SectionsWithoutPasswordSaveAsBefore) {
    ASSERT_TRUE(commands::config_set(*config_, "email", email("nurse", ""), *keyring_).has_value());
    ASSERT_TRUE(commands::config_set(*config_, "hbys", {{"url", "http://h/"}}, *keyring_).has_value());
    EXPECT_EQ(store_->calls(Op::Write), 0);
    EXPECT_EQ(config_->snapshot().hbys.url, "http://h/");
}

}  // namespace
}  // namespace helvo::testing
