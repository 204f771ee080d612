#include "services/keys/install_id.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "services/diagnostics/log.h"
#include "test_support.h"

namespace helvo::services {
namespace {

namespace fs = std::filesystem;
namespace keys = services::keys;
using helvo::testing::read_file;
using helvo::testing::TempDir;
using helvo::testing::write_file;

keys::InstallSecret counting_secret() {
    keys::InstallSecret secret;
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i);
    return secret;
}

// A random source that hands out 0x5A bytes and counts its calls.
struct FakeRandom {
    int calls = 0;
    keys::RandomFill fill() {
        return [this](std::span<std::uint8_t> out) -> std::expected<void, RandomError> {
            ++calls;
            std::fill(out.begin(), out.end(), std::uint8_t{0x5A});
            return {};
        };
    }
};

// Lines appended to the process log file while `action` runs.
template <class Action>
std::string log_lines_during(Action&& action) {
    const fs::path log = services::diagnostics::log_file_path();
    const std::string before = read_file(log);
    action();
    return read_file(log).substr(before.size());
}

TEST(InstallId, KnownAnswers) {
    // Expected values computed independently with Python's hmac and uuid modules.
    const keys::InstallSecret secret = counting_secret();
    EXPECT_EQ(keys::install_id_for(secret, "updater"), "a6109195-c790-4524-90df-6d590ff1353f");
    EXPECT_EQ(keys::usage_install_id(secret, "u-42"), "e26d4fa7-e353-432a-8846-15352008f601");
    EXPECT_EQ(keys::usage_install_id(secret, "kullanıcı"), "89ecce7e-4250-4d98-acae-0cebfc2a82a5");
    EXPECT_NE(keys::usage_install_id(secret, "a"), keys::usage_install_id(secret, "b"));
}

TEST(InstallSecretFile, MissingFileCreatesSecretAndMarkerAndDropsLegacyIdSilently) {
    TempDir dir;
    write_file(dir.path() / "install-id", "legacy");
    FakeRandom random;
    std::expected<keys::InstallSecret, RandomError> secret;
    const std::string logged =
        log_lines_during([&] { secret = keys::load_or_create_install_secret(dir.path(), random.fill()); });
    ASSERT_TRUE(secret.has_value());
    keys::InstallSecret from_random;
    from_random.fill(0x5A);
    EXPECT_EQ(*secret, from_random);
    EXPECT_EQ(read_file(dir.path() / "install-secret"), std::string(32, '\x5A'));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "install-secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::exists(dir.path() / "updater-first-check"));
    EXPECT_EQ(fs::file_size(dir.path() / "updater-first-check"), 0u);
    EXPECT_FALSE(fs::exists(dir.path() / "install-id"));
    EXPECT_EQ(logged, "");
}

TEST(InstallSecretFile, ValidFileIsUsedAndNothingElseChanges) {
    TempDir dir;
    const keys::InstallSecret stored = counting_secret();
    write_file(dir.path() / "install-secret", std::string(stored.begin(), stored.end()));
    write_file(dir.path() / "install-id", "legacy");
    FakeRandom random;
    auto secret = keys::load_or_create_install_secret(dir.path(), random.fill());
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(*secret, stored);
    EXPECT_EQ(random.calls, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "install-id"));
    EXPECT_FALSE(fs::exists(dir.path() / "updater-first-check"));
}

TEST(InstallSecretFile, WrongLengthIsReplacedWithAWarning) {
    for (const std::size_t length : {0u, 31u, 33u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        write_file(dir.path() / "install-secret", std::string(length, 'x'));
        FakeRandom random;
        std::expected<keys::InstallSecret, RandomError> secret;
        const std::string logged =
            log_lines_during([&] { secret = keys::load_or_create_install_secret(dir.path(), random.fill()); });
        ASSERT_TRUE(secret.has_value());
        EXPECT_EQ(fs::file_size(dir.path() / "install-secret"), 32u);
        EXPECT_TRUE(fs::exists(dir.path() / "updater-first-check"));
        EXPECT_NE(
            logged.find("[WARN] [app:services::install_id] [install-id] kurulum sırrı bozuk, yenisi üretiliyor\n"),
            std::string::npos)
            << logged;
    }
}

TEST(InstallSecretFile, UnwritableFolderKeepsTheNewSecretForThisRun) {
    TempDir dir;
    write_file(dir.path() / "blocker", "a file where the folder should be");
    FakeRandom random;
    std::expected<keys::InstallSecret, RandomError> secret;
    const std::string logged =
        log_lines_during([&] { secret = keys::load_or_create_install_secret(dir.path() / "blocker", random.fill()); });
    ASSERT_TRUE(secret.has_value());
    EXPECT_NE(logged.find("[install-id] kurulum sırrı yazılamadı: Not a directory (os error 20)"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[install-id] ilk kontrol işareti yazılamadı: "), std::string::npos) << logged;
}

TEST(InstallSecretFile, FailingRandomSourceIsAnErrorAndWritesNothing) {
    TempDir dir;
    const keys::RandomFill broken = [](std::span<std::uint8_t>) -> std::expected<void, RandomError> {
        return std::unexpected(RandomError{"Güvenli rastgele sayı kaynağı kullanılamıyor: test"});
    };
    auto secret = keys::load_or_create_install_secret(dir.path(), broken);
    ASSERT_FALSE(secret.has_value());
    EXPECT_EQ(secret.error().message, "Güvenli rastgele sayı kaynağı kullanılamıyor: test");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(InstallSecretProcessWide, LoadsOnceFromTheRoamingFolder) {
    auto first = keys::load_install_secret();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    const fs::path file = keys::install_dir() / "install-secret";
    EXPECT_EQ(read_file(file), std::string(first->begin(), first->end()));
    fs::remove(file);  // later calls do not look at the disk again
    auto second = keys::load_install_secret();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace helvo::services
