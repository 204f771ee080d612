// The cloud account store through the dispatcher: token files sealed under the device key, the one-time move
// from an older version's credential-store entries, the markers that stop it, and the last-user and profile files.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "account_env.h"
#include "services/cloud_store.h"
#include "services/user_data/data_dir.h"
#include "common/path_id.h"
#include "platform/credential_store.h"
#include "services/keys/crypto.h"

namespace helvo::testing {
namespace {

namespace keys = services::keys;

using services::keychain_marker_path;
using services::legacy_cloud_service;

const json kTokens = {{"accessToken", "acc-TOKEN-1"},
                      {"refreshToken", "ref-TOKEN-2"},
                      {"accessExpiresAt", "2026-12-14T02:00:00Z"},
                      {"refreshExpiresAt", "2027-01-14T02:00:00Z"}};
const std::string kTokensText =
    R"({"accessToken":"acc-TOKEN-1","refreshToken":"ref-TOKEN-2","accessExpiresAt":"2026-12-14T02:00:00Z","refreshExpiresAt":"2027-01-14T02:00:00Z"})";

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Opens a CryptoBlob with Node's own AES-256-GCM; "FAIL" when it does not open.
std::string node_open_crypto_blob(std::span<const std::uint8_t> key, const std::string& blob) {
    const fs::path input = roaming_root() / "oracle-input";
    write_file(input,
               "open-crypto " + hex({reinterpret_cast<const char*>(key.data()), key.size()}) + " " + hex(blob) + "\n");
    const std::string cmd =
        "node '" + helvo::testing::source_path("/tests/keys/gcm_oracle.cjs") + "' < '" + input.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out == "FAIL" ? out : unhex(out);
}

bool have_node() { return std::system("node --version >/dev/null 2>&1") == 0; }

class CloudStore : public AccountEnv {
protected:
    // A user's session and profile are kept for the user the program serves (the refusal of any other user's is
    // tested on its own): the tests call so, and serve nobody again afterwards.
    Answer call(const std::string& cmd, json args = json::object()) {
        if (!args.contains("userId") || !args["userId"].is_string()) return AccountEnv::call(cmd, std::move(args));
        (void)services::user_data::set_current_user(args["userId"].get<std::string>(), nullptr);
        auto answer = AccountEnv::call(cmd, std::move(args));
        (void)services::user_data::set_current_user(std::nullopt, nullptr);
        return answer;
    }
    json ok_value(const std::string& cmd, json args = json::object()) {
        auto a = call(cmd, std::move(args));
        EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
        return json::parse(a.json);
    }
    fs::path token_file(const std::string& user) { return data_root() / "users" / user / "cloud-tokens.enc"; }
    json err_value(const std::string& cmd, json args) {
        auto a = call(cmd, std::move(args));
        EXPECT_FALSE(a.ok) << cmd << ": " << a.json;
        return json::parse(a.json);
    }
    void SetUp() override {
        AccountEnv::SetUp();
        install_hook();
    }
    // Counts the reads of the older version's entries (the device key's own store reads do not count), and fails
    // every call while `store_down_` is set.
    void install_hook() {
        memory_->set_hook([this](Op op, std::string_view service, std::string_view) -> std::optional<std::string> {
            if (service == legacy_cloud_service && op == Op::Read) ++legacy_reads_;
            if (store_down_) return std::string(platform::store_unreachable_prefix) + "no bus";
            return std::nullopt;
        });
    }
    int store_reads() const { return legacy_reads_; }

    std::atomic<int> legacy_reads_{0};
    std::atomic<bool> store_down_{false};
};

TEST_F(CloudStore, SavedTokensLoadBackAndTheFileOpensUnderTheDeviceKeyOnly) {
    EXPECT_EQ(ok_value("cloud_save_tokens", {{"userId", "u1"}, {"tokens", kTokens}}), nullptr);
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), kTokens);
    // Keys in their fixed order, as the page receives them.
    EXPECT_EQ(call("cloud_load_tokens", {{"userId", "u1"}}).json, kTokensText);

    const std::string blob = read_file(token_file("u1"));
    EXPECT_EQ(blob.find("TOKEN"), std::string::npos);
    EXPECT_EQ(blob.size(), 32 + kTokensText.size());
    EXPECT_TRUE(fs::exists(keychain_marker_path(token_file("u1"))));
    EXPECT_EQ(read_file(keychain_marker_path(token_file("u1"))), "1");

    if (!have_node()) GTEST_SKIP() << "node is not installed";
    auto device = keys::device_master_key();
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(node_open_crypto_blob(device->view(), blob), kTokensText);
    std::vector<std::uint8_t> other(32, 7);
    EXPECT_EQ(node_open_crypto_blob(other, blob), "FAIL");
}

TEST_F(CloudStore, ReadFailuresAnswerTheirKindAndMessage) {
    struct Case {
        const char* what;
        std::string file;  // written as the token file
        std::string kind;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cut to 10 bytes", std::string(10, 'x'), "unreadable",
         "kayıtlı oturum okunamadı: Invalid data: blob too short"},
        {"sealed under another key", std::string(64, 'x'), "unreadable",
         "kayıtlı oturum okunamadı: Cipher error: AES-256-GCM işlemi başarısız (authenticate/decrypt)"},
    };
    for (const auto& c : cases) {
        put_file(token_file("u1"), c.file);
        EXPECT_EQ(err_value("cloud_load_tokens", {{"userId", "u1"}}), (json{{"kind", c.kind}, {"message", c.message}}))
            << c.what;
    }
    // Sealed properly, but not a token record.
    auto sealed = keys::encrypt_with_device_key(R"({"accessToken":"a"})");
    ASSERT_TRUE(sealed.has_value());
    put_file(token_file("u1"), std::string(sealed->begin(), sealed->end()));
    const json answer = err_value("cloud_load_tokens", {{"userId", "u1"}});
    EXPECT_EQ(answer["kind"], "unreadable");
    EXPECT_EQ(answer["message"],
              "kayıtlı oturum okunamadı: token JSON parse: missing field `refreshToken` at line 1 "
              "column 19");
    // A folder where the file should be cannot be read.
    fs::remove(token_file("u1"));
    fs::create_directories(token_file("u1"));
    const json io = err_value("cloud_load_tokens", {{"userId", "u1"}});
    EXPECT_EQ(io["kind"], "io");
    EXPECT_EQ(io["message"].get<std::string>().rfind("oturum dosyası G/Ç hatası: Is a directory (os error 21)", 0), 0u)
        << io;
}

// What a read does in each of the three states: nothing at all, a marker alone, a file.
TEST_F(CloudStore, MarkersDecideWhetherTheOlderStoreIsAsked) {
    struct Case {
        const char* what;
        std::string cmd;
        json args;
        fs::path file;
        std::string account;     // the older version's entry
        std::string file_value;  // written to the file (empty: no file)
        bool marker;
        json answer;
        int reads;  // credential-store reads by the call
    };
    const fs::path last = credentials() / ".cloud-last-user";
    const fs::path profile = credentials() / ".cloud-profile-u1.json";
    const std::string profile_text = R"({"id":"u1","email":"a@b.c","firstName":"Ayşe","lastName":"Kaya"})";
    const json profile_json = json::parse(profile_text);
    const std::vector<Case> cases = {
        {"tokens, fresh", "cloud_load_tokens", {{"userId", "u1"}}, token_file("u1"), "u1", "", false, kTokens, 1},
        {"tokens, marker", "cloud_load_tokens", {{"userId", "u1"}}, token_file("u1"), "u1", "", true, nullptr, 0},
        {"tokens, file without marker",
         "cloud_load_tokens",
         {{"userId", "u1"}},
         token_file("u1"),
         "u1",
         "sealed",
         false,
         kTokens,
         0},
        {"last user, fresh", "cloud_get_last_user", json::object(), last, "_last_user_id", "", false, "old-user", 1},
        {"last user, marker", "cloud_get_last_user", json::object(), last, "_last_user_id", "", true, nullptr, 0},
        {"last user, file", "cloud_get_last_user", json::object(), last, "_last_user_id", " file-user\n", true,
         "file-user", 0},
        {"last user, file without marker", "cloud_get_last_user", json::object(), last, "_last_user_id", "file-user",
         false, "file-user", 0},
        {"profile, fresh", "cloud_load_profile", {{"userId", "u1"}}, profile, "profile:u1", "", false, profile_json, 1},
        {"profile, marker", "cloud_load_profile", {{"userId", "u1"}}, profile, "profile:u1", "", true, nullptr, 0},
        {"profile, file",
         "cloud_load_profile",
         {{"userId", "u1"}},
         profile,
         "profile:u1",
         profile_text,
         true,
         profile_json,
         0},
    };
    for (const auto& c : cases) {
        reset();
        install_hook();
        memory_->put(legacy_cloud_service, c.account,
                     c.account == "u1"              ? kTokensText
                     : c.account == "_last_user_id" ? "old-user"
                                                    : profile_text);
        if (c.file_value == "sealed") {
            ASSERT_TRUE(services::save_tokens("u1", *services::read_stored_auth_tokens(kTokens)).has_value());
        } else if (!c.file_value.empty()) {
            put_file(c.file, c.file_value);
        }
        if (c.marker) put_file(keychain_marker_path(c.file), "1");
        const int before = store_reads();
        EXPECT_EQ(ok_value(c.cmd, c.args), c.answer) << c.what;
        EXPECT_EQ(store_reads() - before, c.reads) << c.what;
        // A read leaves the marker behind, except for a last-user or profile file that was read as it was.
        const bool read_plain_file = c.account != "u1" && !c.file_value.empty();
        EXPECT_EQ(fs::exists(keychain_marker_path(c.file)), c.marker || !read_plain_file) << c.what;
        // A second read never asks the store, and answers the same.
        const int second = store_reads();
        EXPECT_EQ(ok_value(c.cmd, c.args), c.answer) << c.what;
        EXPECT_EQ(store_reads(), second) << c.what;
        // Only moved tokens leave the store.
        const bool moved = c.account == "u1" && !c.marker && c.file_value.empty();
        EXPECT_EQ(memory_->peek(legacy_cloud_service, c.account).has_value(), !moved) << c.what;
    }
}

// Nothing anywhere: the first request makes the user's folder and the marker, and the store is asked only then.
TEST_F(CloudStore, AFirstRequestWithNothingStoredLeavesTheMarker) {
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "yeni"}}), nullptr);
    EXPECT_TRUE(fs::is_directory(data_root() / "users" / "yeni"));
    EXPECT_EQ(read_file(keychain_marker_path(token_file("yeni"))), "1");
    EXPECT_FALSE(fs::exists(token_file("yeni")));
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "yeni"}}), nullptr);
    EXPECT_EQ(store_reads(), 1);
}

TEST_F(CloudStore, TokensMovedFromTheOlderStoreAreSealedAndTheEntryDeleted) {
    memory_->put(legacy_cloud_service, "u1", kTokensText);
    std::string logged = log_lines_during([&] {
        EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), kTokens);
    });
    EXPECT_NE(logged.find("[cloud] token deposu keychain → şifreli dosyaya taşındı"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("TOKEN"), std::string::npos) << logged;
    EXPECT_FALSE(memory_->peek(legacy_cloud_service, "u1"));
    auto device = keys::device_master_key();
    ASSERT_TRUE(device.has_value());
    const std::string blob = read_file(token_file("u1"));
    EXPECT_EQ(keys::decrypt_blob(device->view(), keys::bytes_of(blob)).value_or(""), kTokensText);
}

TEST_F(CloudStore, AnOlderEntryThatIsNoTokenRecordIsReportedOnceAndStays) {
    memory_->put(legacy_cloud_service, "u1", "not json");
    const json first = err_value("cloud_load_tokens", {{"userId", "u1"}});
    EXPECT_EQ(first["kind"], "unreadable");
    EXPECT_EQ(first["message"].get<std::string>().rfind("kayıtlı oturum okunamadı: token JSON parse: ", 0), 0u)
        << first;
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(memory_->peek(legacy_cloud_service, "u1"), "not json");
    EXPECT_FALSE(fs::exists(token_file("u1")));
}

TEST_F(CloudStore, AFailingStoreIsAskedOnlyOnce) {
    memory_->put(legacy_cloud_service, "u1", kTokensText);
    memory_->put(legacy_cloud_service, "_last_user_id", "old-user");
    store_down_ = true;
    std::string logged = log_lines_during([&] {
        EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), nullptr);
        EXPECT_EQ(ok_value("cloud_get_last_user"), nullptr);
    });
    // Tokens fail silently; the last user's move says why it was skipped.
    EXPECT_EQ(logged.find("token"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[cloud] eski keychain kaydı okunamadı, göç atlandı (keyring backend hatası: Couldn't access "
                          "platform secure storage: no bus)"),
              std::string::npos)
        << logged;
    store_down_ = false;
    const int before = store_reads();
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_get_last_user"), nullptr);
    EXPECT_EQ(store_reads(), before);
}

TEST_F(CloudStore, AFileSealedUnderTheUsersOwnKeyIsResealedUnderTheDeviceKey) {
    std::vector<std::uint8_t> user_key(32, 0x42);
    const auto paths = keys::key_file_paths(std::string_view("u1"));
    ASSERT_TRUE(keys::write_key_file(paths.primary, user_key, true).has_value());
    auto sealed = keys::encrypt_blob(user_key, kTokensText);
    ASSERT_TRUE(sealed.has_value());
    put_file(token_file("u1"), std::string(sealed->begin(), sealed->end()));

    std::string logged = log_lines_during([&] {
        EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), kTokens);
    });
    EXPECT_NE(logged.find("[cloud] token dosyası cihaz anahtarına taşındı (K-087)"), std::string::npos) << logged;
    auto device = keys::device_master_key();
    ASSERT_TRUE(device.has_value());
    const std::string blob = read_file(token_file("u1"));
    EXPECT_EQ(keys::decrypt_blob(device->view(), keys::bytes_of(blob)).value_or(""), kTokensText);
    EXPECT_FALSE(keys::decrypt_blob(user_key, keys::bytes_of(blob)).has_value());
}

// Two clinicians on one device: while one is signed in, the other's saved session and key are neither answered,
// exported, made nor replaced; while nobody is, only the session remembered for the next start is answered.
TEST_F(CloudStore, AnotherUsersSessionAndKeyAreNeverAnswered) {
    const auto as = [&](const std::optional<std::string>& user, const std::string& cmd, json args) {
        EXPECT_TRUE(services::user_data::set_current_user(user, nullptr).has_value());
        return AccountEnv::call(cmd, std::move(args));
    };
    const std::string key_refused = "Yalnızca oturum açmış kullanıcının anahtarı kullanılabilir.";
    const std::string tokens_refused = "Yalnızca oturum açan kullanıcının kayıtlı oturumu kullanılabilir.";
    const auto a = as("u-a", "crypto_provision_master_key", {{"userId", "u-a"}});
    ASSERT_TRUE(a.ok) << a.json;
    ASSERT_TRUE(as("u-a", "cloud_save_tokens", {{"userId", "u-a"}, {"tokens", kTokens}}).ok);
    ASSERT_TRUE(as("u-b", "crypto_provision_master_key", {{"userId", "u-b"}}).ok);
    const json backup = json::parse(as("u-b", "crypto_build_key_backup", {{"userId", "u-b"}, {"password", "p"}}).json);

    struct Case {
        std::string cmd;
        json args;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"cloud_load_tokens", {{"userId", "u-a"}}, tokens_refused},
        {"crypto_get_master_key", {{"userId", "u-a"}}, key_refused},
        {"crypto_get_master_key", json::object(), key_refused},
        {"crypto_provision_master_key", {{"userId", "u-a"}}, key_refused},
        {"crypto_build_key_backup", {{"userId", "u-a"}, {"password", "p"}}, key_refused},
        {"crypto_restore_key_backup",
         {{"userId", "u-a"}, {"password", "p"}, {"blob", backup["blob"]}, {"kdfParams", backup["kdfParams"]}},
         key_refused},
    };
    for (const auto& c : cases) {
        auto refused = as("u-b", c.cmd, c.args);
        EXPECT_FALSE(refused.ok) << c.cmd << " " << c.args;
        EXPECT_EQ(refused.message(), c.refusal) << c.cmd << " " << c.args;
    }
    // Her id in capitals is no id of another: it is refused as too like hers.
    EXPECT_EQ(as("u-b", "cloud_load_tokens", {{"userId", "U-A"}}).json,
              json({{"kind", "refusedId"},
                    {"message",
                     "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın "
                     "diye kabul edilmedi: U-A"}})
                  .dump());
    // Hers, untouched, for her.
    EXPECT_EQ(as("u-a", "crypto_get_master_key", {{"userId", "u-a"}}).json, a.json);
    EXPECT_EQ(json::parse(as("u-a", "cloud_load_tokens", {{"userId", "u-a"}}).json), kTokens);

    // Nobody signed in: the remembered user's session is restored, no one else's.
    EXPECT_EQ(as(std::nullopt, "cloud_load_tokens", {{"userId", "u-a"}}).message(), tokens_refused);
    services::cloud_remember_last_user("u-a");
    EXPECT_EQ(json::parse(as(std::nullopt, "cloud_load_tokens", {{"userId", "u-a"}}).json), kTokens);
    EXPECT_EQ(as(std::nullopt, "cloud_load_tokens", {{"userId", "u-b"}}).message(), tokens_refused);
    EXPECT_EQ(as(std::nullopt, "crypto_get_master_key", {{"userId", "u-a"}}).message(), key_refused);
}

TEST_F(CloudStore, ClearingTokens) {
    // Never had tokens: only the marker is left, and the older store is never asked afterwards.
    memory_->put(legacy_cloud_service, "u1", kTokensText);
    EXPECT_EQ(ok_value("cloud_clear_tokens", {{"userId", "u1"}}), nullptr);
    EXPECT_FALSE(fs::exists(token_file("u1")));
    EXPECT_TRUE(fs::exists(keychain_marker_path(token_file("u1"))));
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(store_reads(), 0);

    ok_value("cloud_save_tokens", {{"userId", "u2"}, {"tokens", kTokens}});
    EXPECT_EQ(ok_value("cloud_clear_tokens", {{"userId", "u2"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u2"}}), nullptr);

    // A token path that cannot be removed (a folder with something in it) answers the system's text, no marker.
    put_file(token_file("u3") / "inside", "x");
    auto a = call("cloud_clear_tokens", {{"userId", "u3"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message().rfind("keyring backend hatası: Directory not empty (os error 39)", 0), 0u) << a.json;
    EXPECT_FALSE(fs::exists(keychain_marker_path(token_file("u3"))));
}

// An id that is not a plain folder name never reaches a path or the store. The refusal is a kind of its own, with
// the check's text as it is: the page tells the user why rather than showing a file error it keeps to itself.
TEST_F(CloudStore, TokenCommandsRefuseIdsThatAreNoFolderName) {
    for (const std::string id : {"../x", "..", "a/b", "a\\b", "", "NUL", "con.txt", "CONIN$", "ayse.", "a:b"}) {
        memory_->put(legacy_cloud_service, id, kTokensText);
        const std::string refused = "Geçersiz kimlik: " + id;
        EXPECT_EQ(err_value("cloud_save_tokens", {{"userId", id}, {"tokens", kTokens}}),
                  (json{{"kind", "refusedId"}, {"message", refused}}))
            << id;
        EXPECT_EQ(err_value("cloud_load_tokens", {{"userId", id}}), (json{{"kind", "refusedId"}, {"message", refused}}))
            << id;
        auto cleared = call("cloud_clear_tokens", {{"userId", id}});
        EXPECT_FALSE(cleared.ok);
        EXPECT_EQ(cleared.message(), refused);
    }
    EXPECT_FALSE(fs::exists(data_root() / "x"));
    EXPECT_FALSE(fs::exists(data_root() / "users"));
    EXPECT_EQ(store_reads(), 0);
}

TEST_F(CloudStore, MissingTokenFieldIsAnArgumentErrorAndWritesNothing) {
    json tokens = kTokens;
    tokens.erase("refreshToken");
    auto a = call("cloud_save_tokens", {{"userId", "u1"}, {"tokens", tokens}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "invalid args `tokens` for command `cloud_save_tokens`: missing field `refreshToken`");
    tokens = kTokens;
    tokens["accessToken"] = nullptr;
    EXPECT_EQ(call("cloud_save_tokens", {{"userId", "u1"}, {"tokens", tokens}}).message(),
              "invalid args `tokens` for command `cloud_save_tokens`: invalid type: null, expected a string");
    EXPECT_FALSE(fs::exists(data_root() / "users"));
    // Unknown members are skipped, and the four texts are kept as they came.
    tokens = kTokens;
    tokens["extra"] = 1;
    EXPECT_TRUE(call("cloud_save_tokens", {{"userId", "u1"}, {"tokens", tokens}}).ok);
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", "u1"}}), kTokens);
}

TEST_F(CloudStore, LastUser) {
    EXPECT_EQ(ok_value("cloud_remember_last_user", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(read_file(credentials() / ".cloud-last-user"), "u1");
    // Read trimmed.
    put_file(credentials() / ".cloud-last-user", "  u1 \t");
    EXPECT_EQ(ok_value("cloud_get_last_user"), "u1");
    EXPECT_EQ(ok_value("cloud_clear_last_user"), nullptr);
    EXPECT_FALSE(fs::exists(credentials() / ".cloud-last-user"));
    EXPECT_EQ(ok_value("cloud_get_last_user"), nullptr);
    // Blank, or not UTF-8: nothing; the marker keeps the store out of it.
    memory_->put(legacy_cloud_service, "_last_user_id", "old-user");
    for (const std::string& text : {std::string(" \n\u3000"), std::string("\xff\xfe")}) {
        put_file(credentials() / ".cloud-last-user", text);
        EXPECT_EQ(ok_value("cloud_get_last_user"), nullptr);
    }
    EXPECT_EQ(store_reads(), 0);
}

// A cached profile is its own user's: an id of letters, digits, "-" and "_" names its file as earlier versions did
// (so their files are still read); any other id gets a file of its own, never one another id shares.
TEST_F(CloudStore, Profiles) {
    const auto profile_of = [](const std::string& id) {
        return json{{"id", id}, {"email", id + "@hastane.test"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}};
    };
    EXPECT_EQ(ok_value("cloud_save_profile", {{"userId", "kul1x"}, {"profile", profile_of("kul1x")}}), nullptr);
    EXPECT_EQ(read_file(credentials() / ".cloud-profile-kul1x.json"),
              R"({"id":"kul1x","email":"kul1x@hastane.test","firstName":"Ayşe","lastName":"Kaya"})");
    // Ids that the earlier form cut to the same name: each keeps its own, and none reads another's.
    for (const std::string id : {"kul.1x", "kul 1x", "kul@1x", "kul.1@x"}) {
        EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", id}}), nullptr) << id;
        EXPECT_EQ(ok_value("cloud_save_profile", {{"userId", id}, {"profile", profile_of(id)}}), nullptr) << id;
    }
    for (const std::string id : {"kul1x", "kul.1x", "kul 1x", "kul@1x", "kul.1@x"}) {
        EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", id}}), profile_of(id)) << id;
    }
    std::set<std::string> names;
    for (const std::string id : {"kul1x", "kul.1x", "kul 1x", "kul@1x", "kul.1@x", "Şule-ğ_7٣", "a b\tc"}) {
        names.insert(services::cloud_profile_path(id).filename().string());
    }
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(services::cloud_profile_path("Şule-ğ_7٣").filename(), ".cloud-profile-Şule-ğ_7٣.json");

    // A file an earlier version shared between ids, holding another's profile, is not this user's; a profile whose
    // id is another user's is not kept; nor is one without lastName read.
    put_file(credentials() / ".cloud-profile-u2.json", profile_of("u.2").dump());
    EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", "u2"}}), nullptr);
    EXPECT_EQ(call("cloud_save_profile", {{"userId", "u2"}, {"profile", profile_of("u3")}}).message(),
              "Profil başka bir kullanıcıya ait; kaydedilmedi.");
    EXPECT_EQ(read_file(credentials() / ".cloud-profile-u2.json"), profile_of("u.2").dump());
    put_file(credentials() / ".cloud-profile-u2.json", R"({"id":"u2","email":"e","firstName":"f"})");
    EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", "u2"}}), nullptr);
    EXPECT_EQ(read_file(credentials() / ".cloud-profile-u2.json"), R"({"id":"u2","email":"e","firstName":"f"})");

    EXPECT_EQ(ok_value("cloud_clear_profile", {{"userId", "kul1x"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", "kul1x"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_load_profile", {{"userId", "kul.1x"}}), profile_of("kul.1x")) << "another's stays";
}

TEST_F(CloudStore, WritesThatCannotReachTheCredentialsFolderAnswerNullAndLeaveNothing) {
    fs::create_directories(credentials().parent_path());
    put_file(credentials(), "a file where the folder should be");
    const json profile = {{"id", "u1"}, {"email", "a@b.c"}, {"firstName", "A"}, {"lastName", "K"}};
    EXPECT_EQ(ok_value("cloud_remember_last_user", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_save_profile", {{"userId", "u1"}, {"profile", profile}}), nullptr);
    EXPECT_EQ(ok_value("cloud_clear_profile", {{"userId", "u1"}}), nullptr);
    EXPECT_EQ(ok_value("cloud_clear_last_user"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(credentials()));
    fs::remove(credentials());
}

// The move once more, against the machine's own store (scripts/test runs a Secret Service).
TEST_F(CloudStore, TokensMoveOutOfTheRealStore) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        if (const char* required = std::getenv("HELVO_TEST_SECRET_SERVICE"); required && std::string(required) == "1") {
            FAIL() << "HELVO_TEST_SECRET_SERVICE=1 but no session bus";
        }
        GTEST_SKIP() << "no D-Bus session bus: runs under scripts/test";
    }
    auto real = std::make_shared<keys::OsKeyring>(platform::make_platform_credential_backend());
    std::uint8_t tag[6];
    ASSERT_TRUE(keys::fill_random(tag).has_value());
    const std::string user = "cloud-move-" + hex({reinterpret_cast<const char*>(tag), sizeof tag});
    ASSERT_TRUE(real->set_secret(legacy_cloud_service, user, kTokensText).has_value());
    state_->credential_store = real;

    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", user}}), kTokens);
    auto left = real->get_secret(legacy_cloud_service, user);
    ASSERT_TRUE(left.has_value());
    EXPECT_FALSE(left->has_value());
    EXPECT_EQ(ok_value("cloud_load_tokens", {{"userId", user}}), kTokens);
}

}  // namespace
}  // namespace helvo::testing
