#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "call_helper.h"
#include "commands/frontend_log.h"
#include "common/rfc3339.h"
#include "services/diagnostics/diagnostics.h"
#include "services/diagnostics/log.h"

using helvo::testing::call_command;
using nlohmann::json;

namespace {

struct Written {
    std::string level, target, message;
    bool operator==(const Written&) const = default;
    friend void PrintTo(const Written& w, std::ostream* out) {
        *out << "{" << w.level << ", " << w.target << ", \"" << w.message << "\"}";
    }
};

std::vector<Written> write_batch(const json& entries) {
    std::vector<Written> lines;
    helvo::commands::write_frontend_log_batch(entries, [&](std::string_view l, std::string_view t, std::string_view m) {
        lines.push_back({std::string(l), std::string(t), std::string(m)});
    });
    return lines;
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

TEST(FrontendLog, LevelsScopesAndMessages) {
    struct Case {
        json entry;
        Written line;
    };
    const Case cases[] = {
        {{{"level", "error"}, {"scope", "ipc"}, {"message", "m"}}, {"ERROR", "ui:ipc", "m"}},
        {{{"level", "warn"}, {"scope", "nav"}, {"message", "m"}}, {"WARN", "ui:nav", "m"}},
        {json::array({"ERROR", "ipc", "m"}), {"INFO", "ui:ipc", "m"}},
        {json::array({"Warn", "ipc", "m"}), {"INFO", "ui:ipc", "m"}},
        {json::array({"debug", "ipc", "m"}), {"INFO", "ui:ipc", "m"}},
        {json::array({"", "ipc", "m"}), {"INFO", "ui:ipc", "m"}},
        {json::array({"warn", repeat("a", 60), "m"}), {"WARN", "ui:" + repeat("a", 48), "m"}},
        {json::array({"warn", " / /  ", "m"}), {"WARN", "ui:ui", "m"}},
        {json::array({"warn", "", "m"}), {"WARN", "ui:ui", "m"}},
        {json::array({"info", "cloud sync:queue/retry", "m"}), {"INFO", "ui:cloudsyncqueueretry", "m"}},
        {json::array({"info", "şık-ı.2_Ⅷ²", "m"}), {"INFO", "ui:şık-ı.2_Ⅷ²", "m"}},
        {json::array({"info", "a\tb\u0301🙂\nc", "m"}), {"INFO", "ui:abc", "m"}},
        // 48 kept characters counted as characters, not bytes; what follows them is not looked at
        {json::array({"info", repeat("ş", 50), "m"}), {"INFO", "ui:" + repeat("ş", 48), "m"}},
        {json::array({"info", "x", repeat("a", 2500)}), {"INFO", "ui:x", repeat("a", 2000)}},
        {json::array({"info", "x", repeat("ğ", 2000)}), {"INFO", "ui:x", repeat("ğ", 2000)}},
        {json::array({"info", "x", repeat("ğ", 2001)}), {"INFO", "ui:x", repeat("ğ", 2000)}},
        {json::array({"info", "x", "satır 1\nsatır 2"}), {"INFO", "ui:x", "satır 1\nsatır 2"}},
        // The scope is the page's text too: scrubbed as it came, then cleaned (a secret is not joined to its name).
        {json::array({"warn", "login password=Gizli.42", "m"}), {"WARN", "ui:loginpasswordREDACTED-SECRET", "m"}},
        {json::array({"warn", "hasta 12345678901", "m"}), {"WARN", "ui:hastaREDACTED-TC", "m"}},
        {json::array({"warn", "ayse@hastane.gov.tr", "m"}), {"WARN", "ui:REDACTED-EMAIL", "m"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(helvo::commands::check_frontend_log_entry(c.entry), std::nullopt) << c.entry.dump();
        auto lines = write_batch(json::array({c.entry}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line) << c.entry.dump();
    }
}

// The entries of one scope are lines of one output: a name that ends its entry is written with the entries that
// bring its value, scrubbed as one text, at the level of the last; neither another level nor another scope's
// entries between end the wait. A message too long for the file is scrubbed before it is cut.
TEST(FrontendLog, AValueInTheNextEntryIsScrubbedWithItsName) {
    const auto batch = write_batch(
        json::array({json::array({"error", "console", "Authorization: Basic"}),
                     json::array({"error", "console", "YXlzZTpHaXpsaQ=="}),
                     json::array({"info", "console", "password:"}), json::array({"warn", "console", "Gizli.42"})}));
    EXPECT_EQ(batch, (std::vector<Written>{{"ERROR", "ui:console", "Authorization: Basic\n[REDACTED-SECRET]"},
                                           {"WARN", "ui:console", "password:\n[REDACTED-SECRET]"}}));
    const auto interleaved =
        write_batch(json::array({json::array({"info", "login", "password:"}), json::array({"info", "timer", "tick"}),
                                 json::array({"error", "login", "Interleave_15xyz"})}));
    EXPECT_EQ(interleaved, (std::vector<Written>{{"INFO", "ui:timer", "tick"},
                                                 {"ERROR", "ui:login", "password:\n[REDACTED-SECRET]"}}));
    const std::string key = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const auto cut = write_batch(json::array({json::array({"info", "x", repeat("x", 1968) + " " + key})}));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].message.find(key.substr(0, 16)), std::string::npos) << cut[0].message;
}

// The wait for a value outlives its batch: the page sends what it has every two seconds, so a name and its value
// may come in two batches. The wait ends soundly: a batch of its page without its place, its page loading anew, a
// change of user or the program's end write what is held as it stands, and a held line is never lost.
TEST(FrontendLog, AWaitGoesOnIntoThePagesNextBatchAndEndsWithIt) {
    struct Step {
        enum { batch, reload, end } kind;
        std::string page;
        json entries = json::array();
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<Written> lines;
    };
    const auto login = [](std::string level, std::string message) {
        return json::array({std::move(level), "login", std::move(message)});
    };
    json eight = json::array();
    for (int i = 0; i < 8; ++i) eight.push_back(login("info", "Parola:"));
    const Case cases[] = {
        {"the value at the start of the next batch",
         {{Step::batch, "main", {login("info", "Parola:")}}, {Step::batch, "main", {login("warn", "TwoBatch_8106")}}},
         {{"WARN", "ui:login", "Parola:\n[REDACTED-SECRET]"}}},
        {"the next batch without the place: the name is written as it stands, after that batch's lines",
         {{Step::batch, "main", {login("info", "Parola:")}},
          {Step::batch, "main", {json::array({"info", "timer", "tick"})}},
          {Step::batch, "main", {login("info", "Oturum açıldı")}}},
         {{"INFO", "ui:timer", "tick"}, {"INFO", "ui:login", "Parola:"}, {"INFO", "ui:login", "Oturum açıldı"}}},
        {"another window's batch neither brings the value nor ends the wait",
         {{Step::batch, "main", {login("info", "password:")}},
          {Step::batch, "report-7", {login("info", "Rapor hazır")}},
          {Step::batch, "main", {login("info", "Gizli_8201")}}},
         {{"INFO", "ui:login", "Rapor hazır"}, {"INFO", "ui:login", "password:\n[REDACTED-SECRET]"}}},
        {"a page that loads anew: what the one before held is written, and the new page's first line is its own",
         {{Step::batch, "main", {login("info", "password:")}},
          {Step::reload, "report-7"},
          {Step::reload, "main"},
          {Step::batch, "main", {login("info", "Giriş ekranı")}}},
         {{"INFO", "ui:login", "password:"}, {"INFO", "ui:login", "Giriş ekranı"}}},
        {"a change of user or the program's end: every page's wait is written",
         {{Step::batch, "main", {login("info", "password:")}},
          {Step::batch, "report-7", {json::array({"warn", "cloud", "token:"})}},
          {Step::end, ""},
          {Step::batch, "main", {login("info", "Ayse_8202")}}},
         {{"INFO", "ui:login", "password:"}, {"WARN", "ui:cloud", "token:"}, {"INFO", "ui:login", "Ayse_8202"}}},
        {"names held long enough are written, and the value in the next batch still goes",
         {{Step::batch, "main", eight}, {Step::batch, "main", {login("info", "Uzun_8203")}}},
         {{"INFO", "ui:login", "Parola:\nParola:\nParola:\nParola:\nParola:\nParola:\nParola:\nParola:"},
          {"INFO", "ui:login", "[REDACTED-SECRET]"}}},
        {"a private key printed across two batches",
         {{Step::batch,
           "main",
           {login("error", "-----BEGIN PRIVATE KEY-----"), login("error", "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC")}},
          {Step::batch,
           "main",
           {login("error", "BKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj"), login("error", "-----END PRIVATE KEY-----")}}},
         {{"ERROR", "ui:login", "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]\n-----END PRIVATE KEY-----"}}},
    };
    for (const auto& c : cases) {
        std::vector<Written> lines;
        {
            helvo::commands::PageLogWaits waits([&](std::string_view l, std::string_view t, std::string_view m) {
                lines.push_back({std::string(l), std::string(t), std::string(m)});
            });
            for (const Step& step : c.steps) {
                if (step.kind == Step::batch) waits.write_batch(step.page, step.entries);
                if (step.kind == Step::reload) waits.end_page(step.page);
                if (step.kind == Step::end) waits.end_all();
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Through the command into helvo.log and back out through the problem report: every line of an entry is written
// as the entry's own (its time, level and place), so an entry's text never makes a line another source's, and a
// value written apart from its name is no bare line either. The program's own line after a forged one stays whole.
TEST(FrontendLog, EveryLineOfAnEntryIsTheEntrysOwnInTheFileAndTheReport) {
    namespace log = helvo::services::diagnostics;
    const std::string forged = "2026-12-17T00:00:00.000Z [INFO] [app:sidecar] password:";
    ASSERT_TRUE(call_command("frontend_log_batch",
                             {{"entries", json::array({json::array({"info", "forge-8301", "sayfa yüklendi\n" + forged}),
                                                       json::array({"warn", "forge-8301b", "password:"})})}})
                    .ok);
    ASSERT_TRUE(call_command("frontend_log_batch",
                             {{"entries", json::array({json::array({"warn", "forge-8301b", "Gizli_8302"})})}})
                    .ok);
    log::info("helvo_lib::sidecar", "kaynak klasörü bulundu 8303");

    // The lines of this test (others may write to the same file meanwhile), each split into its time and the rest.
    const std::regex stamped(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)( .*)$)");
    const auto ours = [&](const std::vector<std::string>& lines) {
        std::vector<std::pair<std::string, std::string>> kept;
        for (const std::string& line : lines) {
            if (line.find("forge-8301") == std::string::npos && line.find("8303") == std::string::npos) continue;
            std::smatch parts;
            if (std::regex_match(line, parts, stamped)) {
                kept.emplace_back(parts[1], parts[2]);
            } else {
                kept.emplace_back("", line);
            }
        }
        return kept;
    };
    const std::vector<std::string> expected = {
        " [WARN] [ui:forge-8301b] password:",
        " [WARN] [ui:forge-8301b] [REDACTED-SECRET]",
        " [INFO] [ui:forge-8301] sayfa yüklendi",
        " [INFO] [ui:forge-8301] " + forged,
        " [INFO] [app:sidecar] kaynak klasörü bulundu 8303",
    };
    std::vector<std::string> file_lines;
    {
        std::ifstream in(log::log_file_path());
        for (std::string line; std::getline(in, line);) file_lines.push_back(line);
    }
    const auto bundle = log::build_diagnostic_bundle_from(log::log_file_path(), log::bundle_max_lines, std::nullopt,
                                                          helvo::UtcTime::from_unix_millis(0));
    for (const auto& [name, lines] :
         {std::pair{"helvo.log", file_lines},
          std::pair{"helvoLogTail", bundle["helvoLogTail"].get<std::vector<std::string>>()}}) {
        const auto kept = ours(lines);
        std::vector<std::string> rests;
        for (const auto& [time, rest] : kept) {
            EXPECT_FALSE(time.empty()) << name << ": a line with no time of its own: " << rest;
            rests.push_back(rest);
        }
        EXPECT_EQ(rests, expected) << name;
        // The lines of one message share its time.
        ASSERT_EQ(kept.size(), expected.size()) << name;
        EXPECT_EQ(kept[0].first, kept[1].first) << name;
        EXPECT_EQ(kept[2].first, kept[3].first) << name;
    }
}

TEST(FrontendLog, FirstTwoHundredInOrder) {
    json entries = json::array();
    for (int i = 0; i < 250; ++i) entries.push_back(json::array({"info", "s", std::to_string(i)}));
    auto lines = write_batch(entries);
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines.front().message, "0");
    EXPECT_EQ(lines.back().message, "199");
    EXPECT_TRUE(write_batch(json::array()).empty());
}

TEST(FrontendLog, MalformedBatchIsRefusedWhole) {
    const json good = {{"level", "info"}, {"scope", "s"}, {"message", "m"}};
    struct Case {
        json args;
        std::string detail;
    };
    auto batch = [](json entries) {
        json args = json::object();
        args["entries"] = std::move(entries);
        return args;
    };
    using A = json::array_t;
    const Case cases[] = {
        {json::object(), "command frontend_log_batch missing required key entries"},
        {batch(nullptr), "invalid type: null, expected a sequence"},
        {batch(good), "invalid type: map, expected a sequence"},
        {batch(A{good, {{"level", "info"}, {"scope", "s"}}}), "missing field `message`"},
        {batch(A{good, {{"level", 5}, {"scope", "s"}, {"message", "m"}}}),
         "invalid type: integer `5`, expected a string"},
        {batch(A{good, {{"level", "info"}, {"scope", nullptr}, {"message", "m"}}}),
         "invalid type: null, expected a string"},
        {batch(A{A{"info", "s"}}), "invalid length 2, expected struct FrontendLogEntry with 3 elements"},
        {batch(A{A{"info", "s", "m", "x"}}), "invalid length 4, expected struct FrontendLogEntry with 3 elements"},
        {batch(A{A{"info", "s", 1}}), "invalid type: integer `1`, expected a string"},
        {batch(A{good, "metin"}), "invalid type: string \"metin\", expected struct FrontendLogEntry"},
        {batch(A{nullptr}), "invalid type: null, expected struct FrontendLogEntry"},
    };
    for (const auto& c : cases) {
        auto a = call_command("frontend_log_batch", c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "invalid args `entries` for command `frontend_log_batch`: " + c.detail) << c.args.dump();
    }
    // A malformed entry past the 200th still refuses the batch.
    json entries = json::array();
    for (int i = 0; i < 230; ++i) entries.push_back(good);
    entries.push_back(json::array({"info"}));
    EXPECT_FALSE(call_command("frontend_log_batch", {{"entries", entries}}).ok);
}
