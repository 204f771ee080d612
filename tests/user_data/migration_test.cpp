// The copy of the older shared store into a user's folder, on a legacy tree holding what such trees hold and what
// they must not hand over: plain files, blobs Node sealed under the device key, a zero-byte file, empty folders,
// links that point outside, a damaged blob, and a file the user's folder already has.

#include <gtest/gtest.h>

#include <map>

#include "services/keys/crypto.h"
#include "store_env.h"

namespace helvo::testing {
namespace {

// Every regular file under `folder` (links not followed) with its bytes, by relative path.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink()) {
            files[fs::relative(it->path(), folder).string()] = "-> " + fs::read_symlink(it->path()).string();
            continue;
        }
        if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = read_file(it->path());
    }
    return files;
}

class MigrationTest : public StoreEnv {
protected:
    void SetUp() override {
        device_ = provision(std::nullopt);
        u1_ = provision("u1");
    }

    // The move for `user`, while the program serves that user (as the page asks for it).
    json migrate(const std::string& user) {
        sign_in(user);
        return value_of("migrate_legacy_data_for_user", {{"userId", user}});
    }

    // The legacy store in the data root, and things outside it that must never be copied.
    void make_legacy_store() {
        write_bytes(root() / "patients/p1/meta.json", R"({"ad":"Ayşe"})");
        write_bytes(root() / "patients/p1/visits/r1.json", node_seal(device_, R"({"automationId":"liste","ts":"t1"})"));
        write_bytes(root() / "patients/p2/meta.json", "");
        fs::create_directories(root() / "patients/bos/alt");
        write_bytes(root() / "runs/r1/run.json", R"({"meta":{"automationId":"liste"},"patientIds":["p1"]})");
        write_bytes(root() / "runs/r1/bozuk.json", node_seal(Bytes(32, 7), "{}"));
        write_bytes(root() / ".index/patients.json", node_seal(device_, R"({"p1":{"ad":"Ayşe"}})"));

        write_bytes(outside() / "gizli.json", R"({"gizli":true})");
        fs::create_symlink(outside() / "gizli.json", root() / "patients/bag.json");
        fs::create_directory_symlink(outside(), root() / "runs/dis");
        fs::create_directory_symlink(root() / "runs", root() / "runs/r1/dongu");
    }
    fs::path outside() const { return dir_.path() / "outside"; }

    Bytes device_, u1_;
};

TEST_F(MigrationTest, CopiesTheOlderStoreUnderTheUsersKeyAndSkipsLinksAndExistingFiles) {
    make_legacy_store();
    // Data the user's folder already has is left as it is.
    write_bytes(user_dir("u1") / "patients/p1/meta.json", "mevcut");
    const auto legacy_before = files_under(root() / "patients");

    // Not for a user the program does not serve.
    sign_in("u2");
    EXPECT_EQ(error_of("migrate_legacy_data_for_user", {{"userId", "u1"}}),
              "Bu işlem yalnızca oturum açmış kullanıcı adına yapılabilir.");
    EXPECT_FALSE(fs::exists(user_dir("u1") / ".migrated-from-legacy"));
    sign_in("u1");
    auto got = call("migrate_legacy_data_for_user", {{"userId", "u1"}});
    ASSERT_TRUE(got.ok) << got.json;
    const std::string damaged = (root() / "runs/r1/bozuk.json").string() +
                                ": decrypt: Cipher error: AES-256-GCM işlemi başarısız (authenticate/decrypt)";
    // The visit, the zero-byte meta.json, run.json and the index.
    EXPECT_EQ(got.json, R"({"migrated_files":4,"skipped_existing":false,"legacy_data_present":true,"errors":[)" +
                            json(damaged).dump() + "]}");

    const auto copied = files_under(user_dir("u1"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : copied) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".index/patients.json", ".migrated-from-legacy", "patients/p1/meta.json",
                                               "patients/p1/visits/r1.json", "runs/r1/run.json"}));
    EXPECT_EQ(copied.at("patients/p1/meta.json"), "mevcut");
    EXPECT_EQ(copied.at(".migrated-from-legacy"), "migrated");
    // Sealed under the user's key, whatever the source was: Node opens them to the legacy plaintext.
    EXPECT_EQ(node_open(u1_, copied.at("runs/r1/run.json")),
              R"({"meta":{"automationId":"liste"},"patientIds":["p1"]})");
    EXPECT_EQ(node_open(u1_, copied.at("patients/p1/visits/r1.json")), R"({"automationId":"liste","ts":"t1"})");
    EXPECT_EQ(files_under(root() / "patients"), legacy_before) << "the older store is never changed";
    EXPECT_TRUE(fs::exists(outside() / "gizli.json"));

    // The copies read as the user's records.
    sign_in("u1");
    EXPECT_EQ(value_of("patient_read_visit", {{"id", "p1"}, {"runId", "r1"}})["ts"], "t1");
    EXPECT_EQ(value_of("index_read"), (json{{"p1", {{"ad", "Ayşe"}}}}));
    EXPECT_EQ(value_of("run_read_patient_ids", {{"runId", "r1"}}), json::array({"p1"}));
    EXPECT_EQ(value_of("run_list").size(), 1u);

    // Once is enough for this user.
    EXPECT_EQ(migrate("u1"), (json{{"migrated_files", 0},
                                   {"skipped_existing", true},
                                   {"legacy_data_present", true},
                                   {"errors", json::array()}}));
    EXPECT_EQ(files_under(user_dir("u1")), copied);

    // Another user gets a copy of their own, under their own key.
    const Bytes u2 = provision("u2");
    auto second = migrate("u2");
    EXPECT_EQ(second["migrated_files"], 5);
    EXPECT_EQ(second["errors"], json::array({damaged}));
    EXPECT_EQ(node_open(u2, read_file(user_dir("u2") / "patients/p1/meta.json")), R"({"ad":"Ayşe"})");
}

TEST_F(MigrationTest, AUserWithoutAKeyGetsNothingUntilProvisioned) {
    make_legacy_store();
    auto report = migrate("u3");
    ASSERT_EQ(report["errors"].size(), 1u) << report;
    EXPECT_TRUE(report["errors"][0].get<std::string>().starts_with("user key: Bu kullanıcı için anahtar bulunamadı"));
    EXPECT_EQ(report["migrated_files"], 0);
    EXPECT_EQ(report["legacy_data_present"], true);
    EXPECT_FALSE(fs::exists(user_dir("u3")));

    provision("u3");
    report = migrate("u3");
    EXPECT_EQ(report["migrated_files"], 5);
    EXPECT_TRUE(fs::exists(user_dir("u3") / ".migrated-from-legacy"));
}

TEST_F(MigrationTest, NoOlderStoreNoMarker) {
    fs::create_directories(root() / "users");
    write_bytes(root() / "alarm-rules.json", "{}");
    EXPECT_EQ(migrate("u1"), (json{{"migrated_files", 0},
                                   {"skipped_existing", false},
                                   {"legacy_data_present", false},
                                   {"errors", json::array()}}));
    EXPECT_FALSE(fs::exists(user_dir("u1")));

    // Empty folders only: present, nothing copied, nothing left behind but the marker.
    fs::create_directories(root() / "runs/r1/alt");
    fs::create_directories(root() / ".index");
    EXPECT_EQ(migrate("u1")["migrated_files"], 0);
    EXPECT_EQ(files_under(user_dir("u1")).size(), 1u);
    EXPECT_FALSE(fs::exists(user_dir("u1") / "runs"));
    EXPECT_FALSE(fs::exists(user_dir("u1") / ".index"));
}

TEST_F(MigrationTest, AnIdThatIsNoFolderNameTouchesNothing) {
    make_legacy_store();
    sign_in("u1");
    for (const std::string id : {"", ".", "..", "../u1", "a/b", "a\\b", "u\n1"}) {
        EXPECT_EQ(error_of("migrate_legacy_data_for_user", {{"userId", id}}), "Geçersiz kimlik: " + id);
    }
    EXPECT_FALSE(fs::exists(root() / "users"));
    EXPECT_FALSE(fs::exists(root() / ".migrated-from-legacy"));
}

TEST_F(MigrationTest, AUserFolderReachedThroughALinkIsNotWrittenInto) {
    make_legacy_store();
    // users/u1/runs is a link to a folder outside: the runs are not copied there.
    fs::create_directories(user_dir("u1"));
    fs::create_directories(dir_.path() / "elsewhere");
    fs::create_directory_symlink(dir_.path() / "elsewhere", user_dir("u1") / "runs");
    auto report = migrate("u1");
    EXPECT_EQ(report["migrated_files"], 4) << report;
    ASSERT_EQ(report["errors"].size(), 1u) << report;
    EXPECT_EQ(report["errors"][0], "create_dir_all " + (user_dir("u1") / "runs").string() +
                                       ": Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_empty(dir_.path() / "elsewhere"));
}

}  // namespace
}  // namespace helvo::testing
