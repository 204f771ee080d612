// Release signatures, the version rule and the updater against a loopback update server of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app_context.h"
#include "services/updater/minisign.h"
#include "services/updater/updater.h"
#include "update_server.h"
#include "update_signer.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;
namespace upd = services::updater;
namespace updater = services::updater;
using nlohmann::json;
using testing::TempDir;

TEST(ReleaseSignature, MadeByMinisignAndByNodeAndEachWayOfBreakingIt) {
    TempDir dir;
    const fs::path package = dir.path() / "helvo.pkg";
    testing::write_file(package, std::string(100'000, 'p') + "son");
    const auto a = testing::minisign_key(dir.path(), "a");
    const auto b = testing::minisign_key(dir.path(), "b");
    const std::string by_a = testing::minisign_sign(a, package);
    const std::string by_a_legacy = testing::minisign_sign(a, package, true);
    const std::string by_b = testing::minisign_sign(b, package);
    const auto node_prehashed = testing::node_minisign(package, "ED");
    const auto node_legacy = testing::node_minisign(package, "Ed");
    // Node's own key claiming the trusted key's id.
    const auto a_key = updater::read_public_key(a.public_key);
    ASSERT_TRUE(a_key) << a_key.error();
    std::string a_id_hex;
    for (auto byte : a_key->key_id) a_id_hex += fmt::format("{:02x}", byte);
    const auto forged = testing::node_minisign(package, "ED", a_id_hex);

    struct Case {
        std::string what;
        std::string public_key;
        std::string signature;
        std::string error;  // empty: verifies
    };
    const std::vector<Case> cases = {
        {"minisign, prehashed", a.public_key, by_a, ""},
        {"minisign, legacy", a.public_key, by_a_legacy, ""},
        {"Node, prehashed", node_prehashed.public_key, node_prehashed.signature, ""},
        {"Node, legacy", node_legacy.public_key, node_legacy.signature, ""},
        {"another key's signature", a.public_key, by_b, "key id"},
        {"another key claiming the trusted key id", a.public_key, forged.signature,
         "the package's signature does not hold"},
        {"trusted comment changed after signing", a.public_key,
         testing::with_signature_line(by_a, 2, "trusted comment: timestamp:1765000000\tfile:other.pkg"),
         "the global signature over the trusted comment does not hold"},
        {"untrusted comment changed: not signed, still fine", a.public_key,
         testing::with_signature_line(by_a, 0, "untrusted comment: anything"), ""},
    };
    for (const auto& c : cases) {
        auto key = updater::read_public_key(c.public_key);
        ASSERT_TRUE(key) << c.what << ": " << key.error();
        auto signature = updater::read_signature(c.signature);
        ASSERT_TRUE(signature) << c.what << ": " << signature.error();
        auto verified = updater::verify_file(*key, *signature, package);
        if (c.error.empty()) {
            EXPECT_TRUE(verified) << c.what << ": " << verified.error();
            const std::string bytes = testing::read_file(package);
            EXPECT_TRUE(updater::verify_bytes(*key, *signature, bytes)) << c.what;
        } else {
            ASSERT_FALSE(verified) << c.what;
            EXPECT_NE(verified.error().find(c.error), std::string::npos) << c.what << ": " << verified.error();
        }
    }

    // The package changed after signing, in either format.
    testing::write_file(package, std::string(100'000, 'p') + "SON");
    for (const std::string& signature : {by_a, by_a_legacy}) {
        auto verified = updater::verify_file(*a_key, *updater::read_signature(signature), package);
        ASSERT_FALSE(verified);
        EXPECT_EQ(verified.error(), "the package's signature does not hold");
    }

    // Files that are no key or no signature.
    for (const std::string& text : {std::string("bm90IGJhc2U2NA"), base64_encode("untrusted comment: x\nQUJD\n"),
                                    base64_encode("no comment\n" + std::string(56, 'A') + "\n")}) {
        EXPECT_FALSE(updater::read_public_key(text)) << text;
        EXPECT_FALSE(updater::read_signature(text)) << text;
    }
    // The program's own key is a readable minisign key.
    EXPECT_TRUE(updater::read_public_key(update_public_key));
}

TEST(SemanticVersion, PrecedenceAndStrictForms) {
    // Each ranks below the next.
    const std::vector<std::string> ascending = {
        "0.8.3-rc.1",       "0.8.3",      "0.8.4",        "0.9.0-beta.1",  "1.0.0-alpha", "1.0.0-alpha.1",
        "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",
        "1.0.10",           "10.0.0"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const auto low = parse_semantic_version(ascending[i]);
        const auto high = parse_semantic_version(ascending[i + 1]);
        ASSERT_TRUE(low && high) << ascending[i] << " " << ascending[i + 1];
        EXPECT_EQ(compare_semantic_versions(*low, *high), -1) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_EQ(compare_semantic_versions(*high, *low), 1) << ascending[i + 1] << " > " << ascending[i];
    }
    EXPECT_EQ(compare_semantic_versions(*parse_semantic_version("1.0.0+build.7"), *parse_semantic_version("1.0.0")), 0);
    for (const std::string bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a/b", "v1.0.0", "1.0.0-a..b", "1.0.0+",
                                  "1.0.0+a/../b", " 1.0.0", "1.0.0.0"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

TEST(UpdaterAddresses, HttpsOrPlainHttpToThisComputerOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://updates.example/latest", true},
        {"HTTPS://updates.example/", true},
        {"http://127.0.0.1:8080/latest", true},
        {"http://localhost/latest", true},
        {"http://[::1]:9/x", true},
        {"http://updates.example/latest", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost@evil.example/", false},
        {"http://evil.example/?h=127.0.0.1", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///tmp/x", false},
        {"https://", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(upd::allowed_url(url), allowed) << url;
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = testing::minisign_key(keys_.path(), "release");
        package_ = std::string(2500, 'a') + "paket sonu";
        testing::write_file(keys_.path() / "helvo.pkg", package_);
        signature_ = testing::minisign_sign(key_, keys_.path() / "helvo.pkg");
    }

    // The test server's endpoint and key, version 0.8.3, staging in the test's folder.
    upd::UpdaterConfig config() const {
        upd::UpdaterConfig config;
        config.endpoint = server_.endpoint();
        config.public_key = key_.public_key;
        config.current_version = "0.8.3";
        config.staging_dir = staging_.path() / "updates";
        return config;
    }

    upd::Updater updater(std::function<void()> before_install = {}) {
        upd::UpdaterConfig config = this->config();
        config.before_install = std::move(before_install);
        auto built = upd::build_updater(std::move(config));
        EXPECT_TRUE(built) << built.error().debug();
        return std::move(*built);
    }

    std::vector<std::string> staged_files() {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(staging_.path() / "updates", ec)) {
            out.push_back(entry.path().filename().string());
        }
        return out;
    }

    TempDir keys_;
    TempDir staging_;
    testing::UpdateServer server_;
    testing::MinisignKey key_;
    std::string package_;
    std::string signature_;
};

TEST_F(UpdaterTest, CheckReadsTheManifestForThisPlatform) {
    struct Case {
        std::string what;
        std::function<void()> serve;
        std::string expected;  // "none", a version, or the start of the error's debug form
    };
    const std::vector<Case> cases = {
        {"204 is no release", [&] { server_.answer(204); }, "none"},
        {"a newer release", [&] { server_.offer("0.9.0", signature_); }, "0.9.0"},
        {"the running version is no offer", [&] { server_.offer("0.8.3", signature_); }, "none"},
        {"an older one neither", [&] { server_.offer("0.8.3-rc.2", signature_); }, "none"},
        {"another status", [&] { server_.answer(500, "{}"); },
         "Status(\"the update server answered with status 500\")"},
        {"not JSON", [&] { server_.answer(200, "<html>"); }, "Manifest(\"the release manifest could not be read\""},
        {"a version that is not semantic", [&] { server_.offer("sürüm 2", signature_); },
         "Manifest(\"the release manifest could not be read\", causes: [\"version `sürüm 2` is not a semantic"},
        {"no package for this platform", [&] { server_.offer("0.9.0", signature_, "windows-x86_64"); },
         "Manifest(\"the release manifest could not be read\", causes: [\"the release has no package for "
         "linux-x86_64\"])"},
    };
    const auto checker = updater();
    for (const auto& c : cases) {
        c.serve();
        auto checked = checker.check();
        if (c.expected == "none") {
            ASSERT_TRUE(checked) << c.what << ": " << checked.error().debug();
            EXPECT_FALSE(*checked) << c.what;
        } else if (c.expected.find('(') == std::string::npos) {
            ASSERT_TRUE(checked && *checked) << c.what;
            EXPECT_EQ((*checked)->version, c.expected);
            EXPECT_EQ((*checked)->notes, "Yenilikler");
        } else {
            ASSERT_FALSE(checked) << c.what;
            EXPECT_TRUE(checked.error().debug().starts_with(c.expected)) << c.what << ": " << checked.error().debug();
        }
    }
    // The placeholders are filled in on every request.
    const auto first = server_.checks().front();
    EXPECT_EQ(first.target, "linux-x86_64");
    EXPECT_EQ(first.current, "0.8.3");
    EXPECT_EQ(first.accept, "application/json");

    test::SilentSocket silent;
    upd::UpdaterConfig config;
    config.endpoint = "http://127.0.0.1:1/latest";
    config.public_key = key_.public_key;
    config.current_version = "0.8.3";
    auto unreachable = upd::build_updater(config)->check();
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().display, "the update server could not be reached");
    EXPECT_EQ(unreachable.error().causes.size(), 1u);
}

TEST_F(UpdaterTest, BuildingRefusesPlainHttpElsewhereAndUnusableKeys) {
    upd::UpdaterConfig config;
    config.endpoint = "http://updates.example/latest";
    config.public_key = key_.public_key;
    config.current_version = "0.8.3";
    EXPECT_EQ(upd::build_updater(config).error().display, "the update endpoint must be an https address");
    config.endpoint = server_.endpoint();
    config.public_key = "kısa";
    EXPECT_EQ(upd::build_updater(config).error().display, "the update public key is not usable");
    EXPECT_FALSE(upd::add_header(config, "X-Helvo-First-Check", "1\r\nX: y"));
}

TEST_F(UpdaterTest, AVerifiedPackageIsStagedOwnerOnlyAfterTheCleanUp) {
    for (const bool chunked : {false, true}) {
        server_.offer("0.9.0", signature_);
        server_.serve(package_, chunked);
        auto release = updater().check();
        ASSERT_TRUE(release && *release);
        std::uint64_t downloaded = 0;
        std::vector<std::optional<std::uint64_t>> totals;
        int downloads_done = 0;
        bool cleaned_up = false;
        auto staged = updater([&] {
                          cleaned_up = true;
                          EXPECT_EQ(downloads_done, 1);
                      })
                          .download_and_install(
                              **release,
                              [&](std::size_t length, std::optional<std::uint64_t> total) {
                                  downloaded += length;
                                  totals.push_back(total);
                              },
                              [&] { ++downloads_done; });
        ASSERT_TRUE(staged) << staged.error().debug();
        EXPECT_TRUE(cleaned_up);
        EXPECT_EQ(*staged, staging_.path() / "updates" / "helvo-0.9.0.pkg");
        EXPECT_EQ(testing::read_file(*staged), package_);
        EXPECT_EQ(downloaded, package_.size());
        ASSERT_FALSE(totals.empty());
        for (const auto& total : totals) {
            EXPECT_EQ(total, chunked ? std::nullopt : std::optional<std::uint64_t>(package_.size())) << chunked;
        }
        struct stat st {};
        ASSERT_EQ(::stat(staged->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((staging_.path() / "updates").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(staged_files(), std::vector<std::string>{"helvo-0.9.0.pkg"});
        fs::remove(*staged);
    }
}

TEST_F(UpdaterTest, APackageThatFailsIsDeletedAndNeverStaged) {
    const auto other = testing::minisign_key(keys_.path(), "other");
    struct Case {
        std::string what;
        std::string package;
        std::string signature;
        std::size_t cut_at = std::string::npos;
        std::string display;
    };
    const std::vector<Case> cases = {
        {"tampered package", package_ + "!", signature_, std::string::npos,
         "the update package's signature is not valid"},
        {"signed by another key", package_, testing::minisign_sign(other, keys_.path() / "helvo.pkg"),
         std::string::npos, "the update package's signature is not valid"},
        {"global signature broken", package_, testing::with_signature_line(signature_, 2, "trusted comment: başka"),
         std::string::npos, "the update package's signature is not valid"},
        {"download cut short", package_, signature_, 1000, "the update package could not be downloaded"},
        {"signature not readable", package_, "bozuk", std::string::npos, "the update package's signature is not valid"},
    };
    for (const auto& c : cases) {
        server_.offer("0.9.0", c.signature);
        server_.serve(c.package, false, c.cut_at);
        auto release = updater().check();
        ASSERT_TRUE(release && *release) << c.what;
        bool cleaned_up = false;
        auto staged = updater([&] { cleaned_up = true; }).download_and_install(**release, {}, {});
        ASSERT_FALSE(staged) << c.what;
        EXPECT_EQ(staged.error().display, c.display) << c.what << ": " << staged.error().debug();
        EXPECT_FALSE(cleaned_up) << c.what;
        EXPECT_TRUE(staged_files().empty()) << c.what;
    }
}

// The signature's trusted comment binds the package to its release: an older signed package offered under a newer
// version is refused at the check and again before any download, and nothing is staged.
TEST_F(UpdaterTest, AnOlderSignedReleaseOfferedAsANewerOneIsRefused) {
    struct Case {
        std::string comment;
        std::string offered;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {testing::release_comment("0.8.1"), "9.9.9", false},
        {"timestamp:1765000000\tfile:helvo-0.9.0.pkg\thashed", "0.9.0", true},
        {"timestamp:1765000000\tfile:helvo-0.9.0.pkg", "0.9.0+build.1", false},
        {"timestamp:1765000000\tversion:0.8.4", "0.9.0", false},
        {"version:0.9.0 file:helvo-0.9.0.pkg", "0.9.0", true},
        {"timestamp:1765000000\tfile:helvo-0.9.0.pkg.old", "0.9.0", false},
        {"timestamp:1765000000", "0.9.0", true},  // names nothing, binds nothing
    };
    for (const auto& c : cases) {
        const std::string signature = testing::minisign_sign(key_, keys_.path() / "helvo.pkg", false, c.comment);
        server_.offer(c.offered, signature);
        server_.serve(package_);
        auto checked = updater().check();
        // The same release handed straight to the download, as a caller holding an older offer could.
        const upd::Release release{.version = c.offered, .url = server_.package_url(), .signature = signature};
        auto staged = updater().download_and_install(release, {}, {});
        if (c.accepted) {
            ASSERT_TRUE(checked && *checked) << c.comment << ": " << (checked ? "" : checked.error().debug());
            ASSERT_TRUE(staged) << c.comment << ": " << staged.error().debug();
            fs::remove(*staged);
            continue;
        }
        ASSERT_FALSE(checked) << c.comment;
        EXPECT_EQ(checked.error().kind, upd::ErrorKind::signature) << c.comment;
        EXPECT_EQ(checked.error().display, "the offered release is not the one its signature names") << c.comment;
        ASSERT_FALSE(staged) << c.comment;
        EXPECT_EQ(staged.error().display, "the offered release is not the one its signature names") << c.comment;
        EXPECT_TRUE(staged_files().empty()) << c.comment;
    }
    // The refusal says what the signature is for.
    server_.offer("9.9.9",
                  testing::minisign_sign(key_, keys_.path() / "helvo.pkg", false, testing::release_comment("0.8.1")));
    EXPECT_EQ(updater().check().error().debug(),
              "Signature(\"the offered release is not the one its signature names\", causes: [\"the signature is "
              "for \\\"helvo-0.8.1.pkg\\\", not for helvo-9.9.9.pkg\"])");
}

// A manifest or a package past its limit fails as it arrives, with the client's Turkish text as the cause; a
// package is never staged.
TEST_F(UpdaterTest, AManifestOrPackagePastItsLimitFails) {
    upd::UpdaterConfig config = this->config();
    config.max_manifest_bytes = 2000;
    config.max_package_bytes = package_.size() - 1;
    auto limited = upd::build_updater(config);
    ASSERT_TRUE(limited);

    server_.answer(200, R"({"version":"0.9.0","notes":")" + std::string(3000, 'n') + R"("})");
    auto checked = limited->check();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().debug(),
              "Manifest(\"the release manifest could not be read\", causes: [\"Sunucunun yanıtı çok büyük (en çok "
              "2000 bayt kabul edilir)\"])");

    server_.offer("0.9.0", signature_);
    auto release = limited->check();
    ASSERT_TRUE(release && *release);
    for (const bool chunked : {false, true}) {
        server_.serve(package_, chunked);
        auto staged = limited->download_and_install(**release, {}, {});
        ASSERT_FALSE(staged) << chunked;
        EXPECT_EQ(staged.error().display, "the update package could not be downloaded") << chunked;
        ASSERT_EQ(staged.error().causes.size(), 1u);
        EXPECT_TRUE(staged.error().causes[0].starts_with("Sunucunun yanıtı çok büyük")) << staged.error().debug();
        EXPECT_TRUE(staged_files().empty()) << chunked;
    }
}

// A download that receives nothing for the stall limit (the server announced the whole package, sent part of it
// and keeps the connection open) fails then with a Turkish text, long before the whole-download limit, and
// leaves no temporary; one whose pieces come slowly but keep coming is not cut off, however long it takes.
TEST_F(UpdaterTest, ADownloadThatStopsMovingFailsAfterItsStallLimitAndLeavesNothing) {
    upd::UpdaterConfig config = this->config();
    config.download_stall_timeout = std::chrono::milliseconds(400);
    config.download_timeout = std::chrono::seconds(60);  // reached only if the stall went unnoticed
    bool installing = false;
    config.before_install = [&] { installing = true; };
    auto updater = upd::build_updater(config);
    ASSERT_TRUE(updater);
    server_.offer("0.9.0", signature_);
    auto release = updater->check();
    ASSERT_TRUE(release && *release);

    const std::size_t half = package_.size() / 2;
    server_.serve(package_, false, std::string::npos, half);
    std::uint64_t downloaded = 0;
    bool downloaded_whole = false;
    auto stalled = updater->download_and_install(
        **release, [&](std::size_t length, std::optional<std::uint64_t>) { downloaded += length; },
        [&] { downloaded_whole = true; });
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().kind, upd::ErrorKind::download);
    EXPECT_EQ(stalled.error().display,
              "Güncelleme indirilemedi: sunucudan 400 ms boyunca veri gelmedi. Bağlantıyı denetleyip yeniden deneyin.");
    EXPECT_EQ(stalled.error().causes,
              (std::vector<std::string>{"Sunucudan 400 ms boyunca veri gelmedi",
                                        fmt::format("{} of {} bytes received", half, package_.size())}));
    EXPECT_EQ(downloaded, half);
    EXPECT_FALSE(downloaded_whole);
    EXPECT_FALSE(installing);
    EXPECT_TRUE(staged_files().empty());

    // Three pieces 250 ms apart: longer in all than the stall limit, never silent for as long.
    const std::string slow = std::string(2990, 'y') + "paket sonu";
    server_.pace(std::chrono::milliseconds(250));
    testing::write_file(keys_.path() / "yavas.pkg", slow);
    server_.offer("0.9.0", testing::minisign_sign(key_, keys_.path() / "yavas.pkg"));
    server_.serve(slow, true);
    release = updater->check();
    ASSERT_TRUE(release && *release);
    auto staged = updater->download_and_install(**release, {}, {});
    ASSERT_TRUE(staged) << staged.error().debug();
    EXPECT_EQ(testing::read_file(*staged), slow);
    EXPECT_TRUE(installing);
}

// Downloads that a killed process left behind are removed at the next start when their writer is gone or they
// are old; a running writer's download stays.
TEST(UpdateDownloads, StaleOnesAreSweptAndLiveOnesKept) {
    TempDir dir;
    const fs::path updates = dir.path() / "updates";
    fs::create_directories(updates);
    const auto plant = [&](const std::string& name, std::chrono::hours age = std::chrono::hours(0)) {
        testing::write_file(updates / name, "yarım paket");
        fs::last_write_time(updates / name, fs::file_time_type::clock::now() - age);
    };
    const std::string running = std::to_string(::getpid());
    plant(".download-999999999-AbC123");                               // writer gone
    plant(".download-" + running + "-XyZ789");                         // writer running: in progress
    plant(".download-" + running + "-Old000", std::chrono::hours(2));  // id reused long after
    plant(".download-Legacy");                                         // older name without an id, recent
    plant(".download-LegacyOld", std::chrono::hours(2));
    plant("helvo-0.9.0.pkg", std::chrono::hours(5));  // a staged release is no temporary
    fs::create_directory(updates / ".download-999999999-folder");

    EXPECT_EQ(upd::remove_stale_downloads(updates), 3u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(updates)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".download-" + running + "-XyZ789", ".download-999999999-folder",
                                              ".download-Legacy", "helvo-0.9.0.pkg"}));
    EXPECT_EQ(upd::remove_stale_downloads(dir.path() / "yok"), 0u);
}

}  // namespace
}  // namespace helvo
