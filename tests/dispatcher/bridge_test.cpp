// helvo-bridge as a process: transcripts of request lines and the lines expected back, and the page's log lines
// reaching helvo.log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    spec.program = HELVO_BINARY_DIR "/src/helvo-bridge";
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
    for (const auto& e : fs::directory_iterator(HELVO_SOURCE_DIR "/tests/dispatcher/transcripts")) {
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
    EXPECT_EQ(run.out[1],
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
