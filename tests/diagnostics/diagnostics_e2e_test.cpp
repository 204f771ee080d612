// Diagnostics and updates through helvo-bridge, as the page drives them: the bundle preview, the problem report to
// a loopback cloud service named in the configuration, and update checks and installs against a loopback update
// server whose releases are signed with a key of the test's own (HELVO_UPDATE_ENDPOINT, HELVO_UPDATE_PUBKEY).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "../engine_runs/bridge_session.h"
#include "update_server.h"
#include "update_signer.h"

namespace helvo::e2e {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The answer line of call `id` as the bridge wrote it (member order kept).
std::string raw_answer(BridgeSession& bridge, int id) {
    for (const auto& line : bridge.lines()) {
        if (!line.is_event() && line.value.value("id", 0) == id) return line.raw;
    }
    return {};
}

TEST(DiagnosticsE2E, BundlePreviewLogFolderAndAReportToTheConfiguredService) {
    std::mutex mutex;
    std::vector<std::pair<std::string, json>> received;  // path, body
    test::LoopbackServer service;
    service.server().Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        received.emplace_back(req.path, json::parse(req.body));
        res.status = 201;
        res.set_content(R"({"id":"48213577"})", "application/json");
    });
    service.start();

    TempHome home;
    // A launcher of our own on PATH records the folder it was asked to open and exits with the status the test
    // puts in a file.
    const fs::path opened = home.path() / "opened.txt";
    const fs::path launch_status = home.path() / "launch-status";
    write_text(launch_status, "0");
    write_text(home.path() / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() +
                                                 "'\nexit \"$(cat '" + launch_status.string() + "')\"\n");
    fs::permissions(home.path() / "bin/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    BridgeSession bridge(home.path(),
                         {{"PATH", (home.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}});

    const int bundle_id = bridge.send("diagnostic_collect_bundle");
    auto bundle = *bridge.answer(bundle_id);
    ASSERT_TRUE(bundle.ok) << bundle.value;
    EXPECT_FALSE(bundle.value.contains("clientState"));
    EXPECT_TRUE(contains(bundle.value["helvoLogTail"].front().get<std::string>(), "helvo startup"))
        << bundle.value["helvoLogTail"];
    // The answer keeps the bundle's member order.
    const std::string raw = raw_answer(bridge, bundle_id);
    EXPECT_TRUE(raw.starts_with(R"({"id":1,"ok":{"appVersion":"0.8.3","os":"linux","arch":"x86_64","helvoLogTail":)"))
        << raw;
    for (const json& lines : {json(-1), json(1.5), json("5")}) {
        auto refused = bridge.call("diagnostic_collect_bundle", {{"lines", lines}});
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(contains(refused.value.get<std::string>(), "invalid args `lines`")) << refused.value;
    }

    auto folder = bridge.call("diagnostic_log_dir_path");
    EXPECT_EQ(folder.value, bridge.log_file().parent_path().string());
    // Opening answers the same folder it handed to the launcher; a launcher that fails is the command's error.
    auto open = bridge.call("diagnostic_open_log_dir");
    ASSERT_TRUE(open.ok) << open.value;
    EXPECT_EQ(open.value, folder.value);
    EXPECT_EQ(read_text(opened), folder.value.get<std::string>());
    write_text(launch_status, "3");
    open = bridge.call("diagnostic_open_log_dir");
    ASSERT_FALSE(open.ok);
    EXPECT_EQ(open.value, "Launcher xdg-open " + folder.value.get<std::string>() + " failed with exit code 3");

    ASSERT_TRUE(bridge.call("cloud_set_api_url", {{"url", service.url("///")}}).ok);
    auto submitted = bridge.call(
        "diagnostic_submit",
        {{"args",
          json::array({"Ayşe Hanım 0532 123 45 67 arıyor", true, "user_report", nullptr, {{"ekran", "ayarlar"}}})}});
    ASSERT_TRUE(submitted.ok) << submitted.value;
    EXPECT_EQ(submitted.value, (json{{"reportId", "48213577"}}));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].first, "/me/diagnostics");
        EXPECT_EQ(received[0].second["description"], "Ayşe Hanım [REDACTED-PHONE] arıyor");
        EXPECT_EQ(received[0].second["bundle"]["clientState"], (json{{"ekran", "ayarlar"}}));
        EXPECT_FALSE(received[0].second["bundle"]["helvoLogTail"].empty());
    }
    EXPECT_EQ(bridge.finish(), 0);
    const std::string log = read_text(bridge.log_file());
    EXPECT_TRUE(contains(log, "[INFO] [app:diagnostics] diagnostic submitted: id=[REDACTED-ID]")) << log;
    EXPECT_FALSE(contains(log, "48213577"));
}

// Page log lines that hold a signed token, a master key and a password after their names, and a page state with
// members named as sign-in material: the report that reaches the service carries none of them, while the page's
// other lines and members, and the log's own times, stay as they were.
TEST(DiagnosticsE2E, AProblemReportCarriesNoneOfThePagesSecrets) {
    std::mutex mutex;
    std::string received;
    test::LoopbackServer service;
    service.server().Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        received = req.body;
        res.status = 201;
        res.set_content(R"({"id":"r1"})", "application/json");
    });
    service.start();

    const std::string jwt =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ1LWF5c2UiLCJleHAiOjE3OTk5OTk5OTl9.Qm9yZGVhdXgtVGVzdC1TaWc";
    const std::string master_key = "Rk9vYmFyLW1hc3Rlci1rZXktMzItYnl0ZXMtISEhISE=";
    const std::string password = "Nobet.Gecesi7";
    const std::vector<std::string> secrets = {jwt, master_key, password, "ps-1", "pw-2", "pw-3", "cr-4", "ss-5"};

    TempHome home;
    BridgeSession bridge(home.path());
    const json entries = json::array({
        json::array({"error", "cloud-auth", "token " + jwt + " reddedildi"}),
        json::array({"warn", "crypto", "key " + master_key}),
        json::array({"error", "auth", "parola " + password + " kabul edilmedi"}),
        json::array({"warn", "cloud-auth", "token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı"}),
    });
    ASSERT_TRUE(bridge.call("frontend_log_batch", {{"entries", entries}}).ok);
    ASSERT_TRUE(bridge.call("cloud_set_api_url", {{"url", service.url("")}}).ok);
    const json state = {{"hbys", "bağlı (dr.ayse)"},
                        {"pass", "ps-1"},
                        {"pwd", "pw-2"},
                        {"ayarlar", {{"pw", "pw-3"}, {"credentials", {{"kullanıcı", "cr-4"}}}, {"tema", "koyu"}}},
                        {"session", "ss-5"}};
    auto submitted = bridge.call("diagnostic_submit", {{"args",
                                                        {{"description", "Giriş ekranı açılmıyor"},
                                                         {"include_logs", true},
                                                         {"severity", "user_report"},
                                                         {"client_state", state}}}});
    ASSERT_TRUE(submitted.ok) << submitted.value;
    EXPECT_EQ(bridge.finish(), 0);

    std::lock_guard lock(mutex);
    for (const auto& secret : secrets) EXPECT_FALSE(contains(received, secret)) << secret;
    const json body = json::parse(received);
    EXPECT_EQ(body["bundle"]["clientState"], (json{{"hbys", "bağlı (dr.ayse)"}, {"ayarlar", {{"tema", "koyu"}}}}));
    std::vector<std::string> page_lines;
    for (const auto& line : body["bundle"]["helvoLogTail"]) {
        const std::string text = line;
        if (contains(text, "[ui:")) page_lines.push_back(text.substr(text.find(" [")));
    }
    EXPECT_EQ(page_lines, (std::vector<std::string>{
                              " [ERROR] [ui:cloud-auth] token [REDACTED-SECRET]",
                              " [WARN] [ui:crypto] key [REDACTED-SECRET]",
                              " [ERROR] [ui:auth] parola [REDACTED-SECRET]",
                              " [WARN] [ui:cloud-auth] token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı",
                          }));
    // Every line still starts with its own time.
    const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[)");
    for (const auto& line : body["bundle"]["helvoLogTail"]) {
        EXPECT_TRUE(std::regex_search(line.get<std::string>(), stamped)) << line;
    }
    const std::string log = read_text(bridge.log_file());
    for (const auto& secret : secrets) EXPECT_FALSE(contains(log, secret)) << secret;
}

// The page sends its log in batches: a name at the end of one batch has its value at the start of the next, and
// neither the file nor the report carries the value. A change of user and the program's end write what is still
// held, and the next user's first line is no value of the one before's name.
TEST(DiagnosticsE2E, APageValueInTheBatchAfterItsNameReachesNeitherTheLogNorTheReport) {
    TempHome home;
    BridgeSession bridge(home.path());
    const auto batch = [&](const char* level, const char* scope, const std::string& message) {
        return bridge.call("frontend_log_batch", {{"entries", json::array({json::array({level, scope, message})})}}).ok;
    };
    ASSERT_TRUE(batch("info", "login", "Parola:"));
    ASSERT_TRUE(batch("info", "login", "TwoBatch_8106"));
    ASSERT_TRUE(batch("warn", "auth", "password:"));
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_TRUE(batch("info", "auth", "Ayse_8401 oturumu açıldı"));
    ASSERT_TRUE(batch("error", "exit", "token:"));
    auto bundle = bridge.call("diagnostic_collect_bundle", {{"lines", 2000}});
    ASSERT_TRUE(bundle.ok) << bundle.value;
    EXPECT_FALSE(contains(bundle.value.dump(), "TwoBatch_8106"));
    EXPECT_EQ(bridge.finish(), 0);

    const std::string log = read_text(bridge.log_file());
    std::vector<std::string> page_lines;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (contains(line, "[ui:")) page_lines.push_back(line.substr(line.find(" [")));
    }
    EXPECT_EQ(page_lines, (std::vector<std::string>{
                              " [INFO] [ui:login] Parola:",
                              " [INFO] [ui:login] [REDACTED-SECRET]",
                              " [WARN] [ui:auth] password:",
                              " [INFO] [ui:auth] Ayse_8401 oturumu açıldı",
                              " [ERROR] [ui:exit] token:",
                          }))
        << log;
}

// The cloud stand-in as scripts/run starts it: a loopback proxy that tunnels the built-in host to itself.
class CloudStandin {
public:
    explicit CloudStandin(const fs::path& cert_dir) {
        ProcessSpec spec;
        spec.program = testing::binary_path("/src/resources/node");
        spec.args = {testing::source_path("/cloud-standin/server.js"), "--cert-dir", cert_dir.string()};
        spec.stdin_mode = StdioMode::null;
        spec.stderr_mode = StdioMode::inherit;
        auto process = Process::spawn(spec);
        if (!process) throw std::runtime_error(process.error().message);
        process_.emplace(std::move(*process));
        LineReader reader(*process_->stdout_pipe());
        auto line = reader.next();
        if (!line || !*line) throw std::runtime_error("the cloud stand-in did not start");
        const json ready = json::parse(**line);
        port_ = ready["port"];
        cert_ = ready["cert"];
    }
    ~CloudStandin() {
        (void)process_->kill();
        (void)process_->wait();
    }
    std::string proxy() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& cert() const { return cert_; }
    // The service requests it has answered: [{method, path, status}].
    json requests() const { return test_route("/__standin/requests"); }
    // The problem reports it has received: [{id, body}].
    json diagnostics() const { return test_route("/__standin/diagnostics"); }

private:
    json test_route(const std::string& path) const {
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Get(path);
        return res ? json::parse(res->body) : json();
    }

    std::optional<Process> process_;
    int port_ = 0;
    std::string cert_;
};

// helvo under scripts/run: the window reaches the built-in cloud address through the stand-in. A report to that
// address takes the same route, trusting the stand-in's certificate there; another address is reached directly.
TEST(DiagnosticsE2E, AReportToTheBuiltInAddressTakesTheWindowsRouteToTheCloudStandin) {
    test::LoopbackServer direct;
    direct.server().Post("/me/diagnostics", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"id":"dogrudan"})", "application/json");
    });
    direct.start();
    TempHome home;
    CloudStandin cloud(home.path());
    BridgeSession bridge(home.path(),
                         {{"HELVO_CLOUD_STANDIN", cloud.proxy()}, {"HELVO_CLOUD_STANDIN_CERT", cloud.cert()}});
    const json report = {
        {"args", {{"description", "ekran donuyor"}, {"include_logs", false}, {"severity", "user_report"}}}};

    auto via_standin = bridge.call("diagnostic_submit", report);
    ASSERT_TRUE(via_standin.ok) << via_standin.value;
    EXPECT_EQ(via_standin.value["reportId"].get<std::string>().size(), 36u) << via_standin.value;
    EXPECT_EQ(cloud.requests(), json::array({{{"method", "POST"}, {"path", "/me/diagnostics"}, {"status", 201}}}));

    ASSERT_TRUE(bridge.call("cloud_set_api_url", {{"url", direct.url("")}}).ok);
    EXPECT_EQ(bridge.call("diagnostic_submit", report).value, (json{{"reportId", "dogrudan"}}));
    EXPECT_EQ(cloud.requests().size(), 1u);
    EXPECT_EQ(bridge.finish(), 0);
}

// Secrets of every kind the scrubber knows, each written as people and programs write it; `value(n)` is the n-th
// secret text the report must never carry, `written(n)` the text that holds it.
struct SecretKind {
    std::string name;
    std::function<std::string(const std::string&)> written;  // the text around a secret value
};

std::vector<SecretKind> secret_kinds() {
    const auto in = [](std::string before, std::string after = "") {
        return [before, after](const std::string& v) { return before + v + after; };
    };
    return {
        {"key=value with a tail", in("password=", " kuyruk")},
        {"JSON, a quote in the value", in(R"({"password":"ab\"cd)", R"("})")},
        {"element", in("<password>", "</password>")},
        {"arrow", in("password => ")},
        {"assignment", in("password := ")},
        {"JSON escapes", in(R"({\u0022password\u0022:\u0022)", R"(\u0022})")},
        {"URL-encoded", in("giris?password%3D", "%26a%3D1")},
        {"URL-encoded JSON", in("%22token%22%3A%22", "%22")},
        {"bearer", in("Authorization: Bearer ", "abcdefgh")},
        {"bearer, URL-encoded", in("Bearer%20", "abcdefgh")},
        {"digest", in(R"(Authorization: Digest username="ali", realm="h", response=")", "\"")},
        {"signed token", in("eyJhbGciOiJIUzI1NiJ9.", ".c2ln")},
        {"Turkish capitals", in("ŞİFRE: ")},
        {"Turkish capitals, token", in("BELİRTEÇ=")},
        {"possessive", in("HBYS ŞİFREM ")},
        {"possessive, lower case", in("şifrem ", " ama giriş olmuyor")},
        {"possessive and separator", in("parolam: ")},
        {"olarak", in("şifre olarak ", " girdim")},
        {"a name of two words", in("clientSecret ")},
        {"the value on the next line", in("password:\n")},
    };
}

// A unique secret value, and numbers that are secrets themselves (identity, phone, e-mail) in their forms.
std::string secret_value(int n) { return fmt::format("Gz{}Qv", n); }
std::vector<std::string> secret_numbers(int n) {
    const std::string tc = fmt::format("{}", 40000000000LL + 7919LL * n);
    const std::string phone = fmt::format("532{:03}{:04}", n % 1000, 1000 + n);
    return {tc,
            "TCKN" + tc,
            "hasta_" + tc + ".pdf",
            tc.substr(0, 3) + " " + tc.substr(3, 3) + " " + tc.substr(6, 3) + " " + tc.substr(9),
            "0" + phone.substr(0, 3) + " " + phone.substr(3, 3) + " " + phone.substr(6, 2) + " " + phone.substr(8),
            fmt::format("ayse{}@hastane.gov.tr", n),
            fmt::format("ayse{}%40hastane.gov.tr", n),
            fmt::format("ayse{}@hastane", n)};
}

// A problem report with a secret of every kind in every field: the description, the severity, the client state's
// texts, member names and numbers, and the log (the page's lines, and a line an older version left unscrubbed). The
// report the cloud stand-in receives holds none of them.
TEST(DiagnosticsE2E, AProblemReportWithASecretOfEachKindInEachFieldReachesTheServiceWithoutThem) {
    TempHome home;
    CloudStandin cloud(home.path());
    BridgeSession bridge(home.path(),
                         {{"HELVO_CLOUD_STANDIN", cloud.proxy()}, {"HELVO_CLOUD_STANDIN_CERT", cloud.cert()}});
    std::vector<std::string> secrets;  // every text that must not arrive
    int next = 0;
    // Every kind, each with a value of its own: one text per kind.
    const auto each_kind = [&] {
        std::vector<std::string> texts;
        for (const SecretKind& kind : secret_kinds()) {
            const std::string value = secret_value(++next);
            secrets.push_back(value);
            texts.push_back(kind.written(value));
        }
        for (const std::string& number : secret_numbers(++next)) {
            secrets.push_back(number);
            texts.push_back("kayıt " + number + " açıldı");
        }
        return texts;
    };
    // The same as one text of several lines.
    const auto every_kind = [&] {
        std::string text;
        for (const std::string& line : each_kind()) text += line + "\n";
        return text;
    };

    json entries = json::array();
    for (const std::string& text : each_kind()) entries.push_back(json::array({"warn", "rapor", text}));
    ASSERT_TRUE(bridge.call("frontend_log_batch", {{"entries", entries}}).ok);
    {
        std::ofstream log(bridge.log_file(), std::ios::app);
        log << "2026-01-01T00:00:00.000Z [INFO] [app:eski] " << every_kind();
    }
    const std::vector<std::string> numbers = secret_numbers(++next);
    secrets.insert(secrets.end(), numbers.begin(), numbers.end());
    const long long tc_number = std::stoll(numbers[0]);
    const long long phone_number = std::stoll("5" + numbers[4].substr(2, 2) + numbers[4].substr(5, 3) +
                                              numbers[4].substr(9, 2) + numbers[4].substr(12, 2));
    secrets.push_back(std::to_string(phone_number));
    const json client_state = {{"hbys", every_kind()},
                               {"ayrıntı", {{"notlar", json::array({every_kind(), every_kind()})}}},
                               {numbers[0], "üye adı olarak kimlik"},
                               {"kimlik", tc_number},
                               {"telefon", phone_number}};
    auto submitted = bridge.call("diagnostic_submit", {{"args",
                                                        {{"description", every_kind()},
                                                         {"include_logs", true},
                                                         {"severity", every_kind()},
                                                         {"access_token", nullptr},
                                                         {"client_state", client_state}}}});
    ASSERT_TRUE(submitted.ok) << submitted.value;
    EXPECT_EQ(bridge.finish(), 0);

    const json reports = cloud.diagnostics();
    ASSERT_EQ(reports.size(), 1u) << reports;
    const json& body = reports[0]["body"];
    const std::string sent = body.dump();
    for (const std::string& secret : secrets) EXPECT_FALSE(contains(sent, secret)) << secret << " in " << sent;
    // The report is whole: each field is there, and so are the page's lines, with their secrets masked.
    EXPECT_TRUE(contains(body["description"].get<std::string>(), "HBYS ŞİFREM [REDACTED-SECRET]"));
    EXPECT_TRUE(contains(body["severity"].get<std::string>(), "<password>[REDACTED-SECRET]</password>"));
    EXPECT_EQ(body["bundle"]["clientState"]["kimlik"], "[REDACTED-TC]");
    EXPECT_EQ(body["bundle"]["clientState"]["telefon"], "[REDACTED-PHONE]");
    EXPECT_TRUE(body["bundle"]["clientState"].contains("[REDACTED-TC]"));
    // (each line of an entry is a line of the page's own)
    std::size_t entry_lines = 0;
    for (const auto& entry : entries) entry_lines += 1 + std::ranges::count(entry[2].get<std::string>(), '\n');
    std::size_t page_lines = 0;
    for (const auto& line : body["bundle"]["helvoLogTail"])
        page_lines += contains(line.get<std::string>(), "[ui:rapor]");
    EXPECT_EQ(page_lines, entry_lines);
}

class UpdatesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = testing::minisign_key(home_.path(), "release");
        package_ = std::string(5000, 'k') + "sürüm paketi";
        write_text(home_.path() / "helvo.pkg", package_);
        signature_ = testing::minisign_sign(key_, home_.path() / "helvo.pkg");
    }

    std::map<std::string, std::string> env() const {
        return {{"HELVO_UPDATE_ENDPOINT", server_.endpoint()}, {"HELVO_UPDATE_PUBKEY", key_.public_key}};
    }
    fs::path staged() const { return home_.path() / ".config/helvo/updates/helvo-0.9.0.pkg"; }
    fs::path marker() const { return home_.path() / ".config/helvo/updater-first-check"; }
    std::vector<std::string> staging_files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home_.path() / ".config/helvo/updates", ec)) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }
    // The update notices the stand-in engine received, in order, each with whether it carried a payload.
    std::vector<std::string> engine_notices(BridgeSession& bridge) {
        std::vector<std::string> out;
        auto requests = bridge.standin("standin.requests");
        for (const auto& r : requests.value) {
            const std::string type = r["type"];
            if (type.starts_with("desktop.")) out.push_back(type + (r["hasPayload"].get<bool>() ? "+payload" : ""));
        }
        return out;
    }
    std::vector<json> progress(BridgeSession& bridge) {
        std::vector<json> out;
        for (const auto& [name, payload] : bridge.events()) {
            if (name == "updater://progress") out.push_back(payload);
        }
        return out;
    }

    TempHome home_;
    testing::UpdateServer server_;
    testing::MinisignKey key_;
    std::string package_;
    std::string signature_;
};

TEST_F(UpdatesE2E, TheFirstCheckHeaderLastsUntilACheckSucceeds) {
    BridgeSession bridge(home_.path(), env());
    // Answered once start-up is through, which made the secret and the marker.
    ASSERT_TRUE(bridge.call("diagnostic_log_dir_path").ok);
    ASSERT_TRUE(fs::exists(marker()));

    server_.answer(500, "{}");
    auto failed = bridge.call("check_for_update");
    EXPECT_FALSE(failed.ok) << "a failed check is not \"up to date\"";
    EXPECT_EQ(failed.value, "Güncelleme sunucusu şu an yanıt veremiyor. Biraz sonra yeniden deneyin.");
    EXPECT_TRUE(fs::exists(marker()));
    server_.answer(204);
    EXPECT_EQ(bridge.call("check_for_update").value, nullptr);
    EXPECT_FALSE(fs::exists(marker()));
    server_.offer("0.9.0", signature_);
    const int offer = bridge.send("check_for_update");
    ASSERT_TRUE(bridge.answer(offer));
    EXPECT_TRUE(raw_answer(bridge, offer).ends_with(R"("ok":{"version":"0.9.0","body":"Yenilikler"}})"))
        << raw_answer(bridge, offer);

    const auto checks = server_.checks();
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_TRUE(checks[0].first_check && checks[0].first_check_value == "1");
    EXPECT_TRUE(checks[1].first_check && checks[1].first_check_value == "1");
    EXPECT_FALSE(checks[2].first_check);
    for (const auto& check : checks) {
        EXPECT_EQ(check.install_id.size(), 36u);
        EXPECT_EQ(check.install_id, checks[0].install_id);
    }

    // Nothing newer at install time: null, and the engine hears nothing.
    ASSERT_TRUE(bridge.wait_engine_ready());
    server_.answer(204);
    EXPECT_EQ(bridge.call("install_update").value, nullptr);
    EXPECT_TRUE(engine_notices(bridge).empty());
    EXPECT_EQ(bridge.finish(), 0);

    const std::string log = read_text(bridge.log_file());
    for (const std::string line :
         {"[ERROR] [app:commands::updater] [helvo] updater: check başarısız — the update server answered with status "
          "500",
          "[ERROR] [app:commands::updater] [helvo] updater:   detay: Status(",
          "[INFO] [app:commands::updater] [helvo] updater: check başlıyor (current=0.8.3)",
          "[INFO] [app:commands::updater] [helvo] updater: güncel sürüm",
          "[INFO] [app:commands::updater] [helvo] updater: yeni sürüm bulundu — 0.8.3 → 0.9.0"}) {
        EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
    }
}

TEST_F(UpdatesE2E, AFailedCheckAnswersATextToActOnAndLogsTheUpdatersOwn) {
    struct Case {
        std::string name;
        std::function<std::map<std::string, std::string>()> env;  // the bridge's update settings
        std::string answered;
        std::string logged;  // the updater's text in the ERROR line
    };
    const std::vector<Case> cases = {
        {"unreachable",
         [&] {
             auto e = env();
             // A port nothing listens on: the connection is refused at once.
             e["HELVO_UPDATE_ENDPOINT"] = "http://127.0.0.1:9/latest?target={{target}}-{{arch}}";
             return e;
         },
         "Güncelleme sunucusuna ulaşılamadı. İnternet bağlantınızı denetleyip yeniden deneyin.",
         "check başarısız — the update server could not be reached"},
        {"unreadable manifest",
         [&] {
             server_.answer(200, "<html>bakım</html>");
             return env();
         },
         "Güncelleme sunucusunun yanıtı okunamadı. Biraz sonra yeniden deneyin.",
         "check başarısız — the release manifest could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        BridgeSession bridge(home.path(), c.env());
        auto answer = bridge.call("check_for_update");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.answered);
        EXPECT_EQ(bridge.finish(), 0);
        const std::string log = read_text(bridge.log_file());
        EXPECT_TRUE(contains(log, c.logged)) << log;
        EXPECT_TRUE(contains(log, "[helvo] updater:   caused by: ")) << log;
    }
}

TEST_F(UpdatesE2E, AFailedInstallTellsTheEngineAndStagesNothing) {
    BridgeSession bridge(home_.path(), env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    server_.offer("0.9.0", signature_);
    server_.serve(package_ + "değişti");
    auto refused = bridge.call("install_update");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "the update package's signature is not valid");
    EXPECT_EQ(engine_notices(bridge), (std::vector<std::string>{"desktop.prepareUpdate", "desktop.updateAborted"}));
    EXPECT_FALSE(progress(bridge).empty());
    EXPECT_TRUE(staging_files().empty());
    EXPECT_EQ(bridge.finish(), 0);

    const std::string log = read_text(bridge.log_file());
    for (const std::string line :
         {"[helvo] updater: desktop.prepareUpdate → {\"ok\":true}",
          "[helvo] updater: indirme tamamlandı, kurulum başlıyor",
          "[ERROR] [app:commands::updater] [helvo] updater: install_update başarısız — the update package's "
          "signature is not valid",
          "[helvo] updater:   caused by: the package's signature does not hold",
          "[helvo] updater: desktop.updateAborted → {\"ok\":true}"}) {
        EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
    }
}

TEST_F(UpdatesE2E, AVerifiedPackageIsStagedAndTheBridgeEndsWithoutAnswering) {
    BridgeSession bridge(home_.path(), env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    server_.offer("0.9.0", signature_);
    server_.serve(package_);
    const int id = bridge.send("install_update");
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_FALSE(bridge.answer(id, std::chrono::milliseconds(0)));
    EXPECT_EQ(read_text(staged()), package_);
    EXPECT_EQ(staging_files(), std::vector<std::string>{"helvo-0.9.0.pkg"});

    const auto events = progress(bridge);
    ASSERT_FALSE(events.empty());
    std::uint64_t previous = 0;
    for (const auto& p : events) {
        EXPECT_EQ(p.dump().rfind(R"({"downloaded":)", 0), 0u) << p;
        EXPECT_GT(p["downloaded"].get<std::uint64_t>(), previous);
        previous = p["downloaded"];
        EXPECT_EQ(p["total"], package_.size());
    }
    EXPECT_EQ(previous, package_.size());
    EXPECT_TRUE(contains(read_text(bridge.log_file()), "[helvo] updater: desktop.prepareUpdate → {\"ok\":true}"));
}

TEST_F(UpdatesE2E, WithTheEngineDownTheNoticesWarnAndTheInstallGoesOn) {
    BridgeSession bridge(home_.path(), env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    // (once the engine's output has closed, requests fail at once)
    ASSERT_TRUE(bridge.end_engine());

    // Chunked: no Content-Length, so every event's total is null.
    server_.offer("0.9.0", signature_);
    server_.serve(package_, true);
    bridge.send("install_update");
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_EQ(read_text(staged()), package_);
    const auto events = progress(bridge);
    ASSERT_FALSE(events.empty());
    for (const auto& p : events) EXPECT_EQ(p["total"], nullptr) << p;
    EXPECT_EQ(events.back()["downloaded"], package_.size());
    EXPECT_TRUE(contains(read_text(bridge.log_file()),
                         "[WARN] [app:commands::updater] [helvo] updater: desktop.prepareUpdate başarısız (güncelleme "
                         "sürüyor): Sidecar not running"));
}

}  // namespace
}  // namespace helvo::e2e
