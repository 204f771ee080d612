// Every folder helvo keeps its files in is one where a start after a crash looks for what a killed save left: a
// session of everything that writes a file (settings, keys, sign-in, alarm rules, a note, HBYS accounts, an earlier
// version's data carried over, runs stopped with their resume points set aside for another clinician, their
// reports), then, beside each file it left, the temporary of a writer that is gone.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bridge_session.h"

namespace helvo::e2e {
namespace {

// The folders below `root` that hold a regular file, links not followed.
std::set<fs::path> folders_with_files(const fs::path& root) {
    std::set<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && !it->is_symlink()) found.insert(it->path().parent_path());
    }
    return found;
}

TEST(Temporaries, BesideEveryFileTheProgramKeepsOneLeftByAKilledSaveIsRemovedAfterTheCrash) {
    TempHome home;
    const fs::path helvo = home.path() / ".config/helvo";
    const fs::path outputs = home.path() / "Helvo/Çıktılar";
    // An earlier version's data, carried over into the clinician's folder at her sign-in.
    write_text(helvo / "data/patients/p9/vizitler/v1.json", R"({"ad":"Eski Kayıt"})");
    {
        BridgeSession bridge(home.path());
        ASSERT_TRUE(bridge.wait_engine_ready());
        ASSERT_TRUE(bridge.call("config_set", {{"key", "automations"}, {"value", {{"a", 1}}}}).ok);
        ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
        ASSERT_TRUE(bridge.call("crypto_provision_master_key", {{"userId", "u-ayse"}}).ok);
        auto migrated = bridge.call("migrate_legacy_data_for_user", {{"userId", "u-ayse"}});
        ASSERT_TRUE(migrated.ok && migrated.value["migrated_files"] == 1) << migrated.value;
        const json tokens = {{"accessToken", "a"},
                             {"refreshToken", "r"},
                             {"accessExpiresAt", "2030-01-01T00:00:00Z"},
                             {"refreshExpiresAt", "2030-01-01T00:00:00Z"}};
        ASSERT_TRUE(bridge.call("cloud_save_tokens", {{"userId", "u-ayse"}, {"tokens", tokens}}).ok);
        ASSERT_TRUE(bridge.call("cloud_remember_last_user", {{"userId", "u-ayse"}}).ok);
        const json profile = {
            {"id", "u-ayse"}, {"email", "ayse@hastane.test"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}};
        ASSERT_TRUE(bridge.call("cloud_save_profile", {{"userId", "u-ayse"}, {"profile", profile}}).ok);
        ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", {{"rules", {{{"id", "r1"}, {"name", "Acil"}}}}}}}).ok);
        ASSERT_TRUE(bridge.call("note_write", {{"patientId", "p1"}, {"text", "Ateş düştü."}}).ok);
        const json account = {{"username", "hekim"}, {"birimAdi", "Acil"}, {"candidateDoctors", {"Dr. Ak"}}};
        ASSERT_TRUE(bridge.call("hbys_accounts_save", {{"account", account}, {"password", nullptr}}).ok);
        // Her visit, stopped as Mehmet signs in (a note in its folder); his, which sets her resume point aside,
        // stopped by "Durdur".
        const json visit = {
            {"automationId", "hematoloji-vizit"}, {"accountId", "hesap-a"}, {"config", {{"birimler", {1463}}}}};
        stopped_visit_run(bridge, visit, [&] {
            ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
        });
        stopped_visit_run(bridge, visit, [&] { ASSERT_TRUE(bridge.call("automation_cancel").ok); });
        EXPECT_EQ(bridge.finish(), 0);
    }
    ASSERT_TRUE(fs::exists(helvo / "dev-state/hematoloji-vizit/.kullanicilar/u-ayse/checkpoint.json"));
    ASSERT_TRUE(fs::exists(helvo / "data/users/u-ayse/patients/p9/vizitler/v1.json"));
    std::size_t stop_notes = 0;
    for (const fs::path& folder : folders_with_files(outputs)) stop_notes += fs::exists(folder / ".durdurma.json");
    ASSERT_EQ(stop_notes, 1u);

    // The program's folders; in the run folders' place, what lies below them is the engine's output.
    std::set<fs::path> folders = folders_with_files(helvo);
    for (const fs::path& folder : folders_with_files(outputs)) {
        if (std::distance(fs::relative(folder, outputs).begin(), fs::relative(folder, outputs).end()) == 2)
            folders.insert(folder);
    }
    ASSERT_GE(folders.size(), 10u);
    const std::string left = "kayit.tmp.1700000000000000000-999999999-0";
    for (const fs::path& folder : folders) write_text(folder / left, "yarim");
    write_text(helvo / "logs/.running", "");  // the save was killed, and the program with it

    BridgeSession next(home.path());
    EXPECT_EQ(next.call("diagnostic_previous_crash").value, true);
    for (const fs::path& folder : folders) EXPECT_FALSE(fs::exists(folder / left)) << fs::relative(folder, home.path());
    EXPECT_EQ(next.finish(), 0);
}

}  // namespace
}  // namespace helvo::e2e
