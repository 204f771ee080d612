// The cloud section's commands on a configuration of their own: the service address and the known e-mail list.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_env.h"
#include "services/config.h"

namespace helvo::testing {
namespace {

ino_t settings_inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

class CloudSettings : public AccountEnv {
protected:
    // A config.json holding `emails`, and a live configuration read from it.
    void start_with(const std::vector<std::string>& emails) {
        services::HelvoConfig config = services::default_config();
        config.cloud.known_emails = emails;
        config.cloud.refresh_interval_sec = 3600;
        ASSERT_TRUE(services::save_config_to(file(), config).has_value());
        state_->config = std::make_shared<services::ConfigStore>(services::load_config_file(file()), file());
    }
    fs::path file() const { return data_.path() / "config.json"; }
    // The list as config.json holds it.
    json stored_emails() { return json::parse(read_file(file()))["cloud"]["knownEmails"]; }
};

TEST_F(CloudSettings, KnownEmails) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string cmd;
        std::string email;
        std::vector<std::string> after;
        bool written;
    };
    const std::vector<std::string> five = {"a@x", "b@x", "c@x", "d@x", "e@x"};
    const std::vector<std::string> eight = {"1@x", "2@x", "3@x", "4@x", "5@x", "6@x", "7@x", "8@x"};
    const std::vector<Case> cases = {
        {"capitals and blanks",
         {"a@x"},
         "cloud_add_known_email",
         " \tAyşe@ÖRNEK.com\u3000",
         {"ayşe@örnek.com", "a@x"},
         true},
        {"full lower-case mapping", {}, "cloud_add_known_email", "İ@X", {"i\u0307@x"}, true},
        {"already there moves to the front",
         {"a@x", "b@x", "c@x"},
         "cloud_add_known_email",
         "C@X",
         {"c@x", "a@x", "b@x"},
         true},
        {"a sixth address drops the oldest",
         five,
         "cloud_add_known_email",
         "f@x",
         {"f@x", "a@x", "b@x", "c@x", "d@x"},
         true},
        {"eight by hand, the next addition leaves five",
         eight,
         "cloud_add_known_email",
         "9@x",
         {"9@x", "1@x", "2@x", "3@x", "4@x"},
         true},
        {"blank changes nothing", {"a@x"}, "cloud_add_known_email", " \n\u00a0", {"a@x"}, false},
        {"hand-written capitals are not matched",
         {"Bob@X", "a@x"},
         "cloud_add_known_email",
         "Bob@X",
         {"bob@x", "Bob@X", "a@x"},
         true},
        {"remove given with capitals", {"a@x", "b@x"}, "cloud_remove_known_email", " A@X ", {"b@x"}, true},
        {"remove of an address not there still writes", {"a@x"}, "cloud_remove_known_email", "z@x", {"a@x"}, true},
        {"remove leaves hand-written capitals", {"Bob@X"}, "cloud_remove_known_email", "Bob@X", {"Bob@X"}, true},
        {"remove drops every equal entry", {"a@x", "b@x", "a@x"}, "cloud_remove_known_email", "a@x", {"b@x"}, true},
        {"remove of a blank address", {"a@x", ""}, "cloud_remove_known_email", "  ", {"a@x"}, true},
    };
    for (const auto& c : cases) {
        start_with(c.before);
        const std::string text = read_file(file());
        const ino_t inode = settings_inode(file());
        EXPECT_EQ(ok_value("cloud_get_known_emails"), json(c.before)) << c.what;
        EXPECT_EQ(ok_value(c.cmd, {{"email", c.email}}), nullptr) << c.what;
        EXPECT_EQ(ok_value("cloud_get_known_emails"), json(c.after)) << c.what;
        EXPECT_EQ(stored_emails(), json(c.after)) << c.what;
        EXPECT_EQ(settings_inode(file()) != inode, c.written) << c.what;
        if (!c.written) {
            EXPECT_EQ(read_file(file()), text) << c.what;
        }
        // The rest of the section is written back as it was.
        EXPECT_EQ(json::parse(read_file(file()))["cloud"]["refreshIntervalSec"], 3600) << c.what;
    }
}

TEST_F(CloudSettings, ApiAddress) {
    start_with({"a@x"});
    EXPECT_EQ(ok_value("cloud_get_api_url"), "https://helvo.invalid");
    EXPECT_EQ(ok_value("cloud_set_api_url", {{"url", " http://10.0.0.5:8080/api "}}), nullptr);
    EXPECT_EQ(ok_value("cloud_get_api_url"), " http://10.0.0.5:8080/api ");
    EXPECT_EQ(ok_value("cloud_set_api_url", {{"url", ""}}), nullptr);
    EXPECT_EQ(ok_value("cloud_get_api_url"), "");
    const json cloud = json::parse(read_file(file()))["cloud"];
    EXPECT_EQ(cloud, (json{{"apiUrl", ""}, {"refreshIntervalSec", 3600}, {"knownEmails", {"a@x"}}}));
    // The section's keys keep their order in the file.
    EXPECT_NE(read_file(file()).find("\"apiUrl\": \"\",\n    \"refreshIntervalSec\": 3600,\n    \"knownEmails\""),
              std::string::npos);
}

TEST_F(CloudSettings, ASaveThatFailsIsAnswered) {
    start_with({});
    // The file's folder is gone and a file stands where it should be created.
    fs::remove(file());
    fs::remove_all(data_.path());
    put_file(data_.path(), "not a folder");
    auto a = call("cloud_set_api_url", {{"url", "http://x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.message().find("(os error"), std::string::npos) << a.json;
    a = call("cloud_add_known_email", {{"email", "a@x"}});
    EXPECT_FALSE(a.ok);
    fs::remove(data_.path());
    fs::create_directories(data_.path());
}

}  // namespace
}  // namespace helvo::testing
