// Every command of the table against the one rule of whose it acts for: with another clinician served, a call that
// names the previous one; with nobody served, a call that names anybody or acts on a signed-in user's data. Each is
// refused in Turkish before anything is read or written: the machine's folders and the credential store are the
// same afterwards, and the store was not even asked.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "../accounts/account_env.h"
#include "commands/dispatcher.h"
#include "services/cloud_store.h"
#include "services/user_data/data_dir.h"

namespace helvo::testing {
namespace {

namespace commands = helvo::commands;
using commands::ArgKind;
using commands::Whose;

const std::string kAyse = "u-ayse";
const std::string kMehmet = "u-mehmet";
// The user remembered for the next start: the sign-in flow may act for them while nobody is served.
const std::string kRemembered = "u-hatirlanan";

// The commands that are device-wide, each acting for no user: the program itself, its configuration and
// log, updates, the engine and the automations installed for the whole device, the output folders (plain files
// in the system account's documents folder), the sign-in screen's own state, the choice of user itself and the
// export's dictionary.
const std::set<std::string> kDeviceWide = {"open_path",
                                           "file_exists",
                                           "write_text_file",
                                           "check_app_translocation",
                                           "config_get",
                                           "config_set",
                                           "diagnostic_open_log_dir",
                                           "diagnostic_log_dir_path",
                                           "diagnostic_previous_crash",
                                           "diagnostic_collect_bundle",
                                           "diagnostic_submit",
                                           "frontend_log_batch",
                                           "check_for_update",
                                           "install_update",
                                           "ping_sidecar",
                                           "sidecar_status",
                                           "automation_list",
                                           "cloud_get_last_user",
                                           "cloud_get_api_url",
                                           "cloud_set_api_url",
                                           "cloud_get_known_emails",
                                           "cloud_add_known_email",
                                           "cloud_remove_known_email",
                                           "set_current_user",
                                           "get_current_user",
                                           "artifact_run_list",
                                           "artifact_run_files",
                                           "artifact_open_path",
                                           "outputs_root_path",
                                           "automation_install",
                                           "automation_install_hlv",
                                           "automation_delete",
                                           "dev_lab_list_packages",
                                           "dev_lab_list_runs",
                                           "dev_lab_install_package",
                                           "dev_lab_remove_package",
                                           "marketplace_install",
                                           "marketplace_uninstall",
                                           "marketplace_verify",
                                           "hbys_check_reachable",
                                           "consultation_stop_polling",
                                           "consultation_set_night_duty",
                                           "consultation_inject_dummy",
                                           "dictionary_words",
                                           "fold_words",
                                           "calendar_words"};

// The refusals the page may be answered with.
const std::set<std::string> kRefusals = {
    "Bu işlem için önce Helvo'ya giriş yapın.",
    "Bu işlem yalnızca oturum açmış kullanıcı adına yapılabilir.",
    "Yalnızca oturum açmış kullanıcının anahtarı kullanılabilir.",
    "Yalnızca oturum açan kullanıcının kayıtlı oturumu kullanılabilir.",
    "Yalnızca oturum açmış kullanıcının koşu bildirimleri okunabilir.",
    "Oturum açan kullanıcı değişti; otomasyon başlatılmadı.",
    "HBYS hesapları için önce Helvo'ya giriş yapın.",
    "Bu pencere başka bir kullanıcının oturumunda açılmıştı; not okunmadı.",
    "Bu not başka bir kullanıcının oturumunda açılmıştı; şimdi açık olan hesaba kaydedilmedi.",
    "Oturum kapandı; not okunmadı.",
    "Oturum kapandı; not kaydedilmedi.",
    "Bildirim kuralları başka bir kullanıcı için açılmıştı; değişiklik kaydedilmedi.",
};

// A readable value for each argument a refused call carries; the argument naming a user names `named`.
json sample_args(const commands::CommandEntry& entry, const std::string& named) {
    const std::map<std::string, json> records = {
        {"StoredAuthTokens",
         {{"accessToken", "erisim-jetonu"},
          {"refreshToken", "yenileme-jetonu"},
          {"accessExpiresAt", "2030-01-01T00:00:00Z"},
          {"refreshExpiresAt", "2030-02-01T00:00:00Z"}}},
        {"CachedProfile", {{"id", named}, {"email", "hekim@hastane.test"}, {"firstName", "A"}, {"lastName", "B"}}},
        {"KdfParams",
         {{"algo", "argon2id"},
          {"version", 19u},
          {"salt", "AAAAAAAAAAAAAAAAAAAAAA=="},
          {"memKiB", 65536u},
          {"iterations", 3u},
          {"parallelism", 1u},
          {"keyLen", 32u}}},
        {"HbysAccount", {{"username", "dr.mehmet"}, {"birimAdi", "Acil"}, {"candidateDoctors", json::array()}}},
        {"AlarmRules", {{"rules", json::array()}}},
    };
    json args = json::object();
    for (const commands::ArgSpec& spec : entry.args) {
        const std::string key(spec.key);
        if (key == entry.user.key) {
            args[key] = named;
            continue;
        }
        switch (spec.kind) {
            case ArgKind::text: args[key] = key == "password" ? "Parola-1" : "p1"; break;
            case ArgKind::path: args[key] = "/yok"; break;
            case ArgKind::boolean: args[key] = true; break;
            case ArgKind::u32:
            case ArgKind::i64: args[key] = 1; break;
            case ArgKind::json: args[key] = json::object(); break;
            case ArgKind::text_list: args[key] = json::array(); break;
            case ArgKind::record: {
                // (a record this table lacks reads as an argument error, which the test reports for the command)
                auto sample = records.find(std::string(spec.record));
                args[key] = sample != records.end() ? sample->second : json::object();
                break;
            }
            default: break;  // optional arguments are left out
        }
    }
    if (entry.user.whose == Whose::engine_message) {
        args["msgType"] = "crypto.set_master_key";
        args["payload"] = {{"key", "AAAA"}, {"userId", named}};
    }
    return args;
}

// Every file below `folder` with its bytes, by path.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        files[it->path().string()] = it->is_regular_file() ? read_file(it->path()) : "<" + it->path().string() + ">";
    }
    return files;
}

class UserRules : public AccountEnv {
protected:
    void SetUp() override {
        AccountEnv::SetUp();
        home_env_.emplace("HOME", home_.path().string());
        // What the machine holds of the clinicians: Mehmet's session, profile, note, rules, HBYS login and resume
        // point; the remembered user's session; an older version's device-wide data.
        ASSERT_TRUE(services::cloud_save_tokens(
            kMehmet, *services::read_stored_auth_tokens(json{{"accessToken", "a"},
                                                             {"refreshToken", "r"},
                                                             {"accessExpiresAt", "2030-01-01T00:00:00Z"},
                                                             {"refreshExpiresAt", "2030-02-01T00:00:00Z"}})));
        ASSERT_TRUE(services::cloud_save_profile(kMehmet, {kMehmet, "m@hastane.test", "Mehmet", "Yılmaz"}));
        services::cloud_remember_last_user(kRemembered);
        put_file(data_root() / "users" / kMehmet / "patients/p1/notes.md", "Mehmet'in notu");
        put_file(data_root() / "users" / kMehmet / "alarm-rules.json", R"({"rules":[]})");
        put_file(data_root() / "patients/p1/meta.json", R"({"ad":"Cihaz"})");
        put_file(home_.path() / ".config/helvo/dev-state/p1/checkpoint.json", R"({"index":3})");
        memory_->put("helvo.hbys", "user:" + kMehmet + "/dr.mehmet", "Mehmet-Parola");
        memory_->put("helvo.hbys", "user:" + kMehmet, "dr.mehmet");
    }
    void TearDown() override {
        (void)services::user_data::set_current_user(std::nullopt, nullptr);
        AccountEnv::TearDown();
    }

    std::map<std::string, std::string> machine() const {
        auto files = files_under(roaming_root());
        files.merge(files_under(data_root()));
        files.merge(files_under(home_.path()));
        return files;
    }
    int store_calls() const {
        return memory_->calls(Op::Read) + memory_->calls(Op::Write) + memory_->calls(Op::Remove);
    }

    // Runs the call and expects it refused, with nothing of the machine read or written.
    void expect_refused(const commands::CommandEntry& entry, const json& args, const std::string& what) {
        SCOPED_TRACE(std::string(entry.name) + " " + what + " " + args.dump());
        const auto before = machine();
        const auto entries = memory_->entries();
        const int calls = store_calls();
        const Answer answer = call(std::string(entry.name), args);
        std::string message;
        if (entry.user.form == commands::RefusalForm::attach_result) {
            // The attach commands never fail: their refusal is an AttachResult.
            ASSERT_TRUE(answer.ok) << answer.json;
            const json result = json::parse(answer.json);
            EXPECT_EQ(result["success"], false);
            message = result["error"];
        } else {
            ASSERT_FALSE(answer.ok) << answer.json;
            const json value = json::parse(answer.json);
            message = value.is_object() ? value.value("message", std::string()) : answer.message();
        }
        EXPECT_TRUE(kRefusals.contains(message)) << message;
        EXPECT_EQ(machine(), before);
        EXPECT_EQ(memory_->entries(), entries);
        EXPECT_EQ(store_calls(), calls) << "the credential store was asked";
    }

    TempDir home_;
    std::optional<ScopedEnv> home_env_;
};

TEST_F(UserRules, EveryCommandActsOnlyForTheUserTheProgramServes) {
    std::set<std::string> device;
    for (const commands::CommandEntry& entry : commands::command_table()) {
        if (entry.user.whose == Whose::device) {
            device.insert(std::string(entry.name));
            continue;
        }
        // Another clinician served: a call naming the previous one.
        const bool names_a_user = !entry.user.key.empty() || entry.user.whose == Whose::engine_message;
        if (names_a_user) {
            ASSERT_TRUE(services::user_data::set_current_user(kAyse, nullptr));
            expect_refused(entry, sample_args(entry, kMehmet), "Ayşe served, naming Mehmet");
        }
        // Nobody served: a call naming a user who is not the remembered one, or acting on a user's data.
        ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr));
        if (entry.user.whose == Whose::remembered_is_served) continue;  // nobody's sign-out forgets whoever it may
        expect_refused(entry, sample_args(entry, kMehmet), "nobody served");
    }
    EXPECT_EQ(device, kDeviceWide) << "a command became device-wide, or one kept for the device does not";
}

// The cases the one rule turns on, each as the page meets it: the sign-in flow's remembered user before anybody is
// served, the device's own key and the engine's key message while nobody is signed in, a sign-out that would forget
// another's remembered sign-in, and ids that cannot be a user's (ids that differ only in letter case below).
TEST_F(UserRules, TheSignInFlowTheDeviceKeyAndIdsThatAreNoUsers) {
    struct Case {
        const char* what;
        std::optional<std::string> served;
        std::string cmd;
        json args;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the remembered user's session, nobody served",
         std::nullopt,
         "cloud_clear_tokens",
         {{"userId", kRemembered}},
         false},
        {"the remembered user's profile, nobody served",
         std::nullopt,
         "cloud_load_profile",
         {{"userId", kRemembered}},
         false},
        {"another user, nobody served", std::nullopt, "cloud_remember_last_user", {{"userId", kMehmet}}, true},
        {"the remembered user once another is served", kAyse, "cloud_load_profile", {{"userId", kRemembered}}, true},
        {"the device's key, nobody served", std::nullopt, "crypto_probe_key_state", json::object(), false},
        {"the device's key, Ayşe served", kAyse, "crypto_probe_key_state", json::object(), true},
        {"the engine told the device's key, nobody served",
         std::nullopt,
         "sidecar_request",
         {{"msgType", "crypto.set_master_key"}, {"payload", {{"key", "AAAA"}}}},
         false},
        {"the engine told the device's key, Ayşe served",
         kAyse,
         "sidecar_request",
         {{"msgType", "crypto.set_master_key"}, {"payload", {{"key", "AAAA"}}}},
         true},
        {"a user id that is no text",
         kAyse,
         "sidecar_request",
         {{"msgType", "crypto.set_master_key"}, {"payload", {{"key", "AAAA"}, {"userId", 7}}}},
         true},
        {"another engine message names nobody",
         kAyse,
         "sidecar_request",
         {{"msgType", "capture.status"}, {"payload", {{"accountId", "a"}}}},
         false},
        {"forgetting another's remembered sign-in", kAyse, "cloud_clear_last_user", json::object(), true},
        {"forgetting one's own", kRemembered, "cloud_clear_last_user", json::object(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(services::user_data::set_current_user(c.served, nullptr));
        const Answer answer = call(c.cmd, c.args);
        const std::string message = answer.message();
        EXPECT_EQ(!answer.ok && kRefusals.contains(message), c.refused) << answer.json;
    }
    EXPECT_EQ(services::remembered_user(), std::nullopt) << "her own sign-out forgot her";

    // Ids that cannot be a user's are refused with the check's text (the token store's kind for its commands).
    ASSERT_TRUE(services::user_data::set_current_user(kAyse, nullptr));
    EXPECT_EQ(call("note_read", {{"patientId", "p1"}, {"userId", "../u-ayse"}}).message(),
              "Geçersiz kimlik: ../u-ayse");
    EXPECT_EQ(json::parse(call("cloud_load_tokens", {{"userId", "a:b"}}).json),
              (json{{"kind", "refusedId"}, {"message", "Geçersiz kimlik: a:b"}}));
}

// Ids the program would read back as another's: one with white space at either end comes back from the remembered
// user's file without it (another clinician's id), and "default" names the device key's own files, the key that
// seals every clinician's saved session. Neither can be served, remembered or named: each is refused with the id
// check's text, and nothing of the machine is read or written.
TEST_F(UserRules, IdsReadBackAsAnotherOrNamingTheDevicesFilesAreNoUsers) {
    const std::vector<std::string> ids = {" " + kAyse,      kAyse + "\u00A0", "\u00A0" + kAyse,
                                          "\u3000" + kAyse, kAyse + "\u2003", kAyse + "\n",
                                          "default",        "Default",        "DEFAULT"};
    for (const std::string& id : ids) {
        SCOPED_TRACE(json(id).dump());
        const std::string refusal = "Geçersiz kimlik: " + id;
        ASSERT_TRUE(services::user_data::set_current_user(kAyse, nullptr));
        const auto before = machine();
        EXPECT_EQ(call("set_current_user", {{"userId", id}}).message(), refusal);
        EXPECT_EQ(services::user_data::current_user_id(), kAyse);
        EXPECT_EQ(call("cloud_remember_last_user", {{"userId", id}}).message(), refusal);
        ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr));
        for (const char* cmd : {"crypto_probe_key_state", "crypto_provision_master_key", "crypto_get_master_key"}) {
            EXPECT_EQ(call(cmd, {{"userId", id}}).message(), refusal) << cmd;
        }
        EXPECT_EQ(json::parse(call("cloud_load_tokens", {{"userId", id}}).json),
                  (json{{"kind", "refusedId"}, {"message", refusal}}));
        EXPECT_EQ(machine(), before);
        EXPECT_EQ(services::remembered_user(), kRemembered);
    }
    // Ids that only resemble the device's names are users of their own.
    for (const std::string& id : std::vector<std::string>{"defaults", "default-2", "a b"}) {
        EXPECT_TRUE(services::user_data::set_current_user(id, nullptr)) << id;
    }
}

std::string look_alike_refusal(const std::string& shown) {
    return "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın diye kabul "
           "edilmedi: " +
           shown;
}

// An id that only looks like a clinician's the device keeps (Mehmet's folder, İlkay's key files): on Windows, whose
// file and credential names ignore letter case, it would open that clinician's folder and key; anywhere it reads as
// theirs. The program refuses to serve it, and every command naming it, with a Turkish text that names the id
// alone; nothing of the machine is read or written, and whoever was served stays served. The stored ids themselves,
// and ids that truly differ, are served.
TEST_F(UserRules, AnIdThatOnlyLooksLikeAStoredClinicianIsNoUser) {
    const std::string ilkay = "\u0130lkay";
    ASSERT_TRUE(services::user_data::set_current_user(ilkay, nullptr));
    ASSERT_TRUE(call("crypto_provision_master_key", {{"userId", ilkay}}).ok);
    ASSERT_FALSE(fs::exists(data_root() / "users" / ilkay)) << "İlkay is to be known by her key files alone";
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr));

    struct Case {
        std::string id;
        const char* what;
        std::string shown = {};  // how the refusal writes the id, when not as it is
    };
    const std::vector<Case> refused = {
        {"U-MEHMET", "capitals"},
        {"u-m\u0435hmet", "a Cyrillic е"},
        {"u\u2010mehmet", "U+2010 hyphen"},
        {"u\u2011mehmet", "U+2011 non-breaking hyphen"},
        {"\uFF55\uFF0D\uFF4D\uFF45\uFF48\uFF4D\uFF45\uFF54", "full-width letters"},
        {"\U0001D42E-mehmet", "a mathematical bold u"},
        {"u-meh\u200Bmet", "a zero-width space", "u-meh<U+200B>met"},
        {"u-meh\u200Dmet", "a zero-width joiner", "u-meh<U+200D>met"},
        {"u-meh\u00ADmet", "a soft hyphen", "u-meh<U+00AD>met"},
        {"ILKAY", "İlkay's id with I"},
        {"ilkay", "İlkay's id with i"},
        {"\u0131lkay", "İlkay's id with ı"},
        {"\u0130LKAY", "İlkay's id in capitals"},
        {"I\u0307lkay", "İ written as I and a dot above"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.id);
        const std::string refusal = look_alike_refusal(c.shown.empty() ? c.id : c.shown);
        const auto before = machine();
        const auto entries = memory_->entries();
        EXPECT_EQ(call("set_current_user", {{"userId", c.id}}).message(), refusal);
        EXPECT_EQ(services::user_data::current_user_id(), std::nullopt);
        for (const char* cmd : {"crypto_probe_key_state", "crypto_provision_master_key", "cloud_load_profile"}) {
            EXPECT_EQ(call(cmd, {{"userId", c.id}}).message(), refusal) << cmd;
        }
        EXPECT_EQ(json::parse(call("cloud_load_tokens", {{"userId", c.id}}).json),
                  (json{{"kind", "refusedId"}, {"message", refusal}}));
        EXPECT_EQ(machine(), before);
        EXPECT_EQ(memory_->entries(), entries);
    }
    // Served: Ayşe stays served, and a command naming her id in capitals is refused as a look-alike.
    ASSERT_TRUE(services::user_data::set_current_user(kAyse, nullptr));
    EXPECT_EQ(call("set_current_user", {{"userId", "U-AYSE"}}).message(), look_alike_refusal("U-AYSE"));
    EXPECT_EQ(call("cloud_load_profile", {{"userId", "U-AYSE"}}).message(), look_alike_refusal("U-AYSE"));
    EXPECT_EQ(services::user_data::current_user_id(), kAyse);

    for (const std::string& id : std::vector<std::string>{kMehmet, ilkay, "u-mehmet2", "u-ahmet", "\u0130pek",
                                                          "\u0131\u015F\u0131k", "ilkan", "\u015Fule"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(call("set_current_user", {{"userId", id}}).json, "null");
        EXPECT_EQ(services::user_data::current_user_id(), id);
        ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr));
    }
    // Two look-alikes an earlier version kept side by side on Linux stay each their own clinician's.
    put_file(data_root() / "users" / "U-MEHMET" / "alarm-rules.json", R"({"rules":[]})");
    for (const std::string& id : {kMehmet, std::string("U-MEHMET")}) {
        EXPECT_EQ(call("set_current_user", {{"userId", id}}).json, "null") << id;
    }
    EXPECT_EQ(call("set_current_user", {{"userId", "U-Mehmet"}}).message(), look_alike_refusal("U-Mehmet"));
}

}  // namespace
}  // namespace helvo::testing
