// Package files (.hlv, ZIP archives) made by Python's zipfile and by Info-ZIP's zip: what is refused, and that a
// refused or broken file keeps the installed package as it was and leaves no temporary folder behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "services/packages/packages.h"
#include "package_files.h"
#include "zip_oracle.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;
namespace packages = services::packages;

using testing::files_under;
using testing::install_outcome;
using testing::put_file;
using testing::python_zip;
using testing::read_file;
using testing::TempDir;
using testing::ZipEntrySpec;

const std::string kManifest = R"({"id":"paket","name":"Paket","packageFormat":"hlv-open-v1"})";

class HlvInstall : public ::testing::Test {
protected:
    fs::path root() const { return home_.path() / "automations"; }
    fs::path temp() const { return home_.path() / "tmp"; }
    fs::path archive(const std::string& name = "p.hlv") const { return home_.path() / name; }

    void SetUp() override { fs::create_directories(temp()); }

    std::expected<std::string, std::string> install(const fs::path& file, const packages::HlvLimits& limits = {}) {
        return packages::install_package_file(root(), file.string(), temp(), limits);
    }

    // Installs a first version of "paket" that later failures must leave alone.
    void install_old_version() {
        python_zip(archive("old.hlv"), {{"manifest.json", kManifest}, {"index.js", "eski"}, {"lib/a.js", "a"}});
        ASSERT_EQ(install_outcome(install(archive("old.hlv"))), "paket");
    }

    void expect_old_version_kept_and_no_leftovers() {
        EXPECT_EQ(files_under(root() / "paket"),
                  (std::set<std::string>{"index.js", "lib/", "lib/a.js", "manifest.json"}));
        EXPECT_EQ(read_file(root() / "paket" / "index.js"), "eski");
        EXPECT_TRUE(files_under(temp()).empty()) << "temporary folder left behind";
        EXPECT_EQ(files_under(root()).count("paket/"), 1u);
        for (const auto& name : files_under(root())) EXPECT_FALSE(name.starts_with(".helvo-")) << name;
    }

    TempDir home_;
};

TEST_F(HlvInstall, RefusedEntryNamesKeepTheInstalledPackage) {
    install_old_version();
    for (const std::string name : {"../x.js", "a..b.js", "/abs.js", "sub/../../x.js", "C:/x.js", "\\abs.js"}) {
        SCOPED_TRACE(name);
        python_zip(archive(), {{"manifest.json", kManifest}, {"index.js", "yeni"}, {name, "kötü"}});
        EXPECT_EQ(install(archive()).error(), "Güvenlik: path traversal denemesi (" + name + ")");
        expect_old_version_kept_and_no_leftovers();
        EXPECT_FALSE(fs::exists(home_.path() / "x.js"));
        EXPECT_FALSE(fs::exists("/abs.js"));
    }
}

// Two entries that land on one file (as Windows names files) would let the check read one and the extraction keep
// the other: refused before anything is written, whichever comes first.
TEST_F(HlvInstall, EntriesLandingOnOneFileAreRefused) {
    install_old_version();
    const std::string other = R"({"id":"other","packageFormat":"unsupported-v9"})";
    struct Case {
        std::vector<ZipEntrySpec> entries;
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {{{"manifest.json", kManifest}, {"index.js", "yeni"}, {"manifest.json", other}},
         "manifest.json",
         "manifest.json"},
        {{{"manifest.json", kManifest}, {"MANIFEST.JSON", other}}, "manifest.json", "MANIFEST.JSON"},
        {{{"Manifest.json", other}, {"manifest.json", kManifest}}, "Manifest.json", "manifest.json"},
        {{{"manifest.json", kManifest}, {"./manifest.json", other}}, "manifest.json", "./manifest.json"},
        {{{"manifest.json", kManifest}, {"manifest.json.", other}}, "manifest.json", "manifest.json."},
        {{{"manifest.json", kManifest}, {"lib/a.js", "1"}, {"LIB\\A.js", "2"}}, "lib/a.js", "LIB\\A.js"},
        {{{"manifest.json", kManifest}, {"lib//ş.js", "1"}, {"lib/Ş.js", "2"}}, "lib//ş.js", "lib/Ş.js"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        python_zip(archive(), c.entries);
        EXPECT_EQ(install(archive()).error(),
                  "Geçersiz paket: aynı adı taşıyan iki dosya var: " + c.first + " ve " + c.second);
        expect_old_version_kept_and_no_leftovers();
        EXPECT_FALSE(fs::exists(root() / "other"));
    }

    // Repeated folder entries carry nothing; names that differ only past what Windows folds stay apart.
    python_zip(archive(), {{"manifest.json", kManifest},
                           {"lib/", "", "dir"},
                           {"LIB/", "", "dir"},
                           {"lib/a.js", "a"},
                           {"lib/a.jss", "b"},
                           {"lib/ä.js", "c"},
                           {"lib/ a.js", "d"}});
    ASSERT_EQ(install_outcome(install(archive())), "paket");
    EXPECT_EQ(files_under(root() / "paket"),
              (std::set<std::string>{"lib/", "lib/a.js", "lib/a.jss", "lib/ä.js", "lib/ a.js", "manifest.json"}));
}

TEST_F(HlvInstall, ManifestAndIdRules) {
    install_old_version();
    struct Case {
        std::vector<ZipEntrySpec> entries;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"sub/manifest.json", kManifest}, {"index.js", ""}}, "manifest.json bulunamadı"},
        {{{"Manifest.json", kManifest}}, "manifest.json bulunamadı"},
        {{{"manifest.json", R"({"id":7})"}}, "manifest.json parse hatası: id eksik"},
        {{{"manifest.json", R"(["paket"])"}}, "manifest.json parse hatası: id eksik"},
        {{{"manifest.json", R"({"id":"a b"})"}}, "Güvensiz paket id: a b"},
        {{{"manifest.json", R"({"id":"a.b"})"}}, "Güvensiz paket id: a.b"},
        {{{"manifest.json", R"({"id":"paket","packageFormat":"hlv-open-v2"})"}},
         "Desteklenmeyen packageFormat: hlv-open-v2"},
        {{{"manifest.json", R"({"id":"paket","packageFormat":"HLV-OPEN-V1"})"}},
         "Desteklenmeyen packageFormat: HLV-OPEN-V1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        python_zip(archive(), c.entries);
        EXPECT_EQ(install(archive()).error(), c.error);
        expect_old_version_kept_and_no_leftovers();
    }
    python_zip(archive(), {{"manifest.json", R"({"id":"paket",)"}});
    auto broken = install(archive());
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("manifest.json parse hatası: ")) << broken.error();
    expect_old_version_kept_and_no_leftovers();
}

TEST_F(HlvInstall, PackageFormatMissingOrNotTextIsAccepted) {
    for (const std::string manifest :
         {R"({"id":"a"})", R"({"id":"b","packageFormat":1})", R"({"id":"c","packageFormat":"hlv-open-v1"})"}) {
        SCOPED_TRACE(manifest);
        python_zip(archive(), {{"manifest.json", manifest}});
        EXPECT_TRUE(install(archive()).has_value());
    }
    EXPECT_EQ(files_under(root()),
              (std::set<std::string>{"a/", "a/manifest.json", "b/", "b/manifest.json", "c/", "c/manifest.json"}));
}

TEST_F(HlvInstall, MissingUnreadableOrBrokenFiles) {
    EXPECT_EQ(install(archive("yok.hlv")).error(), ".hlv dosyası bulunamadı: " + archive("yok.hlv").string());
    EXPECT_EQ(packages::install_package_file(std::nullopt, archive("yok.hlv").string(), temp()).error(),
              ".hlv dosyası bulunamadı: " + archive("yok.hlv").string());

    put_file(archive(), "PK but not a zip");
    EXPECT_EQ(packages::install_package_file(std::nullopt, archive().string(), temp()).error(),
              "Home dizini bulunamadı.");
    auto not_zip = install(archive());
    ASSERT_FALSE(not_zip.has_value());
    EXPECT_TRUE(not_zip.error().starts_with("Geçersiz zip: ")) << not_zip.error();

    fs::create_directories(archive("klasor.hlv"));
    auto folder = install(archive("klasor.hlv"));
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().starts_with("Geçersiz zip: ") || folder.error().starts_with("Paket okunamadı: "))
        << folder.error();
    EXPECT_TRUE(files_under(temp()).empty());
}

TEST_F(HlvInstall, DamagedEntryFailsTheChecksumAndKeepsTheOldPackage) {
    install_old_version();
    python_zip(archive(), {{"manifest.json", kManifest}, {"index.js", "0123456789abcdef-yeni-icerik"}});
    std::string bytes = read_file(archive());
    auto at = bytes.find("0123456789abcdef");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    put_file(archive(), bytes);
    auto damaged = install(archive());
    ASSERT_FALSE(damaged.has_value());
    EXPECT_TRUE(damaged.error().starts_with("IO hatası: ")) << damaged.error();
    expect_old_version_kept_and_no_leftovers();
}

TEST_F(HlvInstall, SizeLimitCountsEntriesDeclaredSizesAndBytesRead) {
    install_old_version();
    const packages::HlvLimits small{.max_entries = 4, .max_total_bytes = 1000};
    const std::string too_big = "Paket çok büyük (en fazla 50000 dosya, 512 MiB)";

    python_zip(archive(), {{"manifest.json", kManifest}, {"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}});
    EXPECT_EQ(install(archive(), small).error(), too_big);
    python_zip(archive(), {{"manifest.json", kManifest}, {"big.bin", std::string(990, 'x')}});
    EXPECT_EQ(install(archive(), small).error(), too_big);
    // A header that gives 10 bytes for an entry that unpacks to 5000: caught while reading.
    python_zip(archive(), {{"manifest.json", kManifest}, {"bomb.bin", std::string(5000, '0'), "file", 10, true}});
    EXPECT_EQ(install(archive(), small).error(), too_big);
    expect_old_version_kept_and_no_leftovers();

    // Exactly at the limits installs.
    python_zip(
        archive(),
        {{"manifest.json", kManifest}, {"a", ""}, {"b", ""}, {"fill", std::string(1000 - kManifest.size(), 'y')}});
    EXPECT_TRUE(install(archive(), packages::HlvLimits{.max_entries = 4, .max_total_bytes = 1000}).has_value());
}

TEST_F(HlvInstall, DirectoryEntriesAreSkippedAndLinksBecomeRegularFiles) {
    python_zip(archive(), {{"manifest.json", kManifest},
                           {"bos/", "", "dir"},
                           {"lib/", "", "dir"},
                           {"lib/a.js", "a"},
                           {"lnk", "/etc", "link"}});
    ASSERT_EQ(install_outcome(install(archive())), "paket");
    EXPECT_EQ(files_under(root() / "paket"), (std::set<std::string>{"lib/", "lib/a.js", "lnk", "manifest.json"}));
    EXPECT_FALSE(fs::is_symlink(root() / "paket" / "lnk"));
    EXPECT_EQ(read_file(root() / "paket" / "lnk"), "/etc");

    // Nothing can be written through a link entry: it is a file, so an entry below it cannot be placed.
    TempDir outside;
    python_zip(archive("through.hlv"),
               {{"manifest.json", kManifest}, {"out", outside.path().string(), "link"}, {"out/kacak.js", "x"}});
    auto through = install(archive("through.hlv"));
    ASSERT_FALSE(through.has_value());
    EXPECT_TRUE(through.error().starts_with("IO hatası: ")) << through.error();
    EXPECT_TRUE(files_under(outside.path()).empty());
    EXPECT_EQ(read_file(root() / "paket" / "lnk"), "/etc");
    EXPECT_TRUE(files_under(temp()).empty());
}

TEST_F(HlvInstall, ReplacesTheInstalledPackageWholesale) {
    // Made by Info-ZIP's zip from folders on disk.
    TempDir first, second;
    put_file(first.path() / "manifest.json", kManifest);
    put_file(first.path() / "index.js", "v1");
    put_file(first.path() / "eski.js", "kalmamalı");
    put_file(first.path() / "lib" / "a.js", "a1");
    testing::info_zip(archive("v1.hlv"), first.path());
    put_file(second.path() / "manifest.json", kManifest);
    put_file(second.path() / "index.js", "v2");
    put_file(second.path() / "lib" / "b.js", "b2");
    fs::create_directories(second.path() / "bos");
    testing::info_zip(archive("v2.hlv"), second.path());

    ASSERT_TRUE(install(archive("v1.hlv")).has_value());
    put_file(root() / "paket" / "kullanici.txt", "elle eklenen");
    ASSERT_EQ(install_outcome(install(archive("v2.hlv"))), "paket");
    EXPECT_EQ(files_under(root()), (std::set<std::string>{"paket/", "paket/index.js", "paket/lib/", "paket/lib/b.js",
                                                          "paket/manifest.json"}));
    EXPECT_EQ(read_file(root() / "paket" / "index.js"), "v2");
    EXPECT_TRUE(files_under(temp()).empty());
}

}  // namespace
}  // namespace helvo
