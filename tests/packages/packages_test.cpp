// The store of installed packages: folder installs, deletion, resume checkpoints, the id test of the marketplace
// and the copy of a folder; the five commands through the dispatcher with HOME pointed at a test folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "package_files.h"
#include "app_state.h"
#include "commands/dispatcher.h"
#include "invoke_call.h"
#include "services/user_data/output_roots.h"
#include "services/packages/checkpoint_owners.h"
#include "services/packages/package_dirs.h"
#include "services/packages/packages.h"
#include "services/user_data/data_dir.h"

namespace helvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace packages = services::packages;

using nlohmann::json;
using testing::files_under;
using testing::install_outcome;
using testing::put_file;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;

void set_mtime(const fs::path& path, std::int64_t seconds, long nanos) {
    struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(CheckPathComponent, AcceptsOneOrdinaryNameOnly) {
    for (const std::string id : {"paket", "Paket.v2", "a b", "ü-1", ".gizli"}) {
        EXPECT_TRUE(packages::check_path_component(id).has_value()) << id;
    }
    for (const std::string& id :
         std::vector<std::string>{"", ".", "..", "a..b", "a/b", "/abs", "a\\b", "C:", "c:x", std::string("a\0b", 3),
                                  "a\nb", "a\x7f", "a\xc2\x85", "CON", "nul.json", "Com1", "LPT9"}) {
        EXPECT_EQ(packages::check_path_component(id).error(), "Güvensiz paket id: " + id) << json(id).dump();
    }
}

TEST(ModifiedAt, WritesTheFractionTheTimeNeeds) {
    TempDir dir;
    const fs::path file = dir.path() / "f";
    put_file(file, "");
    struct Case {
        std::int64_t seconds;
        long nanos;
        std::optional<std::string> text;
    };
    for (const Case& c : {Case{1772619630, 0, "2026-03-04T10:20:30+00:00"},
                          Case{1772619630, 456'000'000, "2026-03-04T10:20:30.456+00:00"},
                          Case{1772619630, 456'100'000, "2026-03-04T10:20:30.456100+00:00"},
                          Case{1772619630, 1, "2026-03-04T10:20:30.000000001+00:00"},
                          Case{0, 0, "1970-01-01T00:00:00+00:00"}, Case{-1, 0, std::nullopt}}) {
        set_mtime(file, c.seconds, c.nanos);
        EXPECT_EQ(services::user_data::modified_at_rfc3339(file), c.text) << c.seconds;
    }
    EXPECT_EQ(services::user_data::modified_at_rfc3339(dir.path() / "yok"), std::nullopt);
}

TEST(CopyDirRecursive, CopiesFoldersAndNeverWritesThroughALinkAtTheTarget) {
    TempDir source, target, outside;
    put_file(source.path() / "a.txt", "a");
    put_file(source.path() / "alt" / "b.txt", "b");
    put_file(outside.path() / "hedef.txt", "dokunulmamalı");
    fs::create_directories(target.path() / "kopya");
    fs::create_symlink(outside.path() / "hedef.txt", target.path() / "kopya" / "a.txt");

    EXPECT_FALSE(packages::copy_dir_recursive(source.path(), target.path() / "kopya").has_value());
    EXPECT_EQ(read_file(outside.path() / "hedef.txt"), "dokunulmamalı");

    ASSERT_TRUE(packages::copy_dir_recursive(source.path(), target.path() / "yeni" / "derin").has_value());
    EXPECT_EQ(files_under(target.path() / "yeni" / "derin"), (std::set<std::string>{"a.txt", "alt/", "alt/b.txt"}));
    EXPECT_FALSE(packages::copy_dir_recursive(source.path() / "yok", target.path() / "x").has_value());
}

class FolderInstall : public ::testing::Test {
protected:
    fs::path root() const { return dir_.path() / "automations"; }
    fs::path source() const { return dir_.path() / "kaynak"; }
    std::expected<std::string, std::string> install() {
        return packages::install_package_folder(root(), source().string());
    }

    TempDir dir_;
};

TEST_F(FolderInstall, RepeatedInstallMergesTopLevelFilesOnly) {
    put_file(source() / "manifest.json", R"({"id":"paket","name":"Paket"})");
    put_file(source() / "index.js", "v1");
    put_file(source() / "eski.js", "eski");
    put_file(source() / "alt" / "derin.js", "asla");
    fs::create_symlink(source() / "index.js", source() / "bag.js");
    ASSERT_EQ(install_outcome(install()), "paket");
    EXPECT_EQ(files_under(root() / "paket"), (std::set<std::string>{"eski.js", "index.js", "manifest.json"}));

    fs::remove(source() / "eski.js");
    put_file(source() / "index.js", "v2");
    put_file(source() / "yeni.js", "yeni");
    ASSERT_EQ(install_outcome(install()), "paket");
    EXPECT_EQ(files_under(root() / "paket"),
              (std::set<std::string>{"eski.js", "index.js", "manifest.json", "yeni.js"}));
    EXPECT_EQ(read_file(root() / "paket" / "index.js"), "v2");
}

// The new package is put together beside the installed one and swapped in: what only the installed package had
// stays as it was (subfolders of a package file, a link, which is never followed), a folder where the source now
// has a file gives way to the file, and nothing is left beside the package.
TEST_F(FolderInstall, ReplacesThePackageWholeKeepingWhatOnlyTheOldOneHad) {
    TempDir outside;
    put_file(outside.path() / "hedef.txt", "dokunulmamalı");
    put_file(source() / "manifest.json", R"({"id":"paket","version":"1"})");
    put_file(source() / "index.js", "v1");
    ASSERT_EQ(install_outcome(install()), "paket");
    const fs::path package = root() / "paket";
    put_file(package / "alt" / "derin.js", "paket dosyasından");
    fs::create_symlink(outside.path() / "hedef.txt", package / "bag.txt");
    fs::create_directories(package / "yeni.js" / "eski-klasor");

    put_file(source() / "manifest.json", R"({"id":"paket","version":"2"})");
    put_file(source() / "index.js", "v2");
    put_file(source() / "yeni.js", "yeni");
    ASSERT_EQ(install_outcome(install()), "paket");

    EXPECT_EQ(files_under(root()), (std::set<std::string>{"paket/", "paket/alt/", "paket/alt/derin.js", "paket/bag.txt",
                                                          "paket/index.js", "paket/manifest.json", "paket/yeni.js"}));
    EXPECT_EQ(read_file(package / "manifest.json"), R"({"id":"paket","version":"2"})");
    EXPECT_EQ(read_file(package / "index.js"), "v2");
    EXPECT_EQ(read_file(package / "yeni.js"), "yeni");
    EXPECT_EQ(read_file(package / "alt" / "derin.js"), "paket dosyasından");
    ASSERT_TRUE(fs::is_symlink(package / "bag.txt"));
    EXPECT_EQ(fs::read_symlink(package / "bag.txt"), outside.path() / "hedef.txt");
    EXPECT_EQ(read_file(outside.path() / "hedef.txt"), "dokunulmamalı");
}

// An install that fails half-way (here the installed package holds a pipe, which is never read) answers the
// system's text and leaves the installed package and the store exactly as they were.
TEST_F(FolderInstall, AFailureHalfWayLeavesTheInstalledPackageAsItWas) {
    put_file(source() / "manifest.json", R"({"id":"paket","version":"1"})");
    put_file(source() / "index.js", "v1");
    put_file(source() / "a.js", "a1");
    ASSERT_EQ(install_outcome(install()), "paket");
    const fs::path package = root() / "paket";
    put_file(package / "alt" / "b.js", "b1");
    ASSERT_EQ(::mkfifo((package / "zz-boru").c_str(), 0600), 0);
    const std::set<std::string> before = files_under(root());

    put_file(source() / "manifest.json", R"({"id":"paket","version":"2"})");
    put_file(source() / "index.js", "v2");
    put_file(source() / "a.js", "a2");
    const auto failed = install();
    ASSERT_FALSE(failed.has_value());
    EXPECT_FALSE(failed.error().empty());
    EXPECT_EQ(files_under(root()), before);
    EXPECT_EQ(read_file(package / "manifest.json"), R"({"id":"paket","version":"1"})");
    EXPECT_EQ(read_file(package / "index.js"), "v1");
    EXPECT_EQ(read_file(package / "a.js"), "a1");
}

TEST_F(FolderInstall, Refusals) {
    EXPECT_EQ(packages::install_package_folder(std::nullopt, source().string()).error(), "Home dizini bulunamadı.");
    EXPECT_EQ(install().error(), "Seçilen klasörde manifest.json bulunamadı.");
    struct Case {
        std::string manifest;
        bool index_js;
        std::string error;
    };
    for (const Case& c : {Case{"{", true, "manifest.json geçersiz JSON."},
                          Case{R"({"id":7})", true, "manifest.json içinde 'id' alanı bulunamadı."},
                          Case{R"({"name":"x"})", true, "manifest.json içinde 'id' alanı bulunamadı."},
                          Case{R"({"id":"paket"})", false, "Seçilen klasörde index.js bulunamadı."},
                          Case{R"({"id":"a b"})", true, "Güvensiz paket id: a b"},
                          Case{R"({"id":"a.b"})", true, "Güvensiz paket id: a.b"},
                          Case{R"({"id":"../x"})", true, "Güvensiz paket id: ../x"},
                          Case{R"({"id":"aux"})", true, "Güvensiz paket id: aux"}}) {
        SCOPED_TRACE(c.manifest);
        fs::remove_all(source());
        put_file(source() / "manifest.json", c.manifest);
        if (c.index_js) put_file(source() / "index.js", "");
        EXPECT_EQ(install().error(), c.error);
        EXPECT_FALSE(fs::exists(root()));
    }
    fs::remove_all(source());
    put_file(source() / "manifest.json", "{\"id\":\"p\xff\"}");
    put_file(source() / "index.js", "");
    EXPECT_EQ(install().error(), "stream did not contain valid UTF-8");
}

TEST_F(FolderInstall, DeleteRemovesOnlyAnInstalledPackage) {
    put_file(source() / "manifest.json", R"({"id":"paket"})");
    put_file(source() / "index.js", "");
    ASSERT_TRUE(install().has_value());
    EXPECT_EQ(packages::delete_package(root(), "yok").error(), "Otomasyon bulunamadı: yok");
    EXPECT_EQ(packages::delete_package(root(), "a.b").error(), "Güvensiz paket id: a.b");
    EXPECT_EQ(packages::delete_package(std::nullopt, "paket").error(), "Home dizini bulunamadı.");
    ASSERT_TRUE(packages::delete_package(root(), "paket").has_value());
    EXPECT_TRUE(files_under(root()).empty());
    EXPECT_EQ(packages::delete_package(root(), "paket").error(), "Otomasyon bulunamadı: paket");
}

class Checkpoints : public ::testing::Test {
protected:
    void SetUp() override {
        put_file(state() / "checkpoint.json", "{}");
        put_file(state() / "checkpoint-b.json", "{}");
        put_file(state() / "checkpoint-a_1.json", "{}");
        put_file(state() / "notlar.txt", "");
        put_file(state() / "checkpoint-.json", "");
        fs::create_directories(state() / "checkpoint-c.json");
        set_mtime(state() / "checkpoint.json", 1772619630, 0);
        set_mtime(state() / "checkpoint-b.json", 1772619631, 500'000'000);
        set_mtime(state() / "checkpoint-a_1.json", 1772619629, 0);
    }
    fs::path state() const { return dir_.path() / "state" / "paket"; }
    TempDir dir_;
};

TEST_F(Checkpoints, StateListsCheckpointsSortedWithTheLatestTime) {
    EXPECT_EQ(packages::resume_state_of(state()).dump(),
              R"({"hasCheckpoint":true,"updatedAt":"2026-03-04T10:20:31.500+00:00","checkpoints":[)"
              R"({"key":"checkpoint","updatedAt":"2026-03-04T10:20:30+00:00"},)"
              R"({"key":"checkpoint-a_1","updatedAt":"2026-03-04T10:20:29+00:00"},)"
              R"({"key":"checkpoint-b","updatedAt":"2026-03-04T10:20:31.500+00:00"}]})");
    EXPECT_EQ(packages::resume_state_of(dir_.path() / "yok").dump(),
              R"({"hasCheckpoint":false,"updatedAt":null,"checkpoints":[]})");
}

TEST_F(Checkpoints, ClearDeletesTheChosenKeysAfterCheckingEveryKey) {
    using Keys = std::optional<std::vector<std::string>>;
    EXPECT_EQ(packages::clear_checkpoints(state(), Keys{std::vector<std::string>{}}), 0u);
    EXPECT_EQ(packages::clear_checkpoints(state(), Keys{{"checkpoint-b", "a b"}}).error(),
              "Yarım koşu kaydı değil: a b");
    EXPECT_EQ(packages::clear_checkpoints(state(), Keys{{"checkpoint-"}}).error(),
              "Yarım koşu kaydı değil: checkpoint-");
    EXPECT_EQ(files_under(state()).size(), 6u);
    EXPECT_EQ(packages::clear_checkpoints(state(), Keys{{"checkpoint", "checkpoint-yok", "checkpoint-B"}}), 1u);
    EXPECT_FALSE(fs::exists(state() / "checkpoint.json"));
    EXPECT_EQ(packages::clear_checkpoints(state(), std::nullopt), 2u);
    EXPECT_EQ(files_under(state()), (std::set<std::string>{"checkpoint-.json", "checkpoint-c.json/", "notlar.txt"}));
    EXPECT_EQ(packages::clear_checkpoints(dir_.path() / "yok", std::nullopt), 0u);
}

// Whose each checkpoint is: a checkpoint written during a run is that run's user's, and stays so through later
// runs while it is unchanged; one written before any record, or one whose record does not read, is nobody's. Another
// user's run never finds it: it waits set aside until its user runs the automation again.
TEST_F(Checkpoints, EachCheckpointIsTheUsersWhoseRunWroteIt) {
    const fs::path record = state() / std::string(packages::checkpoint_owners_file_name);
    // Written by the run under way, just after it began. Each run is made to have begun a second after the one
    // before, some seconds ago: the file clock ticks coarsely (a few milliseconds), so runs noted within one tick
    // would otherwise begin at the same time, a later one before the checkpoint an earlier one wrote.
    auto began = fs::file_time_type::clock::now() - 10s;
    const auto written_now = [&](const fs::path& file) {
        began += 1s;
        fs::last_write_time(record, began);
        fs::last_write_time(file, began + 1ms);
    };
    const auto owners = [&] {
        std::map<std::string, std::string> out;
        for (const fs::path& file : packages::list_checkpoints(state())) {
            auto owner = packages::checkpoint_owner(state(), file);
            out[file.filename().string()] = !owner ? "kimse" : *owner ? **owner : "oturumsuz";
        }
        return out;
    };
    const auto offered = [&](const packages::CheckpointUser& user) {
        std::vector<std::string> keys;
        const auto listed = packages::resume_state_of_files(packages::checkpoints_of(state(), user));
        for (const auto& item : listed["checkpoints"]) keys.push_back(item["key"]);
        return keys;
    };
    const std::string ayse = "u-ayse";
    const std::string mehmet = "u-mehmet";
    EXPECT_EQ(owners(),
              (std::map<std::string, std::string>{
                  {"checkpoint-a_1.json", "kimse"}, {"checkpoint-b.json", "kimse"}, {"checkpoint.json", "kimse"}}));

    ASSERT_TRUE(packages::note_checkpoint_run(state(), ayse));
    written_now(state() / "checkpoint.json");
    const std::string hers = read_file(state() / "checkpoint.json");
    ASSERT_TRUE(packages::note_checkpoint_run(state(), std::nullopt));
    written_now(state() / "checkpoint-a_1.json");
    ASSERT_TRUE(packages::note_checkpoint_run(state(), mehmet));
    written_now(state() / "checkpoint-b.json");
    // Hers waits set aside while the others run the automation.
    EXPECT_EQ(owners(), (std::map<std::string, std::string>{{"checkpoint-a_1.json", "oturumsuz"},
                                                            {"checkpoint-b.json", "u-mehmet"}}));
    EXPECT_EQ(read_file(packages::set_aside_folder(state(), ayse) / "checkpoint.json"), hers);
    EXPECT_EQ(offered(ayse), std::vector<std::string>{"checkpoint"});
    EXPECT_EQ(offered(mehmet), std::vector<std::string>{"checkpoint-b"});
    EXPECT_EQ(offered(std::nullopt), std::vector<std::string>{}) << "nobody signed in is offered nothing";

    // Her next run finds hers in the folder again, and his waits in turn.
    ASSERT_TRUE(packages::note_checkpoint_run(state(), ayse));
    EXPECT_EQ(owners(), (std::map<std::string, std::string>{{"checkpoint-a_1.json", "oturumsuz"},
                                                            {"checkpoint.json", "u-ayse"}}));
    EXPECT_EQ(read_file(state() / "checkpoint.json"), hers);
    EXPECT_FALSE(fs::exists(packages::set_aside_folder(state(), ayse)));
    EXPECT_EQ(offered(mehmet), std::vector<std::string>{"checkpoint-b"});

    // His "Sıfırla" deletes his own only.
    EXPECT_EQ(packages::clear_checkpoint_files(packages::checkpoints_of(state(), mehmet), std::nullopt), 1u);
    EXPECT_EQ(offered(mehmet), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(state() / "checkpoint.json"));

    // Her checkpoint changed outside a run of hers is no longer known to be hers.
    set_mtime(state() / "checkpoint.json", 1772619630, 0);
    EXPECT_FALSE(packages::checkpoint_owner(state(), state() / "checkpoint.json"));
    put_file(record, "{\"runUserId\": 5}");
    EXPECT_FALSE(packages::checkpoint_owner(state(), state() / "checkpoint-a_1.json"));
}

// Another user's checkpoint that cannot be set aside stays where it is, still theirs, and the run is not to go.
TEST_F(Checkpoints, AResumePointThatCannotBeSetAsideStopsTheRun) {
    const fs::path record = state() / std::string(packages::checkpoint_owners_file_name);
    ASSERT_TRUE(packages::note_checkpoint_run(state(), std::string("u-ayse")));
    fs::last_write_time(state() / "checkpoint.json", fs::last_write_time(record) + 1ms);
    put_file(state() / std::string(packages::set_aside_folder_name), "bir dosya");
    auto refused = packages::note_checkpoint_run(state(), std::string("u-mehmet"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "yoldaki bir ad klasör değil (hata 20)");
    EXPECT_EQ(packages::checkpoint_owner(state(), state() / "checkpoint.json"),
              std::optional<packages::CheckpointUser>(std::string("u-ayse")));
}

// ---- through the dispatcher

struct Outcome {
    bool ok = false;
    json value;
};

Outcome invoke(const std::string& cmd, json args) {
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    InvokeCall call;
    call.cmd = cmd;
    call.args = std::move(args);
    call.window_label = "main";
    call.responder = Responder([&promise](bool ok, std::string text) { promise.set_value({ok, json::parse(text)}); });
    commands::dispatch_call(std::make_shared<AppState>(), std::move(call));
    return future.get();
}

TEST(PackageCommands, ServeTheStoreBelowTheProfileFolder) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    const fs::path source = home.path() / "kaynak";
    put_file(source / "manifest.json", R"({"id":"paket"})");
    put_file(source / "index.js", "");

    auto installed = invoke("automation_install", {{"sourceDir", source.string()}});
    EXPECT_TRUE(installed.ok);
    EXPECT_EQ(installed.value, "paket");
    EXPECT_TRUE(fs::exists(home.path() / ".config/helvo/automations/paket/index.js"));

    auto nul = invoke("automation_install", {{"sourceDir", source.string() + std::string("\0x", 2)}});
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.value, "Invalid argument (os error 22)");
    EXPECT_EQ(invoke("automation_install_hlv", {{"hlvPath", "/yok.hlv"}}).value, ".hlv dosyası bulunamadı: /yok.hlv");

    // The served user's checkpoint (written during that user's run) is offered and cleared; one of unknown
    // origin is nobody's.
    ASSERT_TRUE(services::user_data::set_current_user(std::string("u-ayse"), {}));
    const fs::path state_dir = home.path() / ".config/helvo/dev-state/paket";
    ASSERT_TRUE(packages::note_checkpoint_run(state_dir, std::string("u-ayse")));
    put_file(state_dir / "checkpoint.json", "{}");
    fs::last_write_time(state_dir / "checkpoint.json",
                        fs::last_write_time(state_dir / std::string(packages::checkpoint_owners_file_name)) + 1ms);
    put_file(state_dir / "checkpoint-eski.json", "{}");
    set_mtime(state_dir / "checkpoint-eski.json", 1772619630, 0);
    auto state = invoke("automation_resume_state", {{"automationId", "paket"}});
    EXPECT_TRUE(state.ok);
    ASSERT_EQ(state.value["checkpoints"].size(), 1u) << state.value;
    EXPECT_EQ(state.value["checkpoints"][0]["key"], "checkpoint");
    EXPECT_EQ(invoke("automation_resume_state", {{"automationId", "a/b"}}).value, "Güvensiz paket id: a/b");
    EXPECT_EQ(invoke("automation_resume_clear", {{"automationId", "paket"}, {"keys", nullptr}}).value, 1);
    EXPECT_TRUE(fs::exists(state_dir / "checkpoint-eski.json"));
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, {}));
    EXPECT_FALSE(invoke("automation_resume_clear", {{"automationId", "paket"}, {"keys", "checkpoint"}}).ok);

    EXPECT_EQ(invoke("automation_delete", {{"automationId", "paket"}}).value, nullptr);
    EXPECT_FALSE(fs::exists(home.path() / ".config/helvo/automations/paket"));

    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(invoke("automation_delete", {{"automationId", "paket"}}).value, "Home dizini bulunamadı.");
}

}  // namespace
}  // namespace helvo
