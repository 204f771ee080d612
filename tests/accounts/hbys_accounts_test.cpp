// Saved HBYS accounts through the dispatcher, on an in-memory credential store: the file and its load step, the
// passwords and the active account in the store, the password index, and the accounts file that is never lost.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_env.h"
#include "services/hbys_accounts.h"
#include "services/user_data/data_dir.h"
#include "platform/credential_store.h"

namespace helvo::testing {
namespace {

using services::hbys_service;

// The signed-in clinician of most tests.
constexpr std::string_view kUser = "cloud-1";

json account(const std::string& username, json extra = json::object()) {
    json a = {{"username", username},
              {"birimAdi", "Acil"},
              {"candidateDoctors", json::array({"Dr. Ak"})},
              {"organizasyonId", 2},
              {"ownerUserId", "cloud-1"}};
    for (auto& [key, value] : extra.items()) a[key] = value;
    return a;
}

ino_t inode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

class HbysAccounts : public AccountEnv {
protected:
    void SetUp() override {
        AccountEnv::SetUp();
        ASSERT_TRUE(services::user_data::set_current_user(std::string(kUser), {}));
        hook_store();
    }
    // Counts the store's reads and fails the operations `fail` names.
    void hook_store() {
        memory_->set_hook([this](Op op, std::string_view, std::string_view) -> std::optional<std::string> {
            if (op == Op::Read) ++reads_;
            if (fail_ops_ & (1 << static_cast<int>(op))) return std::string(platform::store_failure_prefix) + "kapalı";
            return std::nullopt;
        });
    }
    void TearDown() override {
        (void)services::user_data::set_current_user(std::nullopt, {});
        AccountEnv::TearDown();
    }
    // The signed-in user's folder.
    fs::path folder() const { return data_root() / "users" / std::string(kUser); }
    fs::path accounts_file() const { return folder() / "hbys-accounts.json"; }
    fs::path index_file() const { return folder() / "hbys-password-index.json"; }
    // The signed-in user's own store entries.
    std::optional<std::string> password_of(std::string_view name) {
        return memory_->peek(hbys_service, services::hbys_password_account(kUser, name));
    }
    std::optional<std::string> active() { return memory_->peek(hbys_service, services::hbys_active_account(kUser)); }

    json save(const json& acc, json password = nullptr) {
        json args = {{"account", acc}};
        if (!password.is_null()) args["password"] = password;
        return ok_value("hbys_accounts_save", args);
    }
    json list() { return ok_value("hbys_accounts_list"); }
    // user name -> hasSavedPassword, from the list.
    std::map<std::string, bool> saved_flags() {
        std::map<std::string, bool> out;
        for (const auto& v : list()) out[v["username"]] = v["hasSavedPassword"];
        return out;
    }
    void fail(Op op) { fail_ops_ |= 1 << static_cast<int>(op); }

    std::atomic<int> reads_{0};
    std::atomic<int> fail_ops_{0};
};

// What the load step makes of hand-written files: defaults, the older doctor field, and files that read as empty.
TEST_F(HbysAccounts, LoadStep) {
    struct Case {
        const char* what;
        std::string file;
        json listed;  // the list's answer
    };
    const json empty = json::array();
    const auto view = [](json doctors, json owner = nullptr, json org = 2) {
        return json::array({{{"username", "u"},
                             {"birimAdi", "B"},
                             {"candidateDoctors", doctors},
                             {"hasSavedPassword", false},
                             {"ownerUserId", owner},
                             {"organizasyonId", org}}});
    };
    const std::vector<Case> cases = {
        {"older doctor field, spaces kept", R"([{"username":"u","birimAdi":"B","defaultDoctor":"  Dr. Öz "}])",
         view({"  Dr. Öz "})},
        {"older doctor field, blank",
         R"([{"username":"u","birimAdi":"B","candidateDoctors":[],"defaultDoctor":" \t"}])", view(json::array())},
        {"candidates win over the older field",
         R"([{"username":"u","birimAdi":"B","candidateDoctors":["X"],"defaultDoctor":"Y"}])", view({"X"})},
        {"unknown keys, owner and organisation",
         R"( [{"username":"u","birimAdi":"B","extra":{"a":[1]},"ownerUserId":"c9","organizasyonId":4294967295}] )",
         view(json::array(), "c9", 4294967295LL)},
        {"organisation -1", R"([{"username":"u","birimAdi":"B","organizasyonId":-1}])", empty},
        {"organisation 2^32", R"([{"username":"u","birimAdi":"B","organizasyonId":4294967296}])", empty},
        {"organisation 7.0", R"([{"username":"u","birimAdi":"B","organizasyonId":7.0}])", empty},
        {"organisation null", R"([{"username":"u","birimAdi":"B","organizasyonId":null}])", empty},
        {"unit null", R"([{"username":"u","birimAdi":null}])", empty},
        {"doctor list null", R"([{"username":"u","birimAdi":"B","candidateDoctors":null}])", empty},
        {"owner a number", R"([{"username":"u","birimAdi":"B","ownerUserId":5}])", empty},
        {"no user name", R"([{"birimAdi":"B"}])", empty},
        {"one bad record among good ones",
         R"([{"username":"a","birimAdi":"B"},{"username":"u","birimAdi":"B","organizasyonId":-1}])", empty},
        {"an object", R"({"username":"u","birimAdi":"B"})", empty},
        {"text behind the list", R"([] x)", empty},
        {"not UTF-8", "[{\"username\":\"\xff\",\"birimAdi\":\"B\"}]", empty},
        {"empty file", "", empty},
    };
    put_file(index_file(), "{}");
    for (const auto& c : cases) {
        put_file(accounts_file(), c.file);
        EXPECT_EQ(list(), c.listed) << c.what;
        EXPECT_EQ(read_file(accounts_file()), c.file) << c.what << ": reading never writes";
    }
    EXPECT_EQ(reads_, 0);
}

TEST_F(HbysAccounts, FileFormAndTheOlderDoctorFieldDroppedOnTheNextSave) {
    put_file(accounts_file(), R"([{"username":"eski","birimAdi":"Dahiliye","defaultDoctor":" Dr. Öz"}])");
    // The record saved is the signed-in user's, whatever owner the page named.
    save(account("yeni", {{"ownerUserId", nullptr}, {"organizasyonId", 7}, {"candidateDoctors", json::array()}}));
    EXPECT_EQ(read_file(accounts_file()),
              "[\n"
              "  {\n"
              "    \"username\": \"eski\",\n"
              "    \"birimAdi\": \"Dahiliye\",\n"
              "    \"candidateDoctors\": [\n"
              "      \" Dr. Öz\"\n"
              "    ],\n"
              "    \"organizasyonId\": 2,\n"
              "    \"ownerUserId\": null\n"
              "  },\n"
              "  {\n"
              "    \"username\": \"yeni\",\n"
              "    \"birimAdi\": \"Acil\",\n"
              "    \"candidateDoctors\": [],\n"
              "    \"organizasyonId\": 7,\n"
              "    \"ownerUserId\": \"cloud-1\"\n"
              "  }\n"
              "]");
    // The organisation is listed, so that the page's account form saves it back unchanged.
    EXPECT_EQ(list()[1]["organizasyonId"], 7);
    ok_value("hbys_accounts_remove", {{"username", "eski"}});
    ok_value("hbys_accounts_remove", {{"username", "yeni"}});
    EXPECT_EQ(read_file(accounts_file()), "[]");
    // A defaultDoctor sent by the page is stored while it is not empty.
    save(account("d", {{"defaultDoctor", "Dr. X"}, {"candidateDoctors", json::array({"Dr. Y"})}}));
    EXPECT_NE(read_file(accounts_file()).find("\"defaultDoctor\": \"Dr. X\",\n    \"organizasyonId\""),
              std::string::npos);
}

TEST_F(HbysAccounts, PasswordsAndTheActiveAccount) {
    save(account("A"), "parola-A");
    save(account("B"), "parola-B");
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"B", "parola-B"}));
    EXPECT_EQ(ok_value("hbys_get_credentials_info"), (json{{"hasSaved", true}, {"username", "B"}}));
    EXPECT_EQ(call("hbys_get_credentials_info").json, R"({"hasSaved":true,"username":"B"})");
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", true}, {"B", true}}));

    // Saving without a password keeps the password and the active account; so does an empty one.
    save(account("A", {{"birimAdi", "Dahiliye"}}));
    save(account("A"), "");
    EXPECT_EQ(password_of("A"), "parola-A");
    EXPECT_EQ(active(), "B");
    EXPECT_EQ(saved_flags()["A"], true);
    // White space alone is a password.
    save(account("A"), " ");
    EXPECT_EQ(password_of("A"), " ");
    EXPECT_EQ(active(), "A");

    // Removing the active account deletes its password and the active marker.
    ok_value("hbys_accounts_remove", {{"username", "A"}});
    EXPECT_FALSE(password_of("A"));
    EXPECT_FALSE(active());
    EXPECT_EQ(ok_value("hbys_get_credentials_info"), (json{{"hasSaved", false}, {"username", nullptr}}));
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"B", true}}));

    // Deleting the credentials of the active account keeps the account, without its password.
    save(account("B"), "parola-B2");
    EXPECT_EQ(ok_value("hbys_delete_credentials"), nullptr);
    EXPECT_FALSE(password_of("B"));
    EXPECT_FALSE(active());
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"B", false}}));
    // With no active account only the (missing) marker is deleted.
    EXPECT_EQ(ok_value("hbys_delete_credentials"), nullptr);

    // An active name whose password is gone counts as nothing saved.
    memory_->put(hbys_service, services::hbys_active_account(kUser), "B");
    EXPECT_EQ(ok_value("hbys_get_credentials_info"), (json{{"hasSaved", false}, {"username", nullptr}}));
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
}

TEST_F(HbysAccounts, UserNamesAreMatchedExactly) {
    put_file(accounts_file(), R"([{"username":"ali","birimAdi":"1"},{"username":"ali","birimAdi":"2"},)"
                              R"({"username":"Ali","birimAdi":"3"}])");
    save(account("ali", {{"birimAdi", "yeni"}}));
    auto listed = list();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["birimAdi"], "yeni");
    EXPECT_EQ(listed[1]["birimAdi"], "2");
    EXPECT_EQ(listed[2]["username"], "Ali");
    ok_value("hbys_accounts_remove", {{"username", "ali"}});
    listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["username"], "Ali");

    for (const std::string blank : {"", " \t", "\u3000"}) {
        auto a = call("hbys_accounts_save", {{"account", account(blank)}, {"password", "p"}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "Kullanıcı adı boş olamaz");
    }
    EXPECT_EQ(list().size(), 1u);
    EXPECT_FALSE(active());
}

TEST_F(HbysAccounts, RemovingANameNoAccountCarries) {
    save(account("A"));
    memory_->put(hbys_service, services::hbys_password_account(kUser, "ghost"), "p");
    put_file(index_file(), R"({"ghost": true, "A": false})");
    const ino_t before = inode_of(accounts_file());
    const std::string text = read_file(accounts_file());
    EXPECT_EQ(ok_value("hbys_accounts_remove", {{"username", "ghost"}}), nullptr);
    EXPECT_EQ(inode_of(accounts_file()), before) << "the accounts file is not written";
    EXPECT_EQ(read_file(accounts_file()), text);
    EXPECT_FALSE(password_of("ghost"));
    EXPECT_EQ(json::parse(read_file(index_file())), (json{{"A", false}}));
}

// The index answers the list; the store is probed only when there is no readable index.
TEST_F(HbysAccounts, ListingReadsTheIndexNotTheStore) {
    save(account("A"));
    save(account("B"));
    memory_->put(hbys_service, services::hbys_password_account(kUser, "A"), "p");
    put_file(index_file(), "{}");
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", false}, {"B", false}}));
    put_file(index_file(), "  {\"B\": true, \"C\": true}\n");
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", false}, {"B", true}}));
    EXPECT_EQ(reads_, 0);

    for (const std::string broken : {"", "[]", R"({"A": 1})", R"({"A": true} x)"}) {
        put_file(index_file(), broken);
        reads_ = 0;
        EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", true}, {"B", false}})) << broken;
        EXPECT_EQ(reads_, 2) << broken;
        EXPECT_EQ(read_file(index_file()), "{\n  \"A\": true\n}") << broken;
    }
    fs::remove(index_file());
    reads_ = 0;
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", true}, {"B", false}}));
    EXPECT_EQ(reads_, 2);
    // Store failures while rebuilding count as no password.
    fs::remove(index_file());
    fail(Op::Read);
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"A", false}, {"B", false}}));
    EXPECT_EQ(read_file(index_file()), "{}");
}

TEST_F(HbysAccounts, AnIndexThatCannotBeWrittenIsLoggedAndTheCommandGoesOn) {
    fs::create_directories(index_file() / "blocked");
    std::string logged = log_lines_during([&] { save(account("A"), "gizli-parola-1"); });
    EXPECT_NE(logged.find("[hbys] parola indeksi yazılamadı: "), std::string::npos) << logged;
    EXPECT_NE(logged.find("[hbys] parola indeksi güncellenemedi: "), std::string::npos) << logged;
    EXPECT_EQ(logged.find("gizli-parola-1"), std::string::npos);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"A", "gizli-parola-1"}));
    logged = log_lines_during([&] { EXPECT_EQ(saved_flags()["A"], true); });
    EXPECT_NE(logged.find("[hbys] parola indeksi yazılamadı: "), std::string::npos) << logged;
}

TEST_F(HbysAccounts, StoreFailures) {
    save(account("A"), "p");
    fail(Op::Read);
    const std::string failed = "Keychain hatası: keyring backend hatası: Platform secure storage failure: kapalı";
    for (const std::string cmd :
         {"hbys_get_credentials_info", "hbys_credentials_for_engine", "hbys_delete_credentials"}) {
        auto a = call(cmd);
        EXPECT_FALSE(a.ok) << cmd;
        EXPECT_EQ(a.message(), failed) << cmd;
    }
    // Removing ignores the store.
    EXPECT_EQ(ok_value("hbys_accounts_remove", {{"username", "A"}}), nullptr);
    EXPECT_TRUE(list().empty());

    // A save that fails at the store has already written the account; the index and the active account stay.
    fail_ops_ = 0;
    fail(Op::Write);
    auto a = call("hbys_accounts_save", {{"account", account("B")}, {"password", "p"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), failed);
    EXPECT_EQ(list().size(), 1u);
    fail_ops_ = 0;
    EXPECT_EQ(active(), "A");
}

// A file that holds accounts this program cannot read is kept before it is replaced.
TEST_F(HbysAccounts, AnUnreadableAccountsFileIsKeptAside) {
    const std::string broken = R"([{"username":"ali","birimAdi":"B","organizasyonId":-1}])";
    put_file(accounts_file(), broken);
    std::string logged = log_lines_during([&] { save(account("A")); });
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(folder())) {
        if (e.path().filename().string().starts_with("hbys-accounts.json.bozuk-")) kept.push_back(e.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), broken);
    // The log file masks the digits of the seconds.
    EXPECT_NE(logged.find("[hbys] okunamayan hbys-accounts.json yedeklendi: " +
                          (folder() / "hbys-accounts.json.bozuk-").string()),
              std::string::npos)
        << logged;
    EXPECT_EQ(list().size(), 1u);
    // The next save finds a valid file: nothing more is kept.
    save(account("B"));
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(folder()))
        count += e.path().filename().string().find(".bozuk-") != std::string::npos;
    EXPECT_EQ(count, 1u);
}

TEST_F(HbysAccounts, AnUnreadableAccountsFileThatCannotBeKeptIsNotReplaced) {
    const std::string broken = "[{\"username\": \"ali\", bozuk";
    put_file(accounts_file(), broken);
    // Folders where the copies would go, for the seconds this test may take.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto s = now; s < now + 30; ++s) {
        fs::create_directories(folder() / ("hbys-accounts.json.bozuk-" + std::to_string(s)) / "x");
    }
    auto a = call("hbys_accounts_save", {{"account", account("A")}, {"password", "p"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message().rfind("Okunamayan hbys-accounts.json yedeklenemedi: ", 0), 0u) << a.json;
    EXPECT_EQ(read_file(accounts_file()), broken);
    EXPECT_FALSE(password_of("A"));
}

// The file is replaced by a rename: a reader holding the old file (here a second link) sees it whole.
TEST_F(HbysAccounts, TheAccountsFileIsReplacedWhole) {
    save(account("A"));
    const std::string before = read_file(accounts_file());
    fs::create_hard_link(accounts_file(), folder() / "held");
    save(account("B"));
    EXPECT_EQ(read_file(folder() / "held"), before);
    EXPECT_EQ(list().size(), 2u);
}

// ---- two clinicians at one workstation

// Ayşe saved her hospital login; Mehmet, signed in after her, names the same HBYS user in a record of his own.
class TwoClinicians : public HbysAccounts {
protected:
    static constexpr std::string_view kAyse = "u-ayse";
    static constexpr std::string_view kMehmet = "u-mehmet";
    using Entries = std::map<std::pair<std::string, std::string>, std::string>;

    void as(std::string_view user) { ASSERT_TRUE(services::user_data::set_current_user(std::string(user), {})); }
    json record(const std::string& name, std::string_view owner) {
        return account(name, {{"ownerUserId", std::string(owner)}});
    }
    // Ayşe's own entries in the store.
    Entries ayses() {
        Entries out;
        for (auto& [key, value] : memory_->entries())
            if (key.second.starts_with("user:u-ayse")) out.emplace(key, value);
        return out;
    }
    void SetUp() override {
        HbysAccounts::SetUp();
        as(kAyse);
        save(record("ahmet", kAyse), "Ayse-Parola-1");
        as(kMehmet);
        // No password; his page names her as the owner, and the record is stored as his all the same.
        save(record("ahmet", kAyse));
    }
};

TEST_F(TwoClinicians, NothingOfTheOthersIsAnsweredUsedOrRemoved) {
    const Entries hers = ayses();
    ASSERT_EQ(hers.size(), 2u);
    const json nothing_saved = {{"hasSaved", false}, {"username", nullptr}};
    struct Step {
        const char* what;
        std::string cmd;
        json args;
        json answer;
    };
    const std::vector<Step> steps = {
        {"list", "hbys_accounts_list", json::object(),
         json::array({{{"username", "ahmet"},
                       {"birimAdi", "Acil"},
                       {"candidateDoctors", {"Dr. Ak"}},
                       {"hasSavedPassword", false},
                       {"ownerUserId", "u-mehmet"},
                       {"organizasyonId", 2}}})},
        {"credentials for the engine", "hbys_credentials_for_engine", json::object(), nullptr},
        {"credentials info", "hbys_get_credentials_info", json::object(), nothing_saved},
        {"delete credentials", "hbys_delete_credentials", json::object(), nullptr},
        {"remove the record of her name", "hbys_accounts_remove", {{"username", "ahmet"}}, nullptr},
        {"remove a name he has no record of", "hbys_accounts_remove", {{"username", "ahmet"}}, nullptr},
        {"credentials info after", "hbys_get_credentials_info", json::object(), nothing_saved},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(ok_value(step.cmd, step.args), step.answer) << step.what;
        EXPECT_EQ(ayses(), hers) << step.what;
    }

    // His own password under the same HBYS name is his alone; hers stays hers.
    save(record("ahmet", kMehmet), "Mehmet-Parola-2");
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Mehmet-Parola-2"}));
    EXPECT_EQ(ayses(), hers);
    EXPECT_EQ(ok_value("hbys_delete_credentials"), nullptr);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_EQ(ayses(), hers);

    as(kAyse);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Ayse-Parola-1"}));
    EXPECT_EQ(ok_value("hbys_get_credentials_info"), (json{{"hasSaved", true}, {"username", "ahmet"}}));
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"ahmet", true}}));
}

TEST_F(TwoClinicians, NobodySignedInReadsAndChangesNothing) {
    const Entries before = memory_->entries();
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, {}));
    // Every HBYS command is refused, each with the same text: there is nobody whose logins it could read or change.
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, json>>{
             {"hbys_accounts_list", json::object()},
             {"hbys_credentials_for_engine", json::object()},
             {"hbys_get_credentials_info", json::object()},
             {"hbys_accounts_save", {{"account", record("ahmet", kAyse)}, {"password", "p"}}},
             {"hbys_accounts_remove", {{"username", "ahmet"}}},
             {"hbys_delete_credentials", json::object()}}) {
        auto a = call(cmd, args);
        EXPECT_FALSE(a.ok) << cmd;
        EXPECT_EQ(a.message(), services::no_user_text) << cmd;
    }
    EXPECT_EQ(memory_->entries(), before);
    EXPECT_FALSE(fs::exists(data_root() / "hbys-accounts.json"));
}

// ---- passwords stored by earlier versions: the HBYS user name alone, and one active name for the device

class EarlierPasswords : public TwoClinicians {
protected:
    void SetUp() override { HbysAccounts::SetUp(); }

public:
    fs::path folder_of(std::string_view user) const { return data_root() / "users" / std::string(user); }
    // What an earlier version left: the user's record and index, and the two store entries.
    void earlier(std::string_view user, const std::string& records, const std::string& index) {
        put_file(folder_of(user) / "hbys-accounts.json", records);
        put_file(folder_of(user) / "hbys-password-index.json", index);
    }
    void earlier_store() {
        memory_->put(hbys_service, "ahmet", "Eski-Parola-9");
        memory_->put(hbys_service, "_active_username", "ahmet");
    }
    static std::string records_of(std::string_view owner) {
        return R"([{"username":"ahmet","birimAdi":"Acil","candidateDoctors":["Dr. Ak"],"ownerUserId":")" +
               std::string(owner) + R"("}])";
    }
};

// Whose the earlier password is, for every state two clinicians' folders can be in as the earlier version left
// them, and whatever they do afterwards: the folders' records, saved marks and an earlier build's move marker
// decide once; the password goes to its one owner at that owner's first use and to nobody else, a password in
// doubt goes to nobody, and once both have used their logins no earlier entry is left in the store.
TEST_F(EarlierPasswords, WhoseTheEarlierPasswordIsForEveryStateOfTheFolders) {
    enum class Row { none, own, unowned, others };
    enum class Index { missing, not_saved, saved };
    struct Folder {
        Row row;
        Index index;
        bool moved_before;  // an earlier build of this version went through the folder
    };
    const auto describe = [](const Folder& f) {
        static const char* rows[] = {"no record", "own record", "record without owner", "record naming the other"};
        static const char* indexes[] = {"no index", "not saved", "saved"};
        return std::string(rows[static_cast<int>(f.row)]) + ", " + indexes[static_cast<int>(f.index)] +
               (f.moved_before ? ", moved before" : "");
    };
    const auto lay_out = [&](std::string_view user, std::string_view other, const Folder& f) {
        const fs::path dir = folder_of(user);
        fs::create_directories(dir);
        const std::string records = f.row == Row::none      ? "[]"
                                    : f.row == Row::unowned ? R"([{"username":"ahmet","birimAdi":"Acil"}])"
                                                            : records_of(f.row == Row::own ? user : other);
        put_file(dir / "hbys-accounts.json", records);
        if (f.index != Index::missing) {
            put_file(dir / "hbys-password-index.json",
                     f.index == Index::saved ? R"({"ahmet": true})" : R"({"ahmet": false})");
        }
        if (f.moved_before) put_file(services::legacy_moved_marker_path(dir), "1");
    };
    // The rule, from the earlier version's evidence alone.
    const auto claims = [](const Folder& f) {
        return (f.row == Row::own || f.row == Row::unowned) && f.index == Index::saved && !f.moved_before;
    };
    const auto mentions = [](const Folder& f) { return f.row != Row::none || f.index == Index::saved; };

    // What the two do after the update; each step a user and a command.
    struct Step {
        std::string_view user;
        std::string cmd;
        json args;
    };
    const json none = json::object();
    const json his_own = {{"account", record("ahmet", kMehmet)}, {"password", "Mehmet-Kendi"}};
    struct Script {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Script> scripts = {
        {"she first", {{kAyse, "hbys_credentials_for_engine", none}, {kMehmet, "hbys_credentials_for_engine", none}}},
        {"he first", {{kMehmet, "hbys_credentials_for_engine", none}, {kAyse, "hbys_credentials_for_engine", none}}},
        {"he saves a password of his own under the name, then reads; then she",
         {{kMehmet, "hbys_accounts_save", his_own},
          {kMehmet, "hbys_credentials_for_engine", none},
          {kAyse, "hbys_credentials_for_engine", none}}},
        {"she removes the record; he adds one and reads; then she",
         {{kAyse, "hbys_accounts_remove", {{"username", "ahmet"}}},
          {kMehmet, "hbys_accounts_save", {{"account", record("ahmet", kMehmet)}}},
          {kMehmet, "hbys_credentials_for_engine", none},
          {kAyse, "hbys_credentials_for_engine", none}}},
    };

    // An earlier build's marker only matters in a folder that would claim the name.
    std::vector<Folder> states;
    for (Row row : {Row::none, Row::own, Row::unowned, Row::others})
        for (Index index : {Index::missing, Index::not_saved, Index::saved}) {
            states.push_back({row, index, false});
            if (claims({row, index, false})) states.push_back({row, index, true});
        }

    for (const Folder& hers : states) {
        for (const Folder& his : states) {
            const std::string_view owner = claims(hers) && !mentions(his)   ? kAyse
                                           : claims(his) && !mentions(hers) ? kMehmet
                                                                            : std::string_view();
            for (const Script& script : scripts) {
                SCOPED_TRACE("hers: " + describe(hers) + "; his: " + describe(his) + "; " + script.what);
                reset();
                lay_out(kAyse, kMehmet, hers);
                lay_out(kMehmet, kAyse, his);
                earlier_store();
                for (const Step& step : script.steps) {
                    as(step.user);
                    const Answer answer = call(step.cmd, step.args);
                    ASSERT_TRUE(answer.ok) << step.cmd << ": " << answer.json;
                    for (std::string_view user : {kAyse, kMehmet}) {
                        if (user == owner) continue;
                        EXPECT_NE(memory_->peek(hbys_service, services::hbys_password_account(user, "ahmet")),
                                  "Eski-Parola-9")
                            << user << " holds it after " << step.user << " " << step.cmd;
                    }
                    if (step.user != owner) {
                        EXPECT_EQ(answer.json.find("Eski-Parola-9"), std::string::npos) << step.cmd;
                    }
                }
                // Both have had their turn: nothing of the earlier store is left for whoever comes next.
                EXPECT_FALSE(memory_->peek(hbys_service, "ahmet"));
                EXPECT_FALSE(memory_->peek(hbys_service, "_active_username"));
                const bool she_removed = script.steps.front().cmd == "hbys_accounts_remove";
                const bool he_saved = script.steps.front().cmd == "hbys_accounts_save";
                as(kAyse);
                const json earlier_login = json::array({"ahmet", "Eski-Parola-9"});
                EXPECT_EQ(ok_value("hbys_credentials_for_engine"),
                          owner == kAyse && !she_removed ? earlier_login : json(nullptr));
                as(kMehmet);
                EXPECT_EQ(ok_value("hbys_credentials_for_engine"), he_saved ? json::array({"ahmet", "Mehmet-Kendi"})
                                                                   : owner == kMehmet ? earlier_login
                                                                                      : json(nullptr));
                // Each list says "saved" only of a password its user holds.
                for (std::string_view user : {kAyse, kMehmet}) {
                    as(user);
                    const bool holds =
                        memory_->peek(hbys_service, services::hbys_password_account(user, "ahmet")).has_value();
                    for (const json& row : list()) EXPECT_EQ(row["hasSavedPassword"], holds) << user;
                }
            }
        }
    }
}

TEST_F(EarlierPasswords, TheMoveOnEveryCommandThatReadsTheStoreAndItsFailures) {
    // What an earlier version left for Ayşe, on an otherwise empty machine; she is signed in.
    const auto fresh = [&] {
        reset();
        hook_store();
        earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
        earlier_store();
        as(kAyse);
    };
    const std::string own = services::hbys_password_account(kAyse, "ahmet");
    // Every command that reads the store moves them first.
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, json>>{
             {"hbys_credentials_for_engine", json::object()},
             {"hbys_get_credentials_info", json::object()},
             {"hbys_delete_credentials", json::object()},
             {"hbys_accounts_remove", {{"username", "baska"}}},
             {"hbys_accounts_save", {{"account", record("yeni", kAyse)}, {"password", "Yeni-Parola-3"}}}}) {
        SCOPED_TRACE(cmd);
        fresh();
        EXPECT_TRUE(call(cmd, args).ok);
        EXPECT_FALSE(memory_->peek(hbys_service, "ahmet"));
        EXPECT_FALSE(memory_->peek(hbys_service, "_active_username"));
        if (cmd == "hbys_delete_credentials") {
            // Moved, then deleted as the active account's: hers to delete.
            EXPECT_FALSE(memory_->peek(hbys_service, own));
        } else {
            EXPECT_EQ(memory_->peek(hbys_service, own), "Eski-Parola-9");
        }
    }
    // The save's new password is the active one; the moved name did not take its place.
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"yeni", "Yeni-Parola-3"}));

    // Listing reads no store and moves nothing.
    fresh();
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"ahmet", true}}));
    EXPECT_EQ(memory_->calls(Op::Read), 0);
    EXPECT_EQ(memory_->peek(hbys_service, "ahmet"), "Eski-Parola-9");

    // The store refusing writes: nothing moves; the next call moves.
    fail(Op::Write);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_EQ(memory_->peek(hbys_service, "ahmet"), "Eski-Parola-9");
    EXPECT_FALSE(memory_->peek(hbys_service, own));
    fail_ops_ = 0;
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Eski-Parola-9"}));

    // Once moved, an earlier entry that turns up again is not taken over hers.
    earlier_store();
    memory_->put(hbys_service, "ahmet", "Geri-Gelen");
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Eski-Parola-9"}));
    EXPECT_EQ(memory_->peek(hbys_service, "ahmet"), "Geri-Gelen");
}

// The earlier active name was Ayşe's: Mehmet, who holds the password of exactly one of his earlier names once they
// moved to him, has it as his active account all the same (automatic login and the re-login use it), once; a
// clinician with two moved passwords is not given one of them by guess. His earlier index may mark as saved a name
// whose password the earlier store no longer held: what counts is the passwords he has.
TEST_F(EarlierPasswords, AClinicianWithOneMovedPasswordHasItAsTheActiveAccount) {
    // What the earlier version left: Ayşe's "ahmet" (the earlier active name) and Mehmet's own names, each marked
    // saved in his index; the earlier store holds the passwords of `stored` only.
    const auto lay_out = [&](const std::vector<std::string>& his, const std::vector<std::string>& stored) {
        reset();
        earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
        json rows = json::array();
        json index = json::object();
        for (const std::string& name : his) {
            rows.push_back({{"username", name}, {"birimAdi", "Acil"}, {"ownerUserId", kMehmet}});
            index[name] = true;
        }
        for (const std::string& name : stored) memory_->put(hbys_service, name, "Mehmet-Eski");
        earlier(kMehmet, rows.dump(), index.dump());
        earlier_store();
    };
    struct Case {
        const char* what;
        std::vector<std::string> his;
        std::vector<std::string> stored;
        json his_login;
    };
    const std::vector<Case> cases = {
        {"one of his", {"mehmet.h"}, {"mehmet.h"}, json::array({"mehmet.h", "Mehmet-Eski"})},
        {"two of his", {"mehmet.h", "mehmet.y"}, {"mehmet.h", "mehmet.y"}, nullptr},
        {"two marked saved, one in the store",
         {"mehmet.h", "mehmet.y"},
         {"mehmet.y"},
         json::array({"mehmet.y", "Mehmet-Eski"})},
        {"marked saved, none in the store", {"mehmet.h"}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out(c.his, c.stored);
        as(kMehmet);
        EXPECT_EQ(ok_value("hbys_credentials_for_engine"), c.his_login);
        EXPECT_EQ(ok_value("hbys_get_credentials_info")["hasSaved"], !c.his_login.is_null());
        // Hers is left for her, and is her active one.
        as(kAyse);
        EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Eski-Parola-9"}));
        as(kMehmet);
        EXPECT_EQ(ok_value("hbys_credentials_for_engine"), c.his_login);
    }

    // Deleted by him, it stays deleted.
    lay_out({"mehmet.h"}, {"mehmet.h"});
    as(kMehmet);
    EXPECT_EQ(ok_value("hbys_delete_credentials"), nullptr);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_FALSE(memory_->peek(hbys_service, services::hbys_active_account(kMehmet)));
}

// An earlier version stored any HBYS user name as it was, also one spelled like another user's entry of this
// version ("user:<id>/<name>", in any letter case, as the Windows store reads names). Such an entry is nobody's: it
// is deleted before anything moves, and never taken for the owner's own newer password.
TEST_F(EarlierPasswords, AnEarlierEntrySpelledLikeAUsersOwnIsNobodys) {
    const std::string hers = services::hbys_password_account(kAyse, "ahmet");
    for (const std::string planted : {hers, "USER:" + hers.substr(5), "User:" + hers.substr(5)}) {
        SCOPED_TRACE(planted);
        reset();
        hook_store();
        earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
        earlier(
            kMehmet,
            R"([{"username":")" + planted + R"(","birimAdi":"Acil","ownerUserId":")" + std::string(kMehmet) + R"("}])",
            R"({")" + planted + R"(": true})");
        earlier_store();
        memory_->put(hbys_service, planted, "Mehmetin-Koydugu");
        as(kAyse);
        EXPECT_EQ(ok_value("hbys_credentials_for_engine"), json::array({"ahmet", "Eski-Parola-9"}));
        EXPECT_EQ(memory_->peek(hbys_service, hers), "Eski-Parola-9");
        EXPECT_FALSE(memory_->peek(hbys_service, "ahmet"));
        if (planted != hers) EXPECT_FALSE(memory_->peek(hbys_service, planted)) << "deleted as nobody's";
        as(kMehmet);
        EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
        EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{planted, false}}));
    }
}

// Removing the record of a name whose earlier password was to become hers deletes that password, also when the
// store would not let it be moved.
TEST_F(EarlierPasswords, RemovingTheRecordDeletesTheEarlierPasswordThatWasToBeHers) {
    earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
    earlier_store();
    as(kAyse);
    fail(Op::Write);
    EXPECT_EQ(ok_value("hbys_accounts_remove", {{"username", "ahmet"}}), nullptr);
    EXPECT_FALSE(memory_->peek(hbys_service, "ahmet"));
    EXPECT_FALSE(memory_->peek(hbys_service, "_active_username"));
    fail_ops_ = 0;
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    as(kMehmet);
    save(record("ahmet", kMehmet));
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
}

TEST_F(EarlierPasswords, AnEarlierPasswordWithoutItsEntryIsNoLongerListedAsSaved) {
    earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
    memory_->put(hbys_service, "_active_username", "ahmet");
    as(kAyse);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_EQ(saved_flags(), (std::map<std::string, bool>{{"ahmet", false}}));
    EXPECT_FALSE(memory_->peek(hbys_service, "_active_username")) << "her turn came: nothing is left behind";
    EXPECT_FALSE(memory_->peek(hbys_service, services::hbys_active_account(kAyse)));
}

// The record of whose each earlier password is cannot be read: nothing is moved, and nothing is deleted.
TEST_F(EarlierPasswords, AnUnreadablePlanMovesNothing) {
    earlier(kAyse, records_of(kAyse), R"({"ahmet": true})");
    earlier_store();
    put_file(data_root() / std::string(services::legacy_plan_file_name), "{\"names\": ");
    as(kAyse);
    EXPECT_EQ(ok_value("hbys_credentials_for_engine"), nullptr);
    EXPECT_EQ(memory_->peek(hbys_service, "ahmet"), "Eski-Parola-9");
    EXPECT_EQ(memory_->peek(hbys_service, "_active_username"), "ahmet");
}

TEST_F(HbysAccounts, ReaderOfTheAccountArgument) {
    struct Case {
        json value;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {{{"username", "u"}, {"birimAdi", "b"}}, ""},
        {json::array({"u", "b", json::array({"d"}), "", 5, nullptr}), ""},
        {{{"username", "u"}}, "missing field `birimAdi`"},
        {{{"username", "u"}, {"birimAdi", "b"}, {"ownerUserId", 1}}, "invalid type: integer `1`, expected a string"},
        {{{"username", "u"}, {"birimAdi", "b"}, {"organizasyonId", -1}}, "invalid value: integer `-1`, expected u32"},
        {{{"username", "u"}, {"birimAdi", "b"}, {"candidateDoctors", json::array({1})}},
         "invalid type: integer `1`, expected a string"},
        {{{"username", "u"}, {"birimAdi", "b"}, {"defaultDoctor", nullptr}}, "invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        auto a = call("hbys_accounts_save", {{"account", c.value}});
        if (c.error.empty()) {
            EXPECT_TRUE(a.ok) << c.value << ": " << a.json;
        } else {
            EXPECT_EQ(a.message(), "invalid args `account` for command `hbys_accounts_save`: " + c.error) << c.value;
        }
    }
}

}  // namespace
}  // namespace helvo::testing
