// Argon2id, the backup record, and the five key commands end to end over a private machine.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/crypto.h"
#include "key_env.h"
#include "services/keys/backup.h"

namespace helvo::services::keys::testing {
namespace {

using namespace helvo::commands;

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (auto b : bytes) s += fmt::format("{:02x}", b);
    return s;
}

// RFC 9106 section 5.3: Argon2id with password, salt, secret and associated data.
TEST(Argon2id, Rfc9106Vector) {
    const Bytes password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
    auto tag = argon2id({.password = password,
                         .salt = salt,
                         .secret = secret,
                         .associated_data = ad,
                         .mem_kib = 32,
                         .iterations = 3,
                         .parallelism = 4,
                         .out_len = 32});
    ASSERT_TRUE(tag.has_value()) << tag.error().display();
    EXPECT_EQ(hex(tag->view()), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

KdfParams small_params(std::string salt = "AAECAwQFBgcICQoLDA0ODw==") {
    return {.algo = "argon2id",
            .version = 19,
            .salt = std::move(salt),
            .mem_kib = 8,
            .iterations = 1,
            .parallelism = 1,
            .key_len = 32};
}

TEST(DeriveKek, ChecksComeInOrderAndNothingHugeIsAttempted) {
    const struct {
        const char* what;
        KdfParams params;
        std::string display;
    } cases[] = {
        {"algo",
         [] {
             auto p = small_params();
             p.algo = "scrypt";
             p.key_len = 16;
             return p;
         }(),
         "Invalid data: desteklenmeyen KDF algo: scrypt"},
        {"keyLen",
         [] {
             auto p = small_params("%%%");
             p.key_len = 16;
             return p;
         }(),
         "Invalid data: KEK uzunluğu 32 olmalı"},
        {"salt",
         [] {
             auto p = small_params("%%%");
             p.mem_kib = 0;
             return p;
         }(),
         "Invalid data: salt base64 decode fail: invalid length 3 (not a multiple of 4)"},
        {"memory",
         [] {
             auto p = small_params();
             p.mem_kib = 7;
             return p;
         }(),
         "Invalid data: argon2 params: Memory cost is too small"},
        {"memory per lane",
         [] {
             auto p = small_params();
             p.parallelism = 2;
             p.mem_kib = 15;
             return p;
         }(),
         "Invalid data: argon2 params: Memory cost is too small"},
        {"passes",
         [] {
             auto p = small_params();
             p.iterations = 0;
             return p;
         }(),
         "Invalid data: argon2 params: Time cost is too small"},
        {"no lanes",
         [] {
             auto p = small_params();
             p.parallelism = 0;
             return p;
         }(),
         "Invalid data: argon2 params: Too few lanes"},
        {"lanes",
         [] {
             auto p = small_params();
             p.parallelism = 16777216;
             p.mem_kib = 4294967295u;
             return p;
         }(),
         "Invalid data: argon2 params: Too many lanes"},
        {"over 1 GiB",
         [] {
             auto p = small_params();
             p.mem_kib = 4294967295u;
             return p;
         }(),
         "Invalid data: argon2 params: memory cost 4294967295 KiB is above the limit of 1048576 KiB"},
        {"over 64 passes",
         [] {
             auto p = small_params();
             p.iterations = 4294967295u;
             return p;
         }(),
         "Invalid data: argon2 params: time cost 4294967295 is above the limit of 64"},
        {"over 64 lanes",
         [] {
             auto p = small_params();
             p.parallelism = 65;
             p.mem_kib = 1024;
             return p;
         }(),
         "Invalid data: argon2 params: parallelism 65 is above the limit of 64"},
        {"salt too short for Argon2", small_params("AAECAw=="), "Cipher error: argon2 türetme fail: Salt is too short"},
    };
    for (const auto& c : cases) {
        auto r = derive_kek("parola", c.params);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error().display(), c.display) << c.what;
    }

    // The recorded version is not consulted; the limits themselves are allowed.
    auto v19 = derive_kek("parola", small_params());
    auto p16 = small_params();
    p16.version = 16;
    auto v16 = derive_kek("parola", p16);
    ASSERT_TRUE(v19.has_value() && v16.has_value());
    EXPECT_TRUE(same(v19->view(), v16->view()));
    EXPECT_FALSE(same(v19->view(), derive_kek("Parola", small_params())->view()));
    auto edge = small_params();
    edge.parallelism = 64;
    edge.mem_kib = 512;
    edge.iterations = 1;
    EXPECT_TRUE(derive_kek("", edge).has_value());
}

TEST(KdfParamsJson, StrictReadingAndDeclaredOrder) {
    const auto good = nlohmann::json::parse(
        R"({"keyLen":32,"algo":"argon2id","version":19,"salt":"AAAAAAAAAAAAAAAAAAAAAA==","memKiB":65536,
          "iterations":3,"parallelism":1,"extra":true})");
    auto p = kdf_params_from_json(good);
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(kdf_params_to_json(*p).dump(),
              R"({"algo":"argon2id","version":19,"salt":"AAAAAAAAAAAAAAAAAAAAAA==","memKiB":65536,"iterations":3,)"
              R"("parallelism":1,"keyLen":32})");

    const struct {
        const char* change;
        std::string error;
    } bad[] = {
        {R"({"salt":null})", "missing field `salt`"},
        {R"({"memKiB":"65536"})", "invalid type: string \"65536\", expected u32 (field `memKiB`)"},
        {R"({"iterations":4294967296})", "invalid value: integer `4294967296`, expected u32 (field `iterations`)"},
        {R"({"parallelism":-1})", "invalid value: integer `-1`, expected u32 (field `parallelism`)"},
        {R"({"keyLen":32.0})", "invalid type: floating point `32.0`, expected u32 (field `keyLen`)"},
        {R"({"algo":7})", "invalid type: integer `7`, expected a string (field `algo`)"},
    };
    for (const auto& b : bad) {
        auto j = good;
        const auto change = nlohmann::json::parse(b.change);
        for (const auto& [k, v] : change.items()) {
            if (v.is_null()) {
                j.erase(k);
            } else {
                j[k] = v;
            }
        }
        auto r = kdf_params_from_json(j);
        ASSERT_FALSE(r.has_value()) << b.change;
        EXPECT_EQ(r.error(), b.error);
    }
    EXPECT_FALSE(kdf_params_from_json(nlohmann::json::array()).has_value());
}

class KeyCommands : public KeyEnv {
protected:
    // A backup sealed with cheap parameters, built the way the page's records are.
    std::string seal_backup(std::span<const std::uint8_t> key, const std::string& password, const KdfParams& params) {
        auto kek = derive_kek(password, params);
        EXPECT_TRUE(kek.has_value());
        return base64_encode(encrypt_engine_blob(kek->view(), key).value());
    }
    // Forgets every source of a user's key: the machine after a reinstall.
    void lose_key(UserId user) {
        const auto paths = key_file_paths(user);
        fs::remove(paths.primary);
        fs::remove(paths.backup);
        store_->remove(master_key_service, keyring_account(user));
    }
};

TEST_F(KeyCommands, BackupThenRestoreOnAnEmptyMachineGivesTheSameKey) {
    auto provisioned = crypto_provision_master_key("u1");
    ASSERT_TRUE(provisioned.has_value()) << provisioned.error();
    EXPECT_EQ(provisioned->size(), 44u);

    auto backup = crypto_build_key_backup("u1", "Gece nöbeti 2026!");
    ASSERT_TRUE(backup.has_value()) << backup.error();
    ASSERT_EQ(backup->size(), 2u);
    EXPECT_EQ(backup->begin().key(), "blob");
    const std::string blob = (*backup)["blob"];
    EXPECT_EQ(blob.size(), 84u);
    EXPECT_EQ(base64_decode(blob)->size(), 61u);
    const auto& kdf = (*backup)["kdfParams"];
    EXPECT_EQ(kdf.dump().substr(0, 28), R"({"algo":"argon2id","version")");
    EXPECT_EQ(kdf["version"], 19);
    EXPECT_EQ(kdf["memKiB"], 65536);
    EXPECT_EQ(kdf["iterations"], 3);
    EXPECT_EQ(kdf["parallelism"], 1);
    EXPECT_EQ(kdf["keyLen"], 32);
    EXPECT_EQ(kdf["salt"].get<std::string>().size(), 24u);
    EXPECT_EQ(backup->dump().find(*provisioned), std::string::npos);

    // A second backup of the same key draws a new salt and nonce.
    auto again = crypto_build_key_backup("u1", "Gece nöbeti 2026!");
    ASSERT_TRUE(again.has_value());
    EXPECT_NE((*again)["kdfParams"]["salt"], (*backup)["kdfParams"]["salt"]);
    EXPECT_NE((*again)["blob"], (*backup)["blob"]);

    lose_key("u1");
    fs::remove(canary_path("u1"));
    EXPECT_EQ(crypto_probe_key_state("u1").value(), "AllSourcesMissing");
    auto params = kdf_params_from_json(kdf).value();
    auto restored = crypto_restore_key_backup("u1", "Gece nöbeti 2026!", blob, params);
    ASSERT_TRUE(restored.has_value()) << restored.error();

    EXPECT_TRUE(crypto_get_master_key("u1").value_or("") == *provisioned);  // key texts stay out of the output
    EXPECT_TRUE(same(stored_key("u1"), base64_decode(*provisioned).value()));
    EXPECT_TRUE(same(read_all(key_file_paths("u1").primary), base64_decode(*provisioned).value()));
    EXPECT_TRUE(same(read_all(key_file_paths("u1").backup), base64_decode(*provisioned).value()));
    EXPECT_EQ(verify_canary("u1").value_or(false), true);
}

TEST_F(KeyCommands, RestoreRefusals) {
    const Bytes key = random_key();
    const KdfParams params = small_params();
    const std::string blob = seal_backup(key, "doğru", params);
    auto restore = [&](const std::string& password, const std::string& b, const KdfParams& p) {
        return crypto_restore_key_backup("u1", password, b, p);
    };

    // Wrong password: the cipher's text, which the page reads as a wrong password; nothing is written.
    auto wrong = restore("yanlış", blob, params);
    ASSERT_FALSE(wrong.has_value());
    EXPECT_TRUE(wrong.error().starts_with("Cipher error: ")) << wrong.error();
    EXPECT_EQ(store_->size(), 0u);
    EXPECT_FALSE(fs::exists(key_file_paths("u1").primary));

    auto other_algo = params;
    other_algo.algo = "pbkdf2";
    EXPECT_EQ(restore("doğru", blob, other_algo).error(), "Invalid data: desteklenmeyen KDF algo: pbkdf2");

    auto huge = params;
    huge.mem_kib = 4u * 1024 * 1024;
    EXPECT_EQ(restore("doğru", blob, huge).error(),
              "Invalid data: argon2 params: memory cost 4194304 KiB is above the limit of 1048576 KiB");

    const std::string short_key = seal_backup(Bytes(16, 9), "doğru", params);
    EXPECT_EQ(restore("doğru", short_key, params).error(), "Invalid data: kurtarılan master key 32 byte değil");
    EXPECT_EQ(store_->size(), 0u);

    // With any source holding a key, a restore is refused, right password or not, and nothing changes.
    const Bytes present = random_key();
    write_all(key_file_paths("u1").primary, present);
    EXPECT_EQ(restore("doğru", blob, params).error(),
              "Cihazda zaten geçerli bir anahtar var — yedekten geri yükleme reddedildi (mevcut anahtarın üstüne "
              "yazılmaz).");
    EXPECT_TRUE(same(read_all(key_file_paths("u1").primary), present));
    EXPECT_EQ(store_->size(), 0u);

    // A blob that is not Base64 is reported first, whatever else holds.
    const auto not_base64 = restore("doğru", "%%%", params);
    EXPECT_TRUE(not_base64.error().starts_with("blob base64 decode fail: ")) << not_base64.error();
    EXPECT_EQ(crypto_restore_key_backup("../x", "doğru", "%%%", params).error().substr(0, 25),
              "blob base64 decode fail: ");

    // Store problems: nothing is derived or written.
    fs::remove(key_file_paths("u1").primary);
    store_->put(master_key_service, keyring_account("u1"), "bozuk");
    EXPECT_EQ(restore("doğru", blob, params).error(),
              "Keychain'deki master key bozuk: keychain entry bozuk — restore otomatik yapılmaz, manuel onarım "
              "gerekli. KEY ÜRETİLMEDİ — keychain entry'i manuel onarın veya silin.");
    store_->set_hook([](Op, std::string_view, std::string_view) -> std::optional<std::string> {
        return "Couldn't access platform secure storage: kilitli";
    });
    EXPECT_TRUE(restore("doğru", blob, params)
                    .error()
                    .starts_with("Keychain erişilemiyor: keychain erişilemiyor — restore ertelendi. KEY ÜRETİLMEDİ"));
}

TEST_F(KeyCommands, ProvisionGetAndProbe) {
    EXPECT_EQ(crypto_probe_key_state("u1").value(), "AllSourcesMissing");
    EXPECT_EQ(crypto_get_master_key("u1").error(),
              "Bu kullanıcı için anahtar bulunamadı ve otomatik üretilmedi — yedekten geri yükleme veya açık provision "
              "gerekli.");
    EXPECT_EQ(crypto_build_key_backup("u1", "p").error(), crypto_get_master_key("u1").error());

    const std::string first = crypto_provision_master_key("u1").value();
    EXPECT_EQ(crypto_probe_key_state("u1").value(), "Present");
    EXPECT_TRUE(crypto_provision_master_key("u1").value_or("") == first);
    EXPECT_TRUE(crypto_get_master_key("u1").value_or("") == first);
    EXPECT_EQ(verify_canary("u1").value_or(false), true);

    // Present without a key-check file: accepted, and the file is not written.
    fs::remove(canary_path("u1"));
    EXPECT_TRUE(crypto_provision_master_key("u1").value_or("") == first);
    EXPECT_FALSE(fs::exists(canary_path("u1")));

    // Present with a key-check file of another key: refused.
    ASSERT_TRUE(write_canary(canary_path("u1"), random_key()).has_value());
    EXPECT_EQ(crypto_provision_master_key("u1").error(), CryptoError::of(CryptoErrorKind::CanaryMismatch).display());

    // The device key: created by get on a clean machine.
    auto device = crypto_get_master_key(std::nullopt);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(crypto_probe_key_state(std::nullopt).value(), "Present");
    EXPECT_TRUE(crypto_get_master_key(std::nullopt).value_or("") == *device);
}

TEST_F(KeyCommands, ProvisionWritesNothingWhileTheStoreIsUnusable) {
    store_->put(master_key_service, keyring_account("u2"), "Zh==");
    EXPECT_EQ(crypto_probe_key_state("u2").value(), "Corrupt");
    EXPECT_EQ(
        crypto_provision_master_key("u2").error(),
        "Keychain'deki master key bozuk: provision: keychain entry bozuk — manuel onarım gerekli, üretilmedi. KEY "
        "ÜRETİLMEDİ — keychain entry'i manuel onarın veya silin.");
    EXPECT_EQ(store_->peek(master_key_service, keyring_account("u2")), "Zh==");

    store_->set_hook([](Op, std::string_view, std::string_view) -> std::optional<std::string> {
        return "Couldn't access platform secure storage: no bus";
    });
    EXPECT_EQ(crypto_probe_key_state("u1").value(), "KeyringUnavailable");
    EXPECT_EQ(crypto_provision_master_key("u1").error(),
              "Keychain erişilemiyor: provision: keychain erişilemiyor — üretim ertelendi. KEY ÜRETİLMEDİ — sistemin "
              "keychain servisini kontrol edin (gnome-keyring/Keychain/Credential Manager).");
    EXPECT_FALSE(fs::exists(key_file_paths("u1").primary));
}

TEST_F(KeyCommands, BadUserIdsAreRefusedByEveryCommand) {
    for (const std::string id : {"..", "a/b", ""}) {
        const std::string expected = "Geçersiz kimlik: " + id;
        EXPECT_EQ(crypto_probe_key_state(id).error(), expected);
        EXPECT_EQ(crypto_provision_master_key(id).error(), expected);
        EXPECT_EQ(crypto_get_master_key(id).error(), expected);
        EXPECT_EQ(crypto_build_key_backup(id, "p").error(), expected);
        EXPECT_EQ(crypto_restore_key_backup(id, "p", "AAAA", small_params()).error(), expected);
    }
    EXPECT_EQ(store_->calls(Op::Read) + store_->calls(Op::Write), 0);
    EXPECT_FALSE(fs::exists(credentials_dir()));
}

}  // namespace
}  // namespace helvo::services::keys::testing
