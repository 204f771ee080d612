// The developer lab's store in-process: the copy of a working folder, the checks an install makes before anything
// changes, the summary, a reinstall that replaces (or, when its copy fails, keeps) the package, removal, the
// package list, a package's runs and its main checkpoint. The engine side is covered end to end elsewhere.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "package_files.h"
#include "commands/dev_lab.h"
#include "services/packages/checkpoint_owners.h"

namespace helvo::dev_lab_tests {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScopedEnv;
using testing::TempDir;
namespace packages = services::packages;

void put(const fs::path& path, std::string_view content = "") { testing::put_file(path, content); }

std::string installed_or_error(const std::expected<commands::DevInstall, std::string>& installed) {
    return installed ? installed->manifest.dump() : "error: " + installed.error();
}

class DevLabStore : public ::testing::Test {
protected:
    fs::path root() const { return dir_.path() / "dev-automations"; }
    fs::path work() const { return dir_.path() / "calisma"; }
    std::expected<fs::path, std::string> store() const { return root(); }

    void working_folder(const std::string& manifest) {
        put(work() / "manifest.json", manifest);
        put(work() / "index.js", "module.exports = {};");
    }

    TempDir dir_;
};

TEST_F(DevLabStore, TheCopyLeavesOutGitAndNodeModulesFoldersAtAnyDepth) {
    put(work() / "index.js");
    put(work() / ".git/config");
    put(work() / "node_modules/x/index.js");
    put(work() / "lib/.git/HEAD");
    put(work() / "lib/node_modules/y.js");
    put(work() / "lib/ic/node_modules/z.js");
    put(work() / "lib/ic/.git");  // a file of that name, not a folder
    put(work() / ".gitignore", "node_modules\n");
    put(work() / ".gitattributes");
    put(work() / "lib/a.js", "a");
    fs::create_symlink(work() / "lib/a.js", work() / "link.js");

    const fs::path target = dir_.path() / "hedef";
    ASSERT_TRUE(commands::copy_package_tree(work(), target).has_value());
    EXPECT_EQ(testing::files_under(target), (std::set<std::string>{".gitattributes", ".gitignore", "index.js", "lib/",
                                                                   "lib/a.js", "lib/ic/", "lib/ic/.git", "link.js"}));
    EXPECT_FALSE(fs::is_symlink(target / "link.js")) << "a link is copied as the file it points to";
    EXPECT_EQ(testing::read_file(target / "link.js"), "a");

    // A link that leads nowhere, or to a folder, fails the copy.
    for (const fs::path& pointee : {work() / "yok.js", work() / "lib"}) {
        TempDir source;
        put(source.path() / "index.js");
        fs::create_symlink(pointee, source.path() / "baglanti");
        auto copied = commands::copy_package_tree(source.path(), dir_.path() / "hedef-2");
        EXPECT_FALSE(copied.has_value()) << pointee;
    }
    // So does a named pipe (a tool's leftover), at once instead of waiting for a writer.
    TempDir with_pipe;
    ASSERT_EQ(::mkfifo((with_pipe.path() / "kanal").c_str(), 0600), 0);
    auto copied = commands::copy_package_tree(with_pipe.path(), dir_.path() / "hedef-3");
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "the source path is neither a regular file nor a symlink to a regular file");
    EXPECT_FALSE(fs::exists(dir_.path() / "hedef-3/kanal"));
}

TEST_F(DevLabStore, AnInstallRefusesBeforeAnythingChanges) {
    working_folder(R"({"dev":true,"id":"paket","name":"Eski"})");
    ASSERT_TRUE(commands::install_dev_package(store(), work().string()).has_value());
    const auto before = testing::files_under(root());

    struct Case {
        std::string manifest;  // empty: no manifest.json
        bool index_js;
        std::string error;
    };
    const Case cases[] = {
        {"", true, "Seçilen klasörde manifest.json bulunamadı."},
        {"{bozuk", false, "Seçilen klasörde index.js bulunamadı."},  // looked for before the manifest is read
        {"{bozuk", true, "manifest.json geçersiz JSON."},
        {R"({"dev":"true","id":"paket"})", true, "Dev Lab paketinde manifest.dev: true zorunludur."},
        {R"({"dev":1,"id":"paket"})", true, "Dev Lab paketinde manifest.dev: true zorunludur."},
        {R"({"id":"paket"})", true, "Dev Lab paketinde manifest.dev: true zorunludur."},
        {R"([{"dev":true,"id":"paket"}])", true, "Dev Lab paketinde manifest.dev: true zorunludur."},
        {R"({"id":5,"dev":true})", true, "manifest.json'da 'id' alanı bulunamadı."},
        {R"({"dev":true})", true, "manifest.json'da 'id' alanı bulunamadı."},
        {R"({"dev":true,"id":"pa.ket"})", true, "Güvensiz paket id: pa.ket"},
        {R"({"dev":true,"id":"pa ket"})", true, "Güvensiz paket id: pa ket"},
    };
    for (const auto& c : cases) {
        TempDir source;
        if (!c.manifest.empty()) put(source.path() / "manifest.json", c.manifest);
        if (c.index_js) put(source.path() / "index.js");
        EXPECT_EQ(installed_or_error(commands::install_dev_package(store(), source.path().string())),
                  "error: " + c.error)
            << c.manifest;
        EXPECT_EQ(testing::files_under(root()), before) << c.manifest;
    }
    EXPECT_EQ(installed_or_error(commands::install_dev_package(std::unexpected(std::string("Home dizini bulunamadı.")),
                                                               work().string())),
              "error: Home dizini bulunamadı.");
}

TEST_F(DevLabStore, SummariesTakeTheManifestsTextsOrTheirDefaults) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"dev":true,"id":"a"})",
         R"j({"id":"a","name":"(adı yok)","version":"0.0.0","description":"","icon":null,"output":null})j"},
        {R"({"dev":true,"id":"a","name":5,"version":null,"icon":"i.png","output":"rapor","configSchema":null})",
         R"j({"id":"a","name":"(adı yok)","version":"0.0.0","description":"","icon":"i.png","output":"rapor",)j"
         R"("configSchema":null})"},
        {R"({"dev":true,"id":"a","name":"Ad","version":"1.2.3","description":"D","configSchema":{"type":"object"}})",
         R"({"id":"a","name":"Ad","version":"1.2.3","description":"D","icon":null,"output":null,)"
         R"("configSchema":{"type":"object"}})"},
    };
    for (const auto& [manifest, summary] : cases) {
        working_folder(manifest);
        EXPECT_EQ(installed_or_error(commands::install_dev_package(store(), work().string())), summary);
    }
}

TEST_F(DevLabStore, AReinstallReplacesThePackageOrKeepsItWhenTheCopyFails) {
    working_folder(R"({"dev":true,"id":"paket","version":"1"})");
    put(work() / "eski.js");
    ASSERT_TRUE(commands::install_dev_package(store(), work().string()).has_value());

    fs::remove(work() / "eski.js");
    put(work() / "yeni.js");
    put(work() / "manifest.json", R"({"dev":true,"id":"paket","version":"2"})");
    ASSERT_TRUE(commands::install_dev_package(store(), work().string()).has_value());
    EXPECT_EQ(testing::files_under(root()),
              (std::set<std::string>{"paket/", "paket/index.js", "paket/manifest.json", "paket/yeni.js"}));

    // A file that cannot be copied: the installed version stays whole and nothing is left beside it.
    put(work() / "manifest.json", R"({"dev":true,"id":"paket","version":"3"})");
    fs::create_symlink(work() / "yok.js", work() / "kirik.js");
    auto failed = commands::install_dev_package(store(), work().string());
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("Kopyalama başarısız: ")) << failed.error();
    EXPECT_EQ(testing::read_file(root() / "paket/manifest.json"), R"({"dev":true,"id":"paket","version":"2"})");
    EXPECT_EQ(testing::files_under(root()),
              (std::set<std::string>{"paket/", "paket/index.js", "paket/manifest.json", "paket/yeni.js"}));

    // The installed package can be reinstalled from its own folder.
    fs::remove(work() / "kirik.js");
    ASSERT_TRUE(commands::install_dev_package(store(), (root() / "paket").string()).has_value());
    EXPECT_EQ(testing::files_under(root()).size(), 4u);

    EXPECT_TRUE(commands::remove_dev_package(store(), "paket").has_value());
    EXPECT_FALSE(fs::exists(root() / "paket"));
    EXPECT_EQ(commands::remove_dev_package(store(), "paket").error(), "Paket bulunamadı: paket");
    EXPECT_EQ(commands::remove_dev_package(store(), "../x").error(), "Güvensiz paket id: ../x");
}

TEST_F(DevLabStore, ThePackageListTakesDeveloperManifestsInFolders) {
    EXPECT_EQ(commands::list_dev_packages(store()).value(), json::array()) << "no store yet";
    put(root() / "bir/manifest.json", R"({"dev":true,"id":"kimlik","name":"Bir"})");
    put(root() / "iki/manifest.json", R"({"id":"iki"})");
    put(root() / "uc/manifest.json", R"({"dev":true})");
    put(root() / "dort/manifest.json", "{");
    fs::create_directories(root() / "bes");
    put(root() / "_gizli/manifest.json", R"({"dev":true,"id":"gizli"})");
    put(root() / ".yeni/manifest.json", R"({"dev":true,"id":"yeni"})");
    put(root() / "dosya.json", R"({"dev":true,"id":"dosya"})");
    fs::create_symlink(root() / "bir", root() / "baglanti");

    auto listed = commands::list_dev_packages(store());
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->dump(),
              R"([{"id":"kimlik","name":"Bir","version":"0.0.0","description":"","icon":null,"output":null}])");

    put(dir_.path() / "dosya-kok");
    auto not_folder = commands::list_dev_packages(std::expected<fs::path, std::string>(dir_.path() / "dosya-kok"));
    EXPECT_FALSE(not_folder.has_value());
}

TEST_F(DevLabStore, RunsOfAPackageNewestFirstWithTheirMetaAndFiles) {
    const fs::path primary = dir_.path() / "cikti";
    const fs::path legacy = dir_.path() / "eski";
    const std::vector<services::user_data::RunOutputRoot> roots{{primary, false}, {legacy, true}};
    const auto at = [](const fs::path& run, std::int64_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, run.c_str(), times, 0), 0);
    };
    put(primary / "paket/eski-kosu/_meta.json", R"({"z":1,"a":[true]})");
    put(primary / "paket/eski-kosu/rapor.pdf");
    put(primary / "paket/eski-kosu/ekler/a.txt");
    put(primary / "paket/eski-kosu/.gizli");
    put(primary / "paket/eski-kosu/_run.json");
    put(legacy / "paket/yeni-kosu/_meta.json", "{bozuk");
    fs::create_directories(primary / "paket/zamansiz");
    fs::create_directories(primary / "paket/_tmp");
    at(primary / "paket/eski-kosu", 1'000'000'000);
    at(legacy / "paket/yeni-kosu", 1'500'000'000);
    at(primary / "paket/zamansiz", -5);

    auto runs = commands::list_dev_runs(roots, "paket");
    ASSERT_TRUE(runs.has_value()) << runs.error();
    ASSERT_EQ(runs->size(), 3u) << runs->dump();
    EXPECT_EQ((*runs)[0]["runId"], "yeni-kosu");
    EXPECT_EQ((*runs)[0]["meta"], nullptr);
    EXPECT_EQ((*runs)[0]["files"].dump(), R"(["_meta.json"])");
    EXPECT_EQ((*runs)[1].dump(), R"({"runId":"eski-kosu","dir":")" + (primary / "paket/eski-kosu").string() +
                                     R"(","modifiedAt":"2001-09-09T01:46:40+00:00","meta":{"z":1,"a":[true]},)"
                                     R"("files":["ekler/","_meta.json","rapor.pdf"]})");
    EXPECT_EQ((*runs)[2]["runId"], "zamansiz");
    EXPECT_EQ((*runs)[2]["modifiedAt"], "");

    EXPECT_EQ(commands::list_dev_runs(roots, "baska").value(), json::array());
    for (const std::string id : {"", "a/b", "..", "pa.ket"}) {
        EXPECT_EQ(commands::list_dev_runs(roots, id).error(), "Geçersiz paket id.") << id;
    }
}

// The main checkpoint as written, and only its own user's: another clinician's interrupted run (or one whose
// owner is unknown) is neither shown nor deleted, so that clinician can still resume it.
TEST_F(DevLabStore, TheMainCheckpointIsReadAsWrittenForItsOwnUserOnly) {
    ScopedEnv home("HOME", dir_.path().string());
    const fs::path state = dir_.path() / ".config/helvo/dev-state/paket";
    const packages::CheckpointUser ayse = std::string("u-ayse"), mehmet = std::string("u-mehmet");
    EXPECT_EQ(commands::read_dev_checkpoint("paket", ayse).value(), nullptr);
    put(state / "checkpoint-anahtar.json", "{}");
    EXPECT_EQ(commands::read_dev_checkpoint("paket", ayse).value(), nullptr) << "keyed checkpoints are not read";
    put(state / "checkpoint.json", R"({"step":1})");
    EXPECT_EQ(commands::read_dev_checkpoint("paket", ayse).value(), nullptr) << "written before any run: nobody's";
    EXPECT_TRUE(commands::clear_dev_lab_checkpoint("paket", ayse).has_value());
    EXPECT_TRUE(fs::exists(state / "checkpoint.json"));

    // Written during her run.
    const auto written_in_run_of = [&](const packages::CheckpointUser& user, std::string_view content) {
        ASSERT_TRUE(packages::note_checkpoint_run(state, user));
        put(state / "checkpoint.json", content);
        fs::last_write_time(state / "checkpoint.json",
                            fs::last_write_time(state / std::string(packages::checkpoint_owners_file_name)) +
                                std::chrono::milliseconds(1));
    };
    written_in_run_of(ayse, R"({"step":3,"at":"x"})");
    EXPECT_EQ(commands::read_dev_checkpoint("paket", ayse)->dump(), R"({"step":3,"at":"x"})");
    for (const packages::CheckpointUser& other : {mehmet, packages::CheckpointUser{}}) {
        EXPECT_EQ(commands::read_dev_checkpoint("paket", other).value(), nullptr);
        EXPECT_TRUE(commands::clear_dev_lab_checkpoint("paket", other).has_value());
        EXPECT_TRUE(fs::exists(state / "checkpoint.json")) << "another's checkpoint is kept";
    }
    written_in_run_of(ayse, R"({"step":)");
    auto broken = commands::read_dev_checkpoint("paket", ayse);
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("Checkpoint JSON parse hatası: ")) << broken.error();
    EXPECT_EQ(commands::read_dev_checkpoint("a/b", ayse).error(), "Güvensiz paket id: a/b");

    EXPECT_TRUE(commands::clear_dev_lab_checkpoint("paket", ayse).has_value());
    EXPECT_FALSE(fs::exists(state / "checkpoint.json"));
    EXPECT_TRUE(fs::exists(state / "checkpoint-anahtar.json"));
    EXPECT_EQ(commands::read_dev_checkpoint("paket", ayse).value(), nullptr);
}

}  // namespace
}  // namespace helvo::dev_lab_tests
