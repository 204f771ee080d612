// helvo-bridge as a process: transcripts of request lines and the lines expected back, and the page's log lines
// reaching helvo.log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "common/process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using helvo::testing::TempDir;

namespace {

struct BridgeRun {
    std::vector<std::string> out;
    int exit_code = -1;
};

// Feeds the lines to a fresh helvo-bridge whose home is `home`, closes its input and collects every output line.
BridgeRun run_bridge(const std::vector<std::string>& lines, const fs::path& home) {
    helvo::ProcessSpec spec;
    spec.program = helvo::testing::binary_path("/src/helvo-bridge");
    auto env = helvo::current_environment();
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    env.erase("HELVO_LOG_DEBUG");
    // The bridge has no window. Without a session bus, a display would let the credential store's start-up key
    // check wait for a keyring unlock prompt that nobody answers.
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    spec.environment = env;
    spec.stderr_mode = helvo::StdioMode::null;
    auto child = helvo::Process::spawn(spec);
    BridgeRun run;
    if (!child) return run;
    {
        auto in = child->take_stdin();
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        (void)in->write_all(text);
    }  // end of input
    auto out = child->take_stdout();
    helvo::LineReader reader(*out);
    while (auto line = reader.next()) {
        if (!*line) break;
        run.out.push_back(**line);
    }
    auto status = child->wait_for(std::chrono::seconds(20));
    if (!status) {
        (void)child->kill();
        return run;
    }
    run.exit_code = status->code;
    return run;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> transcripts() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(helvo::testing::source_path("/tests/dispatcher/transcripts"))) {
        if (e.path().extension() == ".txt") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Each transcript: "> " lines go in, "< " lines are expected out (in any order: tasks answer as they finish).
TEST(Bridge, Transcripts) {
    auto files = transcripts();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        std::vector<std::string> in, expected;
        std::ifstream f(file);
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind("> ", 0) == 0) in.push_back(line.substr(2));
            if (line.rfind("< ", 0) == 0) expected.push_back(line.substr(2));
        }
        TempDir home;
        auto run = run_bridge(in, home.path());
        EXPECT_EQ(run.exit_code, 0) << file;
        // Events (the engine announcing itself) count only in transcripts that expect some.
        auto is_event = [](const std::string& l) { return l.rfind("{\"event\":", 0) == 0; };
        if (std::none_of(expected.begin(), expected.end(), is_event)) std::erase_if(run.out, is_event);
        std::sort(expected.begin(), expected.end());
        std::sort(run.out.begin(), run.out.end());
        EXPECT_EQ(run.out, expected) << file.filename();
    }
}

TEST(Bridge, PageLogLinesReachTheLogFileScrubbedAndUnfiltered) {
    TempDir home;
    auto run = run_bridge(
        {R"({"id":1,"cmd":"frontend_log_batch","args":{"entries":[)"
         R"({"level":"debug","scope":"nav","message":"sayfa açıldı"},)"
         R"(["warn","ipc","istek reddedildi: Authorization Bearer abcdefghijklmnopqrstuvwxyz"],)"
         R"({"level":"error","scope":"cloud auth","message":"TC 10000000146 bulunamadı","extra":1}]}})",
         R"({"id":2,"cmd":"frontend_log_batch","args":{"entries":[["warn","ipc","yazılmamalı"],["warn"]]}})"},
        home.path());
    ASSERT_EQ(run.exit_code, 0);
    std::erase_if(run.out, [](const std::string& l) { return l.rfind("{\"event\":", 0) == 0; });
    std::sort(run.out.begin(), run.out.end());
    ASSERT_EQ(run.out.size(), 2u);
    EXPECT_EQ(run.out[0], R"({"id":1,"ok":null})");
    EXPECT_EQ(
        run.out[1],
        R"({"id":2,"err":"invalid args `entries` for command `frontend_log_batch`: invalid length 1, expected struct FrontendLogEntry with 3 elements"})");

    const std::string log = read_file(home.path() / ".config/helvo/logs/helvo.log");
    std::vector<std::string> lines;
    std::istringstream s(log);
    for (std::string l; std::getline(s, l);) {
        if (l.find("[ui:") != std::string::npos) lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 3u) << log;
    // Past the level filter: a debug word is written as INFO even though debug records are off.
    EXPECT_NE(lines[0].find(" [INFO] [ui:nav] sayfa açıldı"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" [WARN] [ui:ipc] "), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << "token scrubbed";
    EXPECT_NE(lines[2].find(" [ERROR] [ui:cloudauth] "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find("10000000146"), std::string::npos) << "identity number scrubbed";
    EXPECT_EQ(log.find("yazılmamalı"), std::string::npos) << "a refused batch writes nothing";
}

namespace {

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

}  // namespace

// A line nested deeper than any message may be is refused by the reader with its error line, under the line's own
// id wherever the id stands (null when the id itself is what nests too deep); the process lives on and answers what
// follows. The limit is the messages' 128 levels, the request object counting as the first.
TEST(Bridge, DeepLinesAreRefusedUnderTheirOwnIdAndTheBridgeAnswersTheNextCall) {
    struct Case {
        std::string what;
        std::string line;
        std::size_t limit_column;  // where the 129th level opens
        std::string id;            // as answered
    };
    std::vector<Case> cases;
    for (const std::size_t levels : {std::size_t{100000}, std::size_t{1000000}}) {
        const std::string id_prefix = R"({"id":)";
        cases.push_back({"id " + std::to_string(levels), id_prefix + nested_arrays(levels) + R"(,"cmd":"file_exists"})",
                         id_prefix.size() + 128, "null"});
        const std::string payload_prefix =
            R"({"id":)" + std::to_string(levels) + R"(,"cmd":"sidecar_request","args":{"msgType":"x","payload":)";
        cases.push_back({"payload " + std::to_string(levels), payload_prefix + nested_arrays(levels) + "}}",
                         payload_prefix.size() + 127, std::to_string(levels)});
    }
    // the id after the deep arguments, a text id, and one just past the limit
    const std::string args_first = R"({"cmd":"sidecar_request","args":{"msgType":"x","payload":)";
    cases.push_back(
        {"id last", args_first + nested_arrays(5000) + R"(},"id":"son"})", args_first.size() + 127, R"("son")"});
    const std::string just_past = R"({"id":"sinir","cmd":"sidecar_request","args":{"msgType":"x","payload":)";
    cases.push_back({"just past", just_past + nested_arrays(127) + "}}", just_past.size() + 127, R"("sinir")"});
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        lines.push_back(c.line);
        lines.push_back(R"({"id":")" + c.what + R"(","cmd":"check_app_translocation"})");
    }
    // The deepest line that is still a message: its id is answered as sent.
    const std::string deepest_id = nested_arrays(127);
    lines.push_back(R"({"id":)" + deepest_id + R"(,"cmd":"check_app_translocation"})");

    TempDir home;
    auto run = run_bridge(lines, home.path());
    EXPECT_EQ(run.exit_code, 0) << "the bridge ends normally at the end of its input";
    std::erase_if(run.out, [](const std::string& l) { return l.rfind("{\"event\":", 0) == 0; });
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(R"({"id":)" + c.id +
                           R"(,"err":"bad request line: recursion limit exceeded at line 1 column )" +
                           std::to_string(c.limit_column) + R"("})");
        expected.push_back(R"({"id":")" + c.what + R"(","ok":false})");
    }
    expected.push_back(R"({"id":)" + deepest_id + R"(,"ok":false})");
    EXPECT_EQ(run.out, expected);
}
