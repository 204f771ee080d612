// Master keys in their three places, the legacy device key, the key check, and opening blobs with any key.
#include <gtest/gtest.h>

#include "key_env.h"

namespace helvo::services::keys::testing {
namespace {

using MasterKeys = KeyEnv;

TEST_F(MasterKeys, FirstStartCreatesTheDeviceKeyEverywhere) {
    ::testing::internal::CaptureStderr();
    auto key = load_master_key(std::nullopt);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(key.has_value()) << key.error().display();
    ASSERT_EQ(key->size(), 32u);

    const KeyFilePaths paths = key_file_paths(std::nullopt);
    EXPECT_EQ(paths.primary.filename(), ".master-default.primary");
    EXPECT_EQ(paths.backup.filename(), ".master-default.backup");
    EXPECT_TRUE(same(read_all(paths.primary), key->view()));
    EXPECT_TRUE(same(read_all(paths.backup), key->view()));
    EXPECT_TRUE(same(stored_key(std::nullopt), key->view()));
    EXPECT_EQ(canary_path(std::nullopt).filename(), ".canary-default.enc");
    EXPECT_EQ(verify_canary(std::nullopt).value_or(false), true);

    // Owner-only files in an owner-only folder.
    EXPECT_EQ(mode_of(credentials_dir()), 0700u);
    EXPECT_EQ(mode_of(paths.primary), 0600u);
    EXPECT_EQ(mode_of(paths.backup), 0600u);
    EXPECT_EQ(mode_of(canary_path(std::nullopt)), 0600u);

    EXPECT_NE(logged.find(device_key_generated_log), std::string::npos);
    EXPECT_EQ(logged.find(base64_encode(key->view())), std::string::npos);  // the key never reaches a log

    // A second load reads the files and leaves the store alone.
    const int reads = store_->calls(Op::Read);
    EXPECT_TRUE(same(load_master_key(std::nullopt)->view(), key->view()));
    EXPECT_EQ(store_->calls(Op::Read), reads);
}

TEST_F(MasterKeys, MissingCopiesAreRepairedFromTheOthers) {
    const std::string user = "u1";
    const KeyFilePaths paths = key_file_paths(user);
    const Bytes key = random_key();

    // Only the backup: the primary is re-created; the store is not written.
    write_all(paths.backup, key);
    EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_TRUE(same(read_all(paths.primary), key));
    EXPECT_EQ(store_->calls(Op::Write), 0);

    // Only the primary: the backup is re-created.
    fs::remove(paths.backup);
    EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_TRUE(same(read_all(paths.backup), key));

    // A 31-byte primary is not a key: the backup's key is used, and the damaged primary is left for a person to see.
    write_all(paths.primary, Bytes(31, 0x11));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_EQ(read_all(paths.primary).size(), 31u);

    // Both files gone, the store holds the key: both files come back, and later loads do not ask the store.
    fs::remove(paths.primary);
    fs::remove(paths.backup);
    put_stored_key(user, key);
    EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_TRUE(same(read_all(paths.primary), key));
    EXPECT_TRUE(same(read_all(paths.backup), key));
    const int reads = store_->calls(Op::Read);
    EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_EQ(store_->calls(Op::Read), reads);

    // The store entry is never re-created from the files.
    store_ = std::make_shared<platform::MemoryCredentialStore>();
    init_keyring(std::make_shared<OsKeyring>(store_));
    EXPECT_TRUE(same(load_master_key(user)->view(), key));
    EXPECT_EQ(store_->size(), 0u);
    EXPECT_EQ(probe_key_state(user), KeyState::Present);
}

TEST_F(MasterKeys, DamagedStoreEntryIsReportedAndLeftAlone) {
    const struct {
        std::string user;
        std::string stored;
        std::string detail_prefix;
        std::string detail_suffix;
    } cases[] = {
        {"u1", "abc", "keychain entry base64 decode fail: ", ", user=Some(\"u1\")"},
        {"u1", "Zh==", "keychain entry base64 decode fail: ", ", user=Some(\"u1\")"},  // not canonical
        {"q b", base64_encode(Bytes(16, 1)), "keychain entry yanlış uzunlukta (32 byte değil), user=Some(\"q b\")", ""},
    };
    for (const auto& c : cases) {
        store_->put(master_key_service, keyring_account(c.user), c.stored);
        auto r = load_master_key(c.user);
        ASSERT_FALSE(r.has_value()) << c.stored;
        EXPECT_EQ(r.error().kind, CryptoErrorKind::KeyringCorrupt);
        EXPECT_TRUE(r.error().detail.starts_with(c.detail_prefix)) << r.error().detail;
        EXPECT_TRUE(r.error().detail.ends_with(c.detail_suffix)) << r.error().detail;
        EXPECT_EQ(store_->peek(master_key_service, keyring_account(c.user)), c.stored);
        EXPECT_EQ(probe_key_state(c.user), KeyState::Corrupt);
        EXPECT_FALSE(fs::exists(key_file_paths(c.user).primary));
    }
    // The device key is not generated over a damaged entry either.
    store_->put(master_key_service, "default", "%%%");
    EXPECT_EQ(load_master_key(std::nullopt).error().kind, CryptoErrorKind::KeyringCorrupt);
    EXPECT_FALSE(fs::exists(key_file_paths(std::nullopt).primary));
}

TEST_F(MasterKeys, UnreachableStoreGeneratesNothing) {
    store_->set_hook([](Op, std::string_view, std::string_view) -> std::optional<std::string> {
        return "Couldn't access platform secure storage: no bus";
    });
    auto r = load_master_key(std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(),
              "Keychain erişilemiyor: keyring backend hatası: Couldn't access platform secure storage: no bus "
              "(user=None). KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin "
              "(gnome-keyring/Keychain/Credential Manager).");
    EXPECT_FALSE(fs::exists(credentials_dir()));
    EXPECT_EQ(probe_key_state(std::nullopt), KeyState::KeyringUnavailable);
    // Start-up creates the folder before its key check; that creates no key.
    EXPECT_EQ(ensure_credentials_dir(), credentials_dir());
    EXPECT_EQ(mode_of(credentials_dir()), 0700u);
    EXPECT_TRUE(fs::is_empty(credentials_dir()));
    EXPECT_EQ(probe_key_state("u1"), KeyState::KeyringUnavailable);

    // With a key file present the store is not needed at all.
    write_all(key_file_paths("u1").primary, random_key());
    EXPECT_TRUE(load_master_key("u1").has_value());
    EXPECT_EQ(probe_key_state("u1"), KeyState::Present);
}

TEST_F(MasterKeys, UserKeysAreNeverCreatedImplicitly) {
    auto r = load_master_key("yeni");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(),
              "Bu kullanıcı için anahtar bulunamadı ve otomatik üretilmedi — yedekten geri yükleme veya açık provision "
              "gerekli.");
    EXPECT_EQ(probe_key_state("yeni"), KeyState::AllSourcesMissing);
    EXPECT_EQ(store_->size(), 0u);
    EXPECT_FALSE(fs::exists(credentials_dir()));
}

TEST_F(MasterKeys, StoreWriteFailureWritesNoFile) {
    store_->set_hook([](Op op, std::string_view, std::string_view) -> std::optional<std::string> {
        if (op == Op::Write) return "Platform secure storage failure: denied";
        return std::nullopt;
    });
    const KeyFilePaths paths = key_file_paths("u1");
    auto r = store_master_key(*keyring_handle(), keyring_account("u1"), paths.primary, paths.backup, random_key());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), "IO error: keyring backend hatası: Platform secure storage failure: denied");
    EXPECT_FALSE(fs::exists(paths.primary));
    EXPECT_FALSE(fs::exists(canary_path("u1")));
}

TEST_F(MasterKeys, IdsThatAreNotFileNamesAreRefusedBeforeAnyAccess) {
    const std::vector<std::string> refused = {"",
                                              ".",
                                              "..",
                                              "a/b",
                                              "a\\b",
                                              "a\nb",
                                              std::string("a\0b", 3),
                                              "a\xC2\x85"
                                              "b"};
    for (const std::string& id : refused) {
        auto r = load_master_key(id);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().display(), "Invalid data: Geçersiz kimlik: " + id);
        EXPECT_FALSE(verify_canary(id).has_value());
    }
    // Longer than a file name may be: refused by the same check, the message repeating only the id's start.
    for (const std::size_t length : {256u, 300u, 100000u}) {
        const std::string id(length, 'u');
        auto r = load_master_key(id);
        ASSERT_FALSE(r.has_value()) << length;
        EXPECT_EQ(r.error().display(), "Invalid data: Geçersiz kimlik: " + std::string(64, 'u') + "…") << length;
        EXPECT_EQ(probe_key_state(id), KeyState::Corrupt) << length;
    }
    EXPECT_EQ(store_->calls(Op::Read), 0);
    EXPECT_FALSE(fs::exists(credentials_dir()));
    EXPECT_TRUE(load_master_key("ayşe.yılmaz@hastane").error().kind == CryptoErrorKind::KeyNotProvisioned);
}

TEST_F(MasterKeys, LegacyDeviceKeyIsMovedOnce) {
    const Bytes legacy = random_key();
    write_all(legacy_key_path(), legacy);
    auto key = load_master_key(std::nullopt);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(same(key->view(), legacy));
    EXPECT_FALSE(fs::exists(legacy_key_path()));
    EXPECT_TRUE(same(read_all(key_file_paths(std::nullopt).primary), legacy));
    EXPECT_TRUE(same(read_all(key_file_paths(std::nullopt).backup), legacy));
    EXPECT_TRUE(same(stored_key(std::nullopt), legacy));
    EXPECT_EQ(verify_canary(std::nullopt).value_or(false), true);
}

TEST_F(MasterKeys, LegacyFileOfTheWrongLengthIsReplacedByANewKey) {
    write_all(legacy_key_path(), Bytes(10, 3));
    auto key = load_master_key(std::nullopt);
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(fs::exists(legacy_key_path()));
    EXPECT_TRUE(same(stored_key(std::nullopt), key->view()));
}

TEST_F(MasterKeys, UnreadableLegacyFileIsKeptAndNoKeyIsMade) {
    fs::create_directories(legacy_key_path());  // exists, but cannot be read as a file
    auto r = load_master_key(std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CryptoErrorKind::Io);
    EXPECT_TRUE(fs::exists(legacy_key_path()));
    EXPECT_EQ(store_->size(), 0u);
}

TEST_F(MasterKeys, KeyCheck) {
    // No key-check file: false, and nothing is created.
    EXPECT_EQ(verify_canary("u1").value_or(true), false);

    const Bytes key = random_key();
    put_stored_key("u1", key);
    ASSERT_TRUE(write_canary(canary_path("u1"), key).has_value());
    EXPECT_EQ(verify_canary("u1").value_or(false), true);

    const struct {
        const char* what;
        Bytes contents;
    } mismatches[] = {
        {"sealed under another key", encrypt_engine_blob(random_key(), bytes_of(canary_plaintext)).value()},
        {"another plaintext", encrypt_engine_blob(key, bytes_of("helvo-anahtar-ok-2")).value()},
        {"shorter than a blob", Bytes(20, 1)},
        {"a JSON file", Bytes{'{', '}'}},
    };
    for (const auto& m : mismatches) {
        write_all(canary_path("u1"), m.contents);
        auto r = verify_canary("u1");
        ASSERT_FALSE(r.has_value()) << m.what;
        EXPECT_EQ(r.error().kind, CryptoErrorKind::CanaryMismatch) << m.what;
        EXPECT_EQ(read_all(canary_path("u1")), m.contents) << m.what;  // nothing is changed
    }
    EXPECT_EQ(write_canary(canary_path("u1"), Bytes(31, 0)).error().display(),
              "Invalid data: canary write: key 32 byte değil");
}

// A key check never makes a key: a key-check file without any key is a mismatch, and it stays one.
TEST_F(MasterKeys, KeyCheckWithoutAnyKeyIsAMismatchAndCreatesNothing) {
    const Bytes old_key = random_key();
    for (UserId user : {UserId{}, UserId{"u1"}}) {
        ASSERT_TRUE(write_canary(canary_path(user), old_key).has_value());
        const Bytes canary = read_all(canary_path(user));
        for (int start = 0; start < 2; ++start) {
            auto r = verify_canary(user);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().kind, CryptoErrorKind::CanaryMismatch);
        }
        EXPECT_FALSE(fs::exists(key_file_paths(user).primary));
        EXPECT_EQ(read_all(canary_path(user)), canary);
    }
    EXPECT_EQ(store_->size(), 0u);

    // If a new device key does appear (a command after the key files and the entry were lost), the old key-check
    // file is kept, so the next start still reports the mismatch.
    const Bytes canary = read_all(canary_path(std::nullopt));
    ASSERT_TRUE(load_master_key(std::nullopt).has_value());
    EXPECT_EQ(read_all(canary_path(std::nullopt)), canary);
    EXPECT_EQ(verify_canary(std::nullopt).error().kind, CryptoErrorKind::CanaryMismatch);
}

TEST_F(MasterKeys, DecryptWithAnyKey) {
    const Bytes user_key = random_key();
    write_all(key_file_paths("u1").backup, user_key);  // only the backup: still found
    const auto under_user = encrypt_blob(user_key, "kullanıcı tokenı").value();

    auto found = decrypt_with_any_key(under_user, std::vector<std::string>{"u0", "u1"});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first, "kullanıcı tokenı");
    EXPECT_TRUE(found->second);
    EXPECT_FALSE(fs::exists(key_file_paths("u1").primary));  // nothing is repaired on this path

    auto none = decrypt_with_any_key(under_user, {});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, CryptoErrorKind::Cipher);

    auto sealed = encrypt_with_device_key("cihaz tokenı");
    ASSERT_TRUE(sealed.has_value());
    auto device = decrypt_with_any_key(*sealed, std::vector<std::string>{"u1"});
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->first, "cihaz tokenı");
    EXPECT_FALSE(device->second);
}

}  // namespace
}  // namespace helvo::services::keys::testing
