// The account commands through helvo-bridge, against the machine's own credential store (scripts/test runs the
// suites in a D-Bus session with an unlocked Secret Service): saved HBYS logins and the active account, the
// accounts file kept aside when it cannot be read, cloud tokens, and the client's identity.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "../engine_runs/bridge_session.h"

namespace helvo::e2e {
namespace {

// Letters only: the log's personal-data scrubber masks runs of digits, which would hide a leaked secret.
std::string random_letters(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    RAND_bytes(bytes.data(), static_cast<int>(n));
    std::string out;
    for (unsigned char b : bytes) out += static_cast<char>('a' + b % 26);
    return out;
}

bool secret_service_available() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus != nullptr && *bus != '\0';
}

bool secret_service_required() {
    const char* v = std::getenv("HELVO_TEST_SECRET_SERVICE");
    return v != nullptr && std::string(v) == "1";
}

// Every regular file under `root` whose bytes contain `needle`.
std::vector<fs::path> files_containing(const fs::path& root, const std::string& needle) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && read_text(it->path()).find(needle) != std::string::npos)
            out.push_back(it->path());
    }
    return out;
}

std::string run_output(const std::string& cmd) {
    std::string out;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char buffer[512];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class AccountsE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!secret_service_available()) {
            if (secret_service_required()) FAIL() << "HELVO_TEST_SECRET_SERVICE=1 but no session bus";
            GTEST_SKIP() << "no D-Bus session bus: runs under scripts/test";
        }
    }
    json account(const std::string& username) {
        return {{"username", username},
                {"birimAdi", "Acil"},
                {"candidateDoctors", {"Dr. Ak"}},
                {"organizasyonId", 3},
                {"ownerUserId", "bulut"}};
    }
    TempHome home_;
};

TEST_F(AccountsE2e, SavedLoginsAndTheActiveAccountWithoutAPasswordInAnyFile) {
    const std::string a = "ahmet" + random_letters(6), b = "berna" + random_letters(6);
    const std::string pass_a = "Parola" + random_letters(12), pass_b = "Sifre" + random_letters(12);
    BridgeSession bridge(home_.path(), {{"HELVO_LOG_DEBUG", "1"}});
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "bulut"}}).ok);

    EXPECT_TRUE(bridge.call("hbys_accounts_save", {{"account", account(a)}, {"password", pass_a}}).ok);
    EXPECT_TRUE(bridge.call("hbys_accounts_save", {{"account", account(b)}, {"password", pass_b}}).ok);
    auto engine = bridge.call("hbys_credentials_for_engine");
    EXPECT_TRUE(engine.ok);
    EXPECT_EQ(engine.value, json::array({b, pass_b}));

    // Edited without a password: the password and the active account stay.
    auto edited = account(a);
    edited["birimAdi"] = "Dahiliye";
    EXPECT_TRUE(bridge.call("hbys_accounts_save", {{"account", edited}, {"password", nullptr}}).ok);
    const json listed = bridge.call("hbys_accounts_list").value;
    ASSERT_EQ(listed.size(), 2u) << listed;
    EXPECT_EQ(listed[0], (json{{"username", a},
                               {"birimAdi", "Dahiliye"},
                               {"candidateDoctors", {"Dr. Ak"}},
                               {"hasSavedPassword", true},
                               {"ownerUserId", "bulut"},
                               {"organizasyonId", 3}}));
    EXPECT_EQ(listed[1]["hasSavedPassword"], true);
    EXPECT_EQ(bridge.call("hbys_get_credentials_info").value, (json{{"hasSaved", true}, {"username", b}}));

    // Removing the active account clears it.
    EXPECT_TRUE(bridge.call("hbys_accounts_remove", {{"username", b}}).ok);
    EXPECT_EQ(bridge.call("hbys_get_credentials_info").value, (json{{"hasSaved", false}, {"username", nullptr}}));
    EXPECT_EQ(bridge.call("hbys_credentials_for_engine").value, nullptr);
    // The other account keeps its password until it is removed as well.
    EXPECT_EQ(bridge.call("hbys_accounts_list").value[0]["hasSavedPassword"], true);
    EXPECT_TRUE(bridge.call("hbys_accounts_remove", {{"username", a}}).ok);
    EXPECT_EQ(bridge.call("hbys_accounts_list").value, json::array());
    EXPECT_EQ(bridge.finish(), 0);

    EXPECT_TRUE(fs::exists(bridge.log_file()));
    for (const auto& secret : {pass_a, pass_b}) {
        EXPECT_EQ(files_containing(home_.path(), secret), std::vector<fs::path>()) << "a password in a file";
        EXPECT_EQ(bridge.stderr_text().find(secret), std::string::npos);
    }
}

// Two clinicians on the machine's own store: the second names the first's HBYS user in a record of his own and
// gets nothing of hers; removing his record leaves her password where it was.
TEST_F(AccountsE2e, TheNextClinicianGetsNothingOfThePreviousOnesLogin) {
    const std::string name = "ahmet" + random_letters(6), pass = "Parola" + random_letters(12);
    BridgeSession bridge(home_.path());
    const auto record = [&](const char* owner) {
        json r = account(name);
        r["ownerUserId"] = owner;
        return r;
    };
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_TRUE(bridge.call("hbys_accounts_save", {{"account", record("u-ayse")}, {"password", pass}}).ok);

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    ASSERT_TRUE(bridge.call("hbys_accounts_save", {{"account", record("u-mehmet")}, {"password", nullptr}}).ok);
    EXPECT_EQ(bridge.call("hbys_accounts_list").value[0]["hasSavedPassword"], false);
    EXPECT_EQ(bridge.call("hbys_credentials_for_engine").value, nullptr);
    EXPECT_EQ(bridge.call("hbys_get_credentials_info").value, (json{{"hasSaved", false}, {"username", nullptr}}));
    EXPECT_TRUE(bridge.call("hbys_delete_credentials").ok);
    EXPECT_TRUE(bridge.call("hbys_accounts_remove", {{"username", name}}).ok);

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    EXPECT_EQ(bridge.call("hbys_credentials_for_engine").value, json::array({name, pass}));
    EXPECT_EQ(bridge.call("hbys_accounts_list").value[0]["hasSavedPassword"], true);
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);
    EXPECT_EQ(bridge.call("hbys_credentials_for_engine").value, "HBYS hesapları için önce Helvo'ya giriş yapın.");
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    EXPECT_TRUE(bridge.call("hbys_accounts_remove", {{"username", name}}).ok);
    EXPECT_EQ(bridge.call("hbys_credentials_for_engine").value, nullptr);
    EXPECT_EQ(bridge.finish(), 0);
}

TEST_F(AccountsE2e, AnAccountsFileThatDoesNotReadIsKeptOrLeftAlone) {
    BridgeSession bridge(home_.path());
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "bulut"}}).ok);
    const fs::path data = bridge.helvo_dir() / "data" / "users" / "bulut";
    const fs::path file = data / "hbys-accounts.json";
    const std::string broken = R"([{"username":"eski","birimAdi":null}])";
    write_text(file, broken);
    EXPECT_EQ(bridge.call("hbys_accounts_list").value, json::array());

    // A folder in the way of every copy this test could make: the save refuses and writes nothing.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto s = now; s < now + 30; ++s)
        fs::create_directories(data / ("hbys-accounts.json.bozuk-" + std::to_string(s)) / "x");
    auto refused = bridge.call("hbys_accounts_save", {{"account", account("yeni")}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value.get<std::string>().rfind("Okunamayan hbys-accounts.json yedeklenemedi: ", 0), 0u)
        << refused.value;
    EXPECT_EQ(read_text(file), broken);

    for (auto s = now; s < now + 30; ++s) fs::remove_all(data / ("hbys-accounts.json.bozuk-" + std::to_string(s)));
    EXPECT_TRUE(bridge.call("hbys_accounts_save", {{"account", account("yeni")}}).ok);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(data)) {
        if (e.path().filename().string().starts_with("hbys-accounts.json.bozuk-")) kept.push_back(e.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_text(kept[0]), broken);
    EXPECT_EQ(bridge.call("hbys_accounts_list").value.size(), 1u);
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_NE(read_text(bridge.log_file()).find("[hbys] okunamayan hbys-accounts.json yedeklendi: "),
              std::string::npos);
}

TEST_F(AccountsE2e, CloudTokensAndProfile) {
    BridgeSession bridge(home_.path(), {{"HELVO_LOG_DEBUG", "1"}});
    const std::string access = "erisim" + random_letters(16), refresh = "yenileme" + random_letters(16);
    const json tokens = {{"accessToken", access},
                         {"refreshToken", refresh},
                         {"accessExpiresAt", "2026-12-14T03:00:00Z"},
                         {"refreshExpiresAt", "2027-01-14T03:00:00Z"}};
    // Tokens are read for the user the program serves.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "kullanici"}}).ok);
    EXPECT_EQ(bridge.call("cloud_load_tokens", {{"userId", "kullanici"}}).value, nullptr);
    EXPECT_TRUE(bridge.call("cloud_save_tokens", {{"userId", "kullanici"}, {"tokens", tokens}}).ok);
    EXPECT_EQ(bridge.call("cloud_load_tokens", {{"userId", "kullanici"}}).value, tokens);
    auto refused = bridge.call("cloud_save_tokens", {{"userId", "../disari"}, {"tokens", tokens}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, (json{{"kind", "refusedId"}, {"message", "Geçersiz kimlik: ../disari"}}));
    EXPECT_TRUE(bridge.call("cloud_remember_last_user", {{"userId", "kullanici"}}).ok);
    EXPECT_EQ(bridge.call("cloud_get_last_user").value, "kullanici");
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_TRUE(fs::exists(bridge.helvo_dir() / "data" / "users" / "kullanici" / "cloud-tokens.enc"));
    EXPECT_FALSE(fs::exists(bridge.helvo_dir() / "data" / "disari"));
    for (const auto& secret : {access, refresh}) {
        EXPECT_EQ(files_containing(home_.path(), secret), std::vector<fs::path>()) << "a token in a file";
    }
}

TEST_F(AccountsE2e, ClientIdentityIsTheInstallationsKeyedDigestOfTheUser) {
    BridgeSession bridge(home_.path());
    const json nobody = bridge.call("client_identity").value;
    EXPECT_EQ(bridge.call("client_identity", {{"userId", nullptr}}).value, nobody);
    // A user's own, while the program serves that user.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "kullanıcı-42"}}).ok);
    const json named = bridge.call("client_identity", {{"userId", "kullanıcı-42"}}).value;
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_EQ(named["appVersion"], "0.8.3");
    EXPECT_EQ(named["platform"], "windows-x86_64");
    // The keys in their fixed order, as written on the wire.
    bool ordered = false;
    for (const auto& line : bridge.lines()) {
        const auto at = line.raw.find(R"("ok":{"installId":")");
        ordered =
            ordered || (at != std::string::npos &&
                        line.raw.find(R"(","appVersion":"0.8.3","platform":"windows-x86_64"})") != std::string::npos);
    }
    EXPECT_TRUE(ordered);

    const fs::path secret = bridge.helvo_dir() / "install-secret";
    ASSERT_EQ(fs::file_size(secret), 32u);
    const auto expected = [&](const std::string& user) {
        return run_output(
            "python3 -c 'import hmac,hashlib,uuid,sys; k=open(sys.argv[1],\"rb\").read(); "
            "b=bytearray(hmac.new(k,(\"usage:\"+sys.argv[2]).encode(),hashlib.sha256).digest()[:16]); "
            "b[6]=(b[6]&0x0f)|0x40; b[8]=(b[8]&0x3f)|0x80; print(uuid.UUID(bytes=bytes(b)))' '" +
            secret.string() + "' '" + user + "'");
    };
    EXPECT_EQ(named["installId"], expected("kullanıcı-42"));
    EXPECT_EQ(nobody["installId"], expected(""));
    EXPECT_NE(named["installId"], nobody["installId"]);
}

}  // namespace
}  // namespace helvo::e2e
