// The diagnostics bundle: which lines of the log history make the tail, in which order, and the bundle's shape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../helvo_core/test_support.h"
#include "services/diagnostics/diagnostics.h"

namespace helvo {
namespace {

using testing::TempDir;
using testing::write_file;

std::string numbered(const std::string& prefix, int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + "\n";
    return out;
}

std::vector<std::string> numbered_lines(const std::string& prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LogTail, LinesOfTheHistoryOldestFirstTheNewestKept) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;  // name in the log folder, content
        std::size_t count;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no files at all", {}, 500, {}},
        {"a count of zero reads nothing", {{"helvo.log", "a\nb\n"}}, 0, {}},
        {"490 of .1, then the 10 of the log file",
         {{"helvo.log", numbered("new", 10)}, {"helvo.log.1", numbered("old", 3000)}},
         500,
         concat(numbered_lines("old", 2511, 3000), numbered_lines("new", 1, 10))},
        {"rotated files oldest first: .3, .2, .1, then the log file",
         {{"helvo.log.1", "one\n"}, {"helvo.log.3", "three\n"}, {"helvo.log", "now\n"}, {"helvo.log.2", "two\n"}},
         500,
         {"three", "two", "one", "now"}},
        {"CR before LF dropped, a lone CR kept, a last line without LF counts",
         {{"helvo.log", "crlf\r\nlone\rcr\n\r\nlast\r"}},
         500,
         {"crlf", "lone\rcr", "", "last\r"}},
        {"a file stops at its first line that is not UTF-8; the next file is still read",
         {{"helvo.log.1", "good\nbad \xC3\x28 byte\nnever read\n"}, {"helvo.log", "after\n"}},
         500,
         {"good", "after"}},
        {"an overlong form is not UTF-8 either", {{"helvo.log", "ok\n\xC0\xAF\n"}}, 500, {"ok"}},
        {"Turkish text is kept whole", {{"helvo.log", "ğüşıöç İ\n"}}, 500, {"ğüşıöç İ"}},
        {"lines longer than the read buffer", {{"helvo.log", std::string(20000, 'x') + "\nend\n"}}, 1, {"end"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [name, content] : c.files) write_file(dir.path() / name, content);
        EXPECT_EQ(services::diagnostics::read_log_tail(dir.path() / "helvo.log", c.count), c.expected) << c.what;
    }
}

TEST(DiagnosticBundle, MembersInOrderCountCappedAndClientStateOnlyWhenGiven) {
    TempDir dir;
    write_file(dir.path() / "helvo.log", numbered("line", 3000));
    write_file(dir.path() / "helvo.log.1", numbered("older", 3000));
    const auto now = UtcTime::from_unix_millis(1'765'000'000'123);

    auto bundle =
        services::diagnostics::build_diagnostic_bundle_from(dir.path() / "helvo.log", std::nullopt, std::nullopt, now);
    std::vector<std::string> keys;
    for (const auto& [key, value] : bundle.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"appVersion", "os", "arch", "helvoLogTail", "sidecarLogTail", "generatedAt"}));
    EXPECT_EQ(bundle["appVersion"], "0.8.3");
    EXPECT_EQ(bundle["os"], "linux");
    EXPECT_EQ(bundle["arch"], "x86_64");
    EXPECT_EQ(bundle["helvoLogTail"].size(), 500u);
    EXPECT_EQ(bundle["helvoLogTail"].back(), "line3000");
    EXPECT_EQ(bundle["sidecarLogTail"], nlohmann::ordered_json::array());
    EXPECT_EQ(bundle["generatedAt"], "2025-12-06T05:46:40.123Z");

    bundle = services::diagnostics::build_diagnostic_bundle_from(dir.path() / "helvo.log", 5000,
                                                                 nlohmann::json{{"view", "home"}}, now);
    EXPECT_EQ(bundle["helvoLogTail"].size(), 2000u);
    EXPECT_EQ(bundle["helvoLogTail"].front(), "line1001");
    EXPECT_EQ(bundle.back(), nlohmann::ordered_json({{"view", "home"}}));
    EXPECT_TRUE(bundle.contains("clientState"));
}

// The log tail is scrubbed source by source: a value awaited by a line of one source is read from that source's
// next line, never from another's, and a message of one source's lines that names a key's header loses none of
// the lines after it.
TEST(DiagnosticBundle, LogTailIsScrubbedSourceBySource) {
    TempDir dir;
    write_file(dir.path() / "helvo.log",
               "  password: Gizli.Devam42\n"  // (the rest of a message whose first line lies before the tail)
               "2026-12-01T08:00:00.000Z [INFO] [ui:login] password:\n"
               "2026-12-01T08:00:00.100Z [WARN] [app:sidecar] engine restarted after 2 s\n"
               "2026-12-01T08:00:01.000Z [STDERR] [engine] Authorization: Basic\n"
               "2026-12-01T08:00:01.100Z [STDERR] [engine]   YXlzZTpHaXpsaQ==\n"
               "2026-12-01T08:00:02.000Z [ERROR] [app:keys] key file must begin with \"-----BEGIN PRIVATE KEY-----\"\n"
               "2026-12-01T08:00:02.100Z [INFO] [app:run] step 1 of 2 ok\n"
               "2026-12-01T08:00:02.200Z [INFO] [app:run] step 2 of 2 ok\n");
    const auto tail = services::diagnostics::build_diagnostic_bundle_from(
        dir.path() / "helvo.log", std::nullopt, std::nullopt, UtcTime::from_unix_millis(0))["helvoLogTail"];
    EXPECT_EQ(tail, nlohmann::ordered_json::parse(R"([
        "  password: [REDACTED-SECRET]",
        "2026-12-01T08:00:00.000Z [INFO] [ui:login] password:",
        "2026-12-01T08:00:00.100Z [WARN] [app:sidecar] engine restarted after 2 s",
        "2026-12-01T08:00:01.000Z [STDERR] [engine] Authorization: Basic",
        "2026-12-01T08:00:01.100Z [STDERR] [engine]   [REDACTED-SECRET]",
        "2026-12-01T08:00:02.000Z [ERROR] [app:keys] key file must begin with \"-----BEGIN PRIVATE KEY-----\"",
        "2026-12-01T08:00:02.100Z [INFO] [app:run] step 1 of 2 ok",
        "2026-12-01T08:00:02.200Z [INFO] [app:run] step 2 of 2 ok"
    ])"))
        << tail.dump(2);
}

// The page's state can hold sign-in material; the bundle (the preview and the report alike) never carries a member
// whose name says it is a secret, at any depth, while every other member stays as the page gave it.
TEST(DiagnosticBundle, ClientStateLosesMembersNamedAsSecrets) {
    struct Case {
        std::string name;
        bool secret;
    };
    const Case names[] = {
        {"refreshToken", true},
        {"access_token", true},
        {"TOKEN", true},
        {"password", true},
        {"userPassword", true},
        {"parola", true},
        {"PAROLA", true},
        {"şifre", true},
        {"ŞİFRE", true},
        {"ŞIFRE", true},
        {"hesapSifre", true},
        {"clientSecret", true},
        {"apiKey", true},
        {"KEY", true},
        {"pass", true},
        {"PASS", true},
        {"userPass", true},
        {"pass_hash", true},
        {"pwd", true},
        {"dbPwd", true},
        {"pw", true},
        {"userPW", true},
        {"db-pw", true},
        {"credentials", true},
        {"hbysCredential", true},
        {"session", true},
        {"sessionId", true},
        {"JSESSIONID", true},
        // the scrubber's Turkish key words, in their forms and spellings
        {"jetonum", true},
        {"BELİRTEÇ", true},
        {"belirtecLerimiz", true},
        {"parolanızı", true},
        {"ŞİFREMLE", true},
        {"yeniSifresiyle", true},
        {"PIN", true},
        {"pinKodu", true},
        {"setCookie", true},
        {"mapping", false},
        {"pinned", false},
        {"bypass", false},
        {"passenger", false},
        {"upward", false},
        {"compass", false},
        {"hbys", false},
        {"konsültasyon", false},
        {"nöbet modu", false},
        {"güncelleme", false},
        {"oturum", false},
        {"", false},
    };
    for (const auto& c : names) EXPECT_EQ(services::diagnostics::is_secret_member_name(c.name), c.secret) << c.name;

    TempDir dir;
    const nlohmann::json state = nlohmann::json::parse(R"J({
        "hbys": "bağlı (dr.ayse)",
        "refreshToken": "rt-1",
        "oturum": {"Access_Token": "at-1", "kullanıcı": "u1", "ayarlar": [{"apiKey": "k"}, {"tema": "koyu"}]},
        "liste": [["şifre"], {"ŞİFRE": "x", "sayı": 3}]
    })J");
    const auto bundle = services::diagnostics::build_diagnostic_bundle_from(dir.path() / "helvo.log", 0, state,
                                                                            UtcTime::from_unix_millis(0));
    EXPECT_EQ(nlohmann::json(bundle["clientState"]), nlohmann::json::parse(R"J({
        "hbys": "bağlı (dr.ayse)",
        "oturum": {"kullanıcı": "u1", "ayarlar": [{}, {"tema": "koyu"}]},
        "liste": [["şifre"], {"sayı": 3}]
    })J"))
        << "names decide, never values";
}

}  // namespace
}  // namespace helvo
