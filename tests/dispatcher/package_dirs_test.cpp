#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "call_helper.h"
#include "services/packages/checkpoint_owners.h"
#include "services/packages/package_dirs.h"
#include "services/user_data/data_dir.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using helvo::testing::call_command;
using helvo::testing::TempDir;
namespace packages = helvo::services::packages;

namespace {

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "{}";
}

}  // namespace

TEST(PackageDirs, IdsAndRootContainment) {
    TempDir root;
    TempDir outside;
    fs::create_directory(root / "var");
    fs::create_directory(root / "real");
    fs::create_directory_symlink(outside.path(), root / "kacak");
    fs::create_directory_symlink(root / "real", root / "ic");

    for (std::string id : {"a.b", "a/b", "a\\b", "a b", "", "..", ".", "ş", "a\nb"}) {
        auto dir = helvo::services::packages::package_dir_in_root(root.path(), id);
        ASSERT_FALSE(dir) << id;
        EXPECT_EQ(dir.error(), "Güvensiz paket id: " + id);
    }
    auto fresh = helvo::services::packages::package_dir_in_root(root.path(), "Yeni-paket_2");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, root.path() / "Yeni-paket_2") << "not there yet: joined, unresolved";

    auto existing = helvo::services::packages::package_dir_in_root(root.path(), "var");
    ASSERT_TRUE(existing);
    EXPECT_EQ(*existing, fs::canonical(root / "var"));

    auto escaping = helvo::services::packages::package_dir_in_root(root.path(), "kacak");
    ASSERT_FALSE(escaping);
    EXPECT_EQ(escaping.error(), "Paket dizini beklenen konumda değil");

    auto inner = helvo::services::packages::package_dir_in_root(root.path(), "ic");
    ASSERT_TRUE(inner) << "a link that stays inside the root is followed";
    EXPECT_EQ(*inner, fs::canonical(root / "real"));
}

TEST(PackageDirs, CheckpointNames) {
    struct Case {
        std::string name;
        bool checkpoint;
    };
    const Case cases[] = {
        {"checkpoint.json", true},
        {"checkpoint-a_1.json", true},
        {"checkpoint-X-9.json", true},
        {"checkpoint-.json", false},
        {"checkpoint-a.b.json", false},
        {"Checkpoint.json", false},
        {"checkpoint.JSON", false},
        {"checkpoint-a.JSON", false},
        {".json", false},
        {"json", false},
        {"checkpointx.json", false},
        {"checkpoint-ş.json", false},
        {"checkpoint_a.json", false},
        {"xcheckpoint.json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(helvo::services::packages::checkpoint_key(c.name), c.checkpoint) << c.name;

    EXPECT_EQ(helvo::services::packages::file_stem_text("/s/pkg/checkpoint-k1.json"), "checkpoint-k1");
    EXPECT_EQ(helvo::services::packages::file_stem_text("/s/pkg/.json"), ".json");
    EXPECT_EQ(helvo::services::packages::file_stem_text("/s/pkg/a.b.json"), "a.b");
    EXPECT_EQ(helvo::services::packages::file_stem_text("/s/pkg/"), "");
    EXPECT_EQ(helvo::services::packages::file_stem_text(fs::path(std::string("/s/x\xff.json"))), "x\xEF\xBF\xBD");
}

TEST(PackageDirs, ListCheckpointsTakesFilesOnly) {
    TempDir dir;
    EXPECT_TRUE(helvo::services::packages::list_checkpoints(dir / "yok").empty());

    touch(dir / "checkpoint.json");
    touch(dir / "checkpoint-gece_1.json");
    touch(dir / "checkpoint-.json");
    touch(dir / "notlar.json");
    fs::create_directory(dir / "checkpoint-klasor.json");
    fs::create_symlink(dir / "checkpoint.json", dir / "checkpoint-link.json");

    auto found = helvo::services::packages::list_checkpoints(dir.path());
    std::vector<std::string> names;
    for (const auto& p : found) {
        EXPECT_EQ(p.parent_path(), dir.path());
        names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"checkpoint-gece_1.json", "checkpoint.json"}));
}

TEST(DevLabClearCheckpoint, DeletesOnlyTheMainCheckpoint) {
    TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    const auto state = home / ".config/helvo/dev-state/paket-1";
    // Written during a run of the signed-in user (only the served user's own checkpoint is deleted).
    ASSERT_TRUE(helvo::services::user_data::set_current_user(std::string("u-ayse"), {}));
    const auto written_in_her_run = [&](const fs::path& file) {
        fs::last_write_time(file, fs::last_write_time(state / std::string(packages::checkpoint_owners_file_name)) +
                                      std::chrono::milliseconds(1));
    };

    auto a = call_command("dev_lab_clear_checkpoint", {{"packageId", "paket-1"}});
    EXPECT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null") << "no state folder yet: nothing to delete";

    ASSERT_TRUE(packages::note_checkpoint_run(state, std::string("u-ayse")));
    touch(state / "checkpoint.json");
    touch(state / "checkpoint-gece.json");
    written_in_her_run(state / "checkpoint.json");
    for (int i = 0; i < 2; ++i) {
        a = call_command("dev_lab_clear_checkpoint", {{"packageId", "paket-1"}});
        EXPECT_TRUE(a.ok) << a.json;
        EXPECT_EQ(a.json, "null");
    }
    EXPECT_FALSE(fs::exists(state / "checkpoint.json"));
    EXPECT_TRUE(fs::exists(state / "checkpoint-gece.json")) << "keyed checkpoints stay";

    for (std::string id : {"../paket-1", "paket.1", "a\\b"}) {
        a = call_command("dev_lab_clear_checkpoint", {{"packageId", id}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "Güvensiz paket id: " + id);
    }

    fs::create_directories(state / "checkpoint.json");
    touch(state / "checkpoint.json" / "x");
    written_in_her_run(state / "checkpoint.json");
    a = call_command("dev_lab_clear_checkpoint", {{"packageId", "paket-1"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message().rfind("Checkpoint silinemedi: ", 0), 0u) << a.message();

    ::setenv("HOME", "", 1);
    a = call_command("dev_lab_clear_checkpoint", {{"packageId", "paket-1"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Home dizini bulunamadı.");
    ASSERT_TRUE(helvo::services::user_data::set_current_user(std::nullopt, {}));
}

// Commands that name a package in their error text: an id of 100 000 bytes comes back cut, never whole.
TEST(PackageCommands, ErrorTextsCutAnOversizedId) {
    TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string plain(100000, 'p');      // passes the character check, too long for any file system
    const std::string slashed = "a/" + plain;  // refused by the character check
    const std::string shown = std::string(64, 'p') + "…";
    struct Case {
        std::string command, key, id, expected;
    };
    const Case cases[] = {
        {"automation_delete", "automationId", plain, "Otomasyon bulunamadı: " + shown},
        {"automation_delete", "automationId", slashed, "Güvensiz paket id: a/" + std::string(62, 'p') + "…"},
        {"dev_lab_remove_package", "id", plain, "Paket bulunamadı: " + shown},
        {"marketplace_uninstall", "automationId", plain, "Güvensiz paket id: " + shown},
    };
    for (const auto& c : cases) {
        const auto a = call_command(c.command, {{c.key, c.id}});
        EXPECT_FALSE(a.ok) << c.command;
        EXPECT_EQ(a.message(), c.expected) << c.command;
    }
    ::setenv("HOME", "", 1);
}
