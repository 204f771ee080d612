// helvo and helvo-bridge as processes, each run on a private home (HOME and the XDG folders in a temporary
// folder), so the crash marker, the log and the key files are theirs alone.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "common/atomic_file.h"
#include "common/process.h"
#include "services/keys/crypto.h"
#include "services/keys/master_key.h"
#include "startup.h"

namespace helvo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::vector<std::uint8_t> random_key() {
    std::vector<std::uint8_t> key(32);
    EXPECT_TRUE(services::keys::fill_random(key).has_value());
    return key;
}

struct Finished {
    std::vector<std::string> out;  // standard output, line by line
    std::string err;               // standard error
    std::optional<ExitStatus> status;
};

// A started program with its standard error drained on a thread of its own, so that neither pipe can stall it.
class Running {
public:
    explicit Running(Process process) : process_(std::move(process)) {
        in_ = process_.take_stdin();
        out_ = process_.take_stdout();
        if (out_) reader_.emplace(*out_);
        if (auto err = process_.take_stderr()) {
            err_pipe_.emplace(std::move(*err));
            drain_ = std::jthread([this] {
                char buffer[4096];
                while (true) {
                    auto n = err_pipe_->read_some(buffer);
                    if (!n || *n == 0) break;
                    err_.append(buffer, *n);
                }
            });
        }
    }

    void send(const std::string& line) { ASSERT_TRUE(in_ && in_->write_all(line + "\n").has_value()); }
    // The same for a program that may be killed meanwhile: whether the line went in.
    bool try_send(const std::string& line) { return in_ && in_->write_all(line + "\n").has_value(); }

    // Reads output lines until one starts with `prefix` (that line is answered); nothing at the end of output.
    std::optional<std::string> read_until(const std::string& prefix) {
        while (reader_) {
            auto line = reader_->next();
            if (!line || !*line) return std::nullopt;
            out_lines_.push_back(**line);
            if (out_lines_.back().starts_with(prefix)) return out_lines_.back();
        }
        return std::nullopt;
    }

    void kill() { ASSERT_TRUE(process_.kill().has_value()); }
    void signal(int number) { ASSERT_EQ(::kill(static_cast<pid_t>(process_.id()), number), 0); }

    // Reads the rest of the output with the input left open, and waits for the end.
    Finished read_rest() {
        while (read_until("\x01")) {}
        Finished done;
        done.status = process_.wait_for(30s);
        if (!done.status) (void)process_.kill(), (void)process_.wait();
        if (in_) in_->close();
        if (drain_.joinable()) drain_.join();
        done.out = out_lines_;
        done.err = err_;
        return done;
    }

    // Closes the input, reads the rest of the output and waits for the end.
    Finished finish() {
        if (in_) in_->close();
        while (read_until("\x01")) {}
        Finished done;
        done.status = process_.wait_for(30s);
        if (!done.status) (void)process_.kill(), (void)process_.wait();
        if (drain_.joinable()) drain_.join();
        done.out = out_lines_;
        done.err = err_;
        return done;
    }

private:
    Process process_;
    std::optional<PipeEnd> in_, out_, err_pipe_;
    std::optional<LineReader> reader_;
    std::vector<std::string> out_lines_;
    std::string err_;
    std::jthread drain_;
};

class StartupProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/helvo-startproc-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        home_ = templ;
        // This process uses the same folders when it prepares key files for the programs.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR",
                                 "HELVO_DATA_DIR", "HELVO_LOG_DEBUG"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
        ::setenv("TMPDIR", home_.c_str(), 1);
        ::unsetenv("HELVO_DATA_DIR");
        ::unsetenv("HELVO_LOG_DEBUG");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    Running start(const std::string& program, std::vector<std::string> args = {}) {
        ProcessSpec spec;
        spec.program = helvo::testing::binary_path("/src/") + program;
        spec.args = std::move(args);
        Environment env = current_environment();
        // Neither program opens a window here. Without a session bus, a display would also let the credential
        // store start one whose keyring waits for an unlock prompt nobody answers (its full time-out per call).
        env.erase("DISPLAY");
        env.erase("WAYLAND_DISPLAY");
        spec.environment = env;
        auto process = Process::spawn(spec);
        EXPECT_TRUE(process.has_value()) << (process ? "" : process.error().message);
        return Running(std::move(*process));
    }

    fs::path helvo_dir() const { return home_ / ".config/helvo"; }
    fs::path marker() const { return helvo_dir() / "logs/.running"; }
    std::string log_text() const { return read_text(helvo_dir() / "logs/helvo.log"); }

    // Asks a fresh bridge whether its start found a crash marker, then lets it end normally.
    std::optional<std::string> previous_crash_answer() {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"diagnostic_previous_crash"})");
        auto answer = bridge.read_until(R"({"id":1,)");
        auto done = bridge.finish();
        EXPECT_TRUE(done.status && done.status->success()) << done.err;
        return answer;
    }

    fs::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StartupProcess, KilledBridgeLeavesTheMarkerThatTheNextStartReportsAndANormalEndRemovesIt) {
    EXPECT_EQ(previous_crash_answer(), R"({"id":1,"ok":false})") << "first start on a clean machine";
    EXPECT_FALSE(fs::exists(marker())) << "a normal end removes the marker";

    {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"diagnostic_previous_crash"})");
        ASSERT_EQ(bridge.read_until(R"({"id":1,)"), R"({"id":1,"ok":false})");
        EXPECT_TRUE(fs::exists(marker())) << "the marker stands while the program runs";
        bridge.kill();
        auto done = bridge.finish();
        ASSERT_TRUE(done.status.has_value());
        EXPECT_EQ(done.status->signal, SIGKILL);
    }
    EXPECT_TRUE(fs::exists(marker()));

    EXPECT_EQ(previous_crash_answer(), R"({"id":1,"ok":true})");
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_EQ(previous_crash_answer(), R"({"id":1,"ok":false})") << "one crash is reported once";

    const std::string log = log_text();
    EXPECT_EQ(count_of(log, "helvo startup — version=0.8.3 previous_crash=true"), 1u) << log;
    EXPECT_EQ(count_of(log, "helvo startup — version=0.8.3 previous_crash=false"), 3u) << log;
}

TEST_F(StartupProcess, BridgeRefusesToStartWhenTheDeviceKeyNoLongerOpensItsKeyCheckFile) {
    // The device key on disk and a key-check file written under another key: the data was sealed elsewhere.
    ASSERT_TRUE(services::keys::write_key_file(services::keys::key_file_paths(std::nullopt).primary, random_key(), true)
                    .has_value());
    ASSERT_TRUE(services::keys::write_canary(services::keys::canary_path(std::nullopt), random_key()).has_value());
    const std::string broken_queue = "[{\"userId\":";
    std::ofstream(helvo_dir() / "usage-queue.json") << broken_queue;

    auto bridge = start("helvo-bridge");
    bridge.send(R"({"id":1,"cmd":"diagnostic_previous_crash"})");
    auto done = bridge.finish();

    ASSERT_TRUE(done.status.has_value());
    EXPECT_EQ(done.status->signal, 0);
    EXPECT_NE(done.status->code, 0);
    EXPECT_NE(done.err.find(std::string(key_mismatch_fatal_text)), std::string::npos) << done.err;
    EXPECT_TRUE(done.out.empty()) << "no call answered, no engine announced: " << done.out.front();
    EXPECT_TRUE(fs::exists(marker())) << "a refused start counts as a crash at the next start";
    EXPECT_EQ(read_text(helvo_dir() / "usage-queue.json"), broken_queue) << "no step after the key check ran";

    const std::string log = log_text();
    EXPECT_NE(log.find(std::string(key_mismatch_warning)), std::string::npos) << log;
    EXPECT_EQ(log.find("[usage]"), std::string::npos) << log;

    // The next start is refused again, and says that the previous one did not end normally.
    auto again = start("helvo-bridge").finish();
    ASSERT_TRUE(again.status.has_value());
    EXPECT_NE(again.status->code, 0);
    EXPECT_NE(again.err.find("previous_crash=true"), std::string::npos) << again.err;
}

TEST_F(StartupProcess, HelvoWithoutADisplayStopsCleanlyBeforeAnyWindow) {
    auto done = start("helvo").finish();
    ASSERT_TRUE(done.status.has_value());
    EXPECT_EQ(done.status->signal, 0) << done.err;
    EXPECT_NE(done.status->code, 0);
    EXPECT_NE(done.err.find("Helvo uygulaması oluşturulamadı: Pencere açılamadı: ekran bağlantısı yok"),
              std::string::npos)
        << done.err;
    // The services were started before the window was tried; the stop leaves the marker like any fatal stop.
    EXPECT_NE(log_text().find("[crypto] canary"), std::string::npos) << log_text();
    EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(StartupProcess, OnlyTheExactSmokeArgumentRunsTheSelfTest) {
    struct Case {
        std::vector<std::string> args;
        bool self_test;
    };
    const Case cases[] = {
        {{"--verbose", "--smoke"}, true},
        {{"--SMOKE"}, false},
        {{"--smoke=1"}, false},
        {{"-smoke"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::error_code ec;
        fs::remove_all(helvo_dir(), ec);
        auto done = start("helvo", c.args).finish();
        ASSERT_TRUE(done.status.has_value());
        if (c.self_test) {
            EXPECT_EQ(done.status->code, 0) << done.err;
            EXPECT_NE(done.err.find("[smoke] PASS — engine.ready + ping/pong"), std::string::npos) << done.err;
            EXPECT_TRUE(fs::exists(home_ / "helvo-smoke.log"));
            EXPECT_FALSE(fs::exists(helvo_dir() / "logs")) << "the self-test neither logs nor marks a run";
        } else {
            EXPECT_NE(done.status->code, 0);
            EXPECT_EQ(done.err.find("[smoke]"), std::string::npos) << done.err;
            EXPECT_NE(done.err.find("helvo startup — version=0.8.3"), std::string::npos) << done.err;
        }
    }
}

// Temporaries of write_file_atomic ("<name>.tmp.<ns>-<pid>-<seq>") in the folders helvo writes, by folder.
std::vector<fs::path> atomic_temporaries(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (parse_atomic_temp_name(it->path().filename().string())) found.push_back(it->path());
        }
    }
    return found;
}

void plant(const fs::path& path, std::string_view bytes, std::chrono::seconds age = std::chrono::seconds(0)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Saves killed half-way leave their temporaries; the next start removes them before it writes anything, keeps the
// one a running writer is still filling, counts them in one INFO line, and reads the configuration and the keys
// that were saved whole.
TEST_F(StartupProcess, TemporariesOfKilledSavesAreRemovedAtTheNextStart) {
    const std::string big(1 << 20, 'b');
    std::string key_u1;
    {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"set_current_user","args":{"userId":"u1"}})");
        ASSERT_EQ(bridge.read_until(R"({"id":1,)"), R"({"id":1,"ok":null})");
        bridge.send(R"({"id":2,"cmd":"crypto_provision_master_key","args":{"userId":"u1"}})");
        auto provisioned = bridge.read_until(R"({"id":2,)");
        ASSERT_TRUE(provisioned && provisioned->starts_with(R"({"id":2,"ok":")")) << provisioned.value_or("");
        key_u1 = provisioned->substr(14, provisioned->size() - 16);
        EXPECT_TRUE(bridge.finish().status->success());
    }

    // Rounds of saves (1 MiB each) and key provisioning, each ended by kill -9 at a different moment.
    int next_id = 10;
    for (int round = 0; round < 6; ++round) {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"check_app_translocation"})");
        ASSERT_TRUE(bridge.read_until(R"({"id":1,)")) << "round " << round;
        for (int i = 0; i < 12; ++i) {
            bridge.send(R"({"id":)" + std::to_string(next_id++) +
                        R"(,"cmd":"config_set","args":{"key":"automations","value":{"big":")" + big + R"(","n":)" +
                        std::to_string(i) + "}}}");
            // a key is provisioned for the user served
            const std::string user = "k" + std::to_string(round) + "-" + std::to_string(i);
            bridge.send(R"({"id":)" + std::to_string(next_id++) + R"(,"cmd":"set_current_user","args":{"userId":")" +
                        user + R"("}})");
            bridge.send(R"({"id":)" + std::to_string(next_id++) +
                        R"(,"cmd":"crypto_provision_master_key","args":{"userId":")" + user + R"("}})");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 37 * round));
        bridge.kill();
        auto done = bridge.finish();
        ASSERT_TRUE(done.status.has_value());
        EXPECT_EQ(done.status->signal, SIGKILL) << "round " << round;
    }

    // Besides what the kills left: a key temporary and a user folder's one of writers that ended, the temporary of
    // a second program still writing (this test process stands in for it), and one of a running process's id
    // that is older than an hour (the id was reused).
    const fs::path credentials = helvo_dir() / "credentials";
    const fs::path user_folder = helvo_dir() / "data" / "users" / "u1";
    const std::string own = std::to_string(::getpid());
    const std::string ended = "999999999";  // beyond any process id this system hands out
    plant(credentials / (".master-yarim.tmp.1-" + ended + "-0"), std::string(32, '\x5a'));
    plant(user_folder / ("alarm-rules.tmp.2-" + ended + "-0"), "{");
    const fs::path in_progress = helvo_dir() / ("config.tmp.3-" + own + "-0");
    plant(in_progress, "{");
    plant(helvo_dir() / ("usage-queue.tmp.4-" + own + "-1"), "[", std::chrono::hours(2));
    // A package download of a killed update and one that this (running) process still receives.
    const fs::path updates = helvo_dir() / "updates";
    plant(updates / (".download-" + ended + "-AbC123"), std::string(4096, 'p'));
    const fs::path download_in_progress = updates / (".download-" + own + "-XyZ789");
    plant(download_in_progress, "p");

    const std::vector<fs::path> folders = {helvo_dir(), credentials, helvo_dir() / "logs", helvo_dir() / "data",
                                           user_folder};
    const auto before = atomic_temporaries(folders);
    const std::size_t expected_removed = before.size() - 1 + 1;  // one of the two downloads too
    ASSERT_GE(expected_removed, 3u);

    auto bridge = start("helvo-bridge");
    bridge.send(R"({"id":1,"cmd":"config_get","args":{"key":"general"}})");
    auto general = bridge.read_until(R"({"id":1,)");
    ASSERT_TRUE(general && general->starts_with(R"({"id":1,"ok":{)")) << general.value_or("");
    bridge.send(R"({"id":20,"cmd":"set_current_user","args":{"userId":"u1"}})");
    ASSERT_EQ(bridge.read_until(R"({"id":20,)"), R"({"id":20,"ok":null})");
    bridge.send(R"({"id":2,"cmd":"crypto_get_master_key","args":{"userId":"u1"}})");
    EXPECT_EQ(bridge.read_until(R"({"id":2,)"), R"({"id":2,"ok":")" + key_u1 + R"("})");
    bridge.send(R"({"id":3,"cmd":"config_get","args":{"key":"automations"}})");
    auto automations = bridge.read_until(R"({"id":3,)");
    ASSERT_TRUE(automations.has_value());
    EXPECT_TRUE(automations->starts_with(R"({"id":3,"ok":{"big":")") || *automations == R"({"id":3,"ok":{}})")
        << "the configuration holds one whole save: " << automations->substr(0, 40);
    auto done = bridge.finish();
    EXPECT_TRUE(done.status && done.status->success()) << done.err;

    EXPECT_EQ(atomic_temporaries(folders), std::vector<fs::path>{in_progress});
    EXPECT_FALSE(fs::exists(updates / (".download-" + ended + "-AbC123")));
    EXPECT_TRUE(fs::exists(download_in_progress));
    const std::string whole_log = log_text();
    const std::string log = whole_log.substr(whole_log.rfind("helvo startup — "));
    EXPECT_EQ(count_of(log, "[startup] yarım kalmış geçici dosyalar silindi: " + std::to_string(expected_removed)), 1u)
        << log;
    EXPECT_EQ(log.find("yarim"), std::string::npos) << "no temporary is named in the log";
}

// A folder where helvo expects one of its files is that file's unreadable case, never an abort: the configuration
// falls back to its defaults, the install secret is made anew for the run, and a command whose file it is answers
// with an error. The files are those a session of commands makes on a fresh home, plus those read but never made.
TEST_F(StartupProcess, AFolderAtAnyFileItReadsNeitherStopsTheStartNorACommand) {
    const std::vector<std::string> session = {
        R"({"id":1,"cmd":"diagnostic_previous_crash"})",
        R"({"id":2,"cmd":"config_get","args":{"key":"general"}})",
        R"({"id":3,"cmd":"config_set","args":{"key":"automations","value":{"a":1}}})",
        R"({"id":5,"cmd":"set_current_user","args":{"userId":"u1"}})",
        R"({"id":4,"cmd":"client_identity","args":{"userId":"u1"}})",
        R"({"id":6,"cmd":"crypto_provision_master_key","args":{"userId":"u1"}})",
        R"({"id":7,"cmd":"cloud_save_tokens","args":{"userId":"u1","tokens":{"accessToken":"a","refreshToken":"r","accessExpiresAt":"2030-01-01T00:00:00Z","refreshExpiresAt":"2030-01-01T00:00:00Z"}}})",
        R"({"id":8,"cmd":"cloud_load_tokens","args":{"userId":"u1"}})",
        R"({"id":9,"cmd":"cloud_remember_last_user","args":{"userId":"u1"}})",
        R"({"id":10,"cmd":"cloud_get_last_user"})",
        R"({"id":11,"cmd":"cloud_add_known_email","args":{"email":"hekim@example.com"}})",
        R"({"id":12,"cmd":"alarm_set_rules","args":{"rules":{"rules":[]}}})",
        R"({"id":13,"cmd":"alarm_get_rules"})",
        R"({"id":14,"cmd":"note_write","args":{"patientId":"p1","text":"not"}})",
        R"({"id":15,"cmd":"note_read","args":{"patientId":"p1"}})",
        R"({"id":16,"cmd":"usage_pending","args":{"userId":"u1"}})",
        R"({"id":17,"cmd":"hbys_accounts_list"})",
        R"({"id":18,"cmd":"patient_list"})",
        R"({"id":19,"cmd":"run_list"})",
        R"({"id":20,"cmd":"diagnostic_collect_bundle","args":{}})",
        R"({"id":21,"cmd":"crypto_get_master_key","args":{"userId":"u1"}})",
        R"({"id":22,"cmd":"cloud_get_known_emails"})",
        R"({"id":23,"cmd":"crypto_probe_key_state","args":{"userId":"u1"}})",
        R"({"id":24,"cmd":"config_get","args":{"key":"automations"}})",
    };
    // Runs the session on the current home; answers by id.
    const auto run_session = [&](const std::string& what) {
        std::map<int, std::string> answers;
        auto bridge = start("helvo-bridge");
        for (const auto& line : session) bridge.send(line);
        auto done = bridge.finish();
        EXPECT_TRUE(done.status && done.status->success()) << what << ": " << done.err;
        EXPECT_EQ(done.err.find("terminate"), std::string::npos) << what << ": " << done.err;
        for (const auto& line : done.out) {
            if (!line.starts_with(R"({"id":)")) continue;
            answers[std::stoi(line.substr(6))] = line;
        }
        EXPECT_EQ(answers.size(), session.size()) << what << ": every call is answered";
        return answers;
    };

    // What a fresh home holds after the session, relative to the home.
    auto clean = run_session("a clean home");
    EXPECT_EQ(clean[24], R"({"id":24,"ok":{"a":1}})");
    std::set<fs::path> files = {".config/helvo/config.json", ".config/helvo/usage-queue.json",
                                ".config/helvo/install-secret", ".config/helvo/updater-first-check",
                                ".config/helvo/logs/.running"};
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), home_));
    }
    ASSERT_GT(files.size(), 10u);

    for (const fs::path& file : files) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_)) fs::remove_all(entry.path(), ec);
        fs::create_directories(home_ / file / "içi");
        auto answers = run_session(file.string());
        if (file.filename() == "config.json") {
            // The defaults for the run, and the folder is left as it was.
            EXPECT_TRUE(answers[2].starts_with(R"({"id":2,"ok":{"closeToTray":true,)")) << answers[2];
            EXPECT_EQ(answers[3], R"j({"id":3,"err":"Is a directory (os error 21)"})j");
            EXPECT_EQ(answers[24], R"({"id":24,"ok":{}})") << "the refused save left the old section in force";
        }
        if (file.filename() == "install-secret") {
            EXPECT_TRUE(answers[4].starts_with(R"({"id":4,"ok":)")) << answers[4];
        }
        EXPECT_TRUE(fs::is_directory(home_ / file / "içi")) << file;
    }
}

// A logout, a shutdown or Ctrl+C ends the program in order, as closing its window does: no crash at the next start.
// A kill still leaves the marker.
TEST_F(StartupProcess, EndingSignalsLeaveNoCrashMarkerAndAKillDoes) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"diagnostic_previous_crash"})");
        ASSERT_TRUE(bridge.read_until(R"({"id":1,)")) << number;
        ASSERT_TRUE(fs::exists(marker())) << number;
        bridge.signal(number);
        auto done = bridge.read_rest();
        ASSERT_TRUE(done.status.has_value()) << number;
        EXPECT_TRUE(done.status->success()) << number << ": " << done.err;
        EXPECT_FALSE(fs::exists(marker())) << number;
        EXPECT_EQ(previous_crash_answer(), R"({"id":1,"ok":false})") << number;
    }
    auto bridge = start("helvo-bridge");
    bridge.send(R"({"id":1,"cmd":"diagnostic_previous_crash"})");
    ASSERT_TRUE(bridge.read_until(R"({"id":1,)"));
    bridge.kill();
    (void)bridge.finish();
    EXPECT_EQ(previous_crash_answer(), R"({"id":1,"ok":true})");
}

// A folder planted as a killed install leaves it: a file inside, and a link to a file outside that must survive.
void plant_folder(const fs::path& folder, const fs::path& outside, std::chrono::seconds age = std::chrono::seconds(0)) {
    fs::create_directories(folder / "lib");
    std::ofstream(folder / "lib" / "a.js") << "a";
    fs::create_symlink(outside, folder / "disari");
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

// Note saves killed half-way leave "notes.tmp.*" in the patient's folder; installs killed half-way leave whole
// folders: the unpacked package file in the temporary folder, the staged or replaced package in its store. The next
// start (the kills left the crash marker) removes those of processes that are gone (and, whatever the id, those
// over an hour old), keeps those of a running one, and counts them with the rest.
TEST_F(StartupProcess, TemporariesOfKilledNoteSavesAndInstallsAreRemovedAtTheNextStart) {
    // Note saves, each of a program ended by kill -9 the moment one of its temporaries is seen, until a kill
    // lands inside a save. The saves go in from a thread of their own: a line of 1 MiB is taken in only as the
    // program reads it.
    // (the notes of a signed-in clinician, under their key)
    const fs::path patient = helvo_dir() / "data" / "users" / "u1" / "patients" / "p1";
    const std::string big(1 << 20, 'n');
    std::size_t killed_saves = 0;
    for (int round = 0; round < 10 && killed_saves == 0; ++round) {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"set_current_user","args":{"userId":"u1"}})");
        ASSERT_TRUE(bridge.read_until(R"({"id":1,)")) << "round " << round;
        bridge.send(R"({"id":2,"cmd":"crypto_provision_master_key","args":{"userId":"u1"}})");
        ASSERT_TRUE(bridge.read_until(R"({"id":2,"ok":)")) << "round " << round;
        std::jthread saves([&bridge, &big] {
            for (int i = 0; i < 200; ++i) {
                const std::string line = R"({"id":)" + std::to_string(10 + i) +
                                         R"(,"cmd":"note_write","args":{"patientId":"p1","text":")" + big +
                                         std::to_string(i) + R"("}})";
                if (!bridge.try_send(line)) return;
            }
        });
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (atomic_temporaries({patient}).empty() && std::chrono::steady_clock::now() < give_up) {}
        bridge.kill();
        saves.join();
        auto done = bridge.finish();
        ASSERT_TRUE(done.status.has_value());
        EXPECT_EQ(done.status->signal, SIGKILL) << "round " << round;
        killed_saves = atomic_temporaries({patient}).size();
    }
    ASSERT_GT(killed_saves, 0u) << "no kill landed inside a note save in 10 rounds";

    const fs::path data = helvo_dir() / "data";
    const fs::path store = helvo_dir() / "automations";
    const fs::path lab = helvo_dir() / "dev-automations";
    const fs::path temp = home_;  // TMPDIR
    const fs::path outside = home_ / "disari.txt";
    std::ofstream(outside) << "kalsin";
    const std::string own = std::to_string(::getpid());
    const std::string ended = "999999999";  // beyond any process id this system hands out
    const auto id = [](char c) { return std::string(8, c) + "-1111-4111-8111-" + std::string(12, c); };
    using std::chrono::hours;

    // Gone: removed.
    const fs::path user_patient = data / "users" / "u1" / "patients" / "p3";
    plant(data / "patients" / "p2" / ("notes.tmp.1-" + ended + "-0"), "\x01yarim");
    plant(user_patient / ("notes.tmp.2-" + ended + "-0"), "\x01yarim");
    plant_folder(store / (".helvo-new-" + ended + "-" + id('a')), outside);
    plant_folder(store / (".helvo-old-" + ended + "-" + id('b')), outside);
    plant_folder(lab / (".helvo-new-" + ended + "-" + id('c')), outside);
    plant_folder(temp / ("helvo-hlv-" + ended + "-" + id('d')), outside);
    plant_folder(temp / ("helvo-hlv-" + own + "-" + id('e')), outside, hours(2));  // the id was reused
    plant_folder(temp / ("helvo-hlv-" + id('f')), outside, hours(2));              // named without an id, old
    // Kept: a running writer's, a recent one named without an id, and what does not carry the naming.
    const fs::path live_note = data / "patients" / "p2" / ("notes.tmp.3-" + own + "-0");
    plant(live_note, "\x01yarim");
    plant_folder(store / (".helvo-new-" + own + "-" + id('1')), outside);
    plant_folder(temp / ("helvo-hlv-" + id('2')), outside);
    plant_folder(store / (".helvo-new-" + ended + "-kisa"), outside);
    plant(store / (".helvo-old-" + ended + "-" + id('3')), "bir dosya");
    plant_folder(store / "paket", outside);
    const std::size_t planted_removed = 8;

    auto bridge = start("helvo-bridge");
    bridge.send(R"({"id":2,"cmd":"set_current_user","args":{"userId":"u1"}})");
    ASSERT_TRUE(bridge.read_until(R"({"id":2,)"));
    bridge.send(R"({"id":1,"cmd":"note_read","args":{"patientId":"p1"}})");
    auto note = bridge.read_until(R"({"id":1,)");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->starts_with(R"({"id":1,"ok":"nnnn)") || *note == R"({"id":1,"ok":null})")
        << "the note is one whole save: " << note->substr(0, 40);
    auto done = bridge.finish();
    EXPECT_TRUE(done.status && done.status->success()) << done.err;

    EXPECT_TRUE(atomic_temporaries({patient, user_patient}).empty());
    EXPECT_EQ(atomic_temporaries({data / "patients" / "p2"}), std::vector<fs::path>{live_note});
    EXPECT_EQ(names_in(store),
              (std::set<std::string>{".helvo-new-" + own + "-" + id('1'), ".helvo-new-" + ended + "-kisa",
                                     ".helvo-old-" + ended + "-" + id('3'), "paket"}));
    EXPECT_TRUE(names_in(lab).empty());
    for (const std::string& name : names_in(temp)) {
        if (name.starts_with("helvo-hlv-")) {
            EXPECT_EQ(name, "helvo-hlv-" + id('2'));
        }
    }
    EXPECT_TRUE(fs::exists(temp / ("helvo-hlv-" + id('2')) / "lib/a.js"));
    EXPECT_EQ(read_text(outside), "kalsin") << "links inside are removed, never followed";

    const std::string whole_log = log_text();
    const std::string log = whole_log.substr(whole_log.rfind("helvo startup — "));
    EXPECT_EQ(count_of(log, "[startup] yarım kalmış geçici dosyalar silindi: " +
                                std::to_string(killed_saves + planted_removed)),
              1u)
        << log;
}

// A package's files as a folder install of `version` gives them: the manifest, an entry script large enough that
// a kill lands inside its copy, and one file of its own.
struct PackageVersion {
    std::string version, index_js, own_file;
};

void write_package_source(const fs::path& folder, const PackageVersion& v) {
    fs::create_directories(folder);
    std::ofstream(folder / "manifest.json") << R"({"id":"paket","version":")" << v.version << R"("})";
    std::ofstream(folder / "index.js", std::ios::binary) << v.index_js;
    std::ofstream(folder / ("v" + v.version + ".js")) << v.own_file;
}

// Folder installs of v2 and v1 in turn, each round's program ended by kill -9 a few milliseconds into them: the
// package is always one whole version (its manifest and entry script agree, no file cut short), the files only
// the first version had stay, and the next start removes the folders the kills left beside it.
TEST_F(StartupProcess, KilledFolderInstallsLeaveTheWholeOldOrNewPackage) {
    const std::vector<PackageVersion> versions = {
        {"1", std::string(4 << 20, '1') + "// v1 sonu", "yalnız v1"},
        {"2", std::string(4 << 20, '2') + "// v2 sonu", "yalnız v2"},
    };
    for (const auto& v : versions) write_package_source(home_ / ("kaynak-v" + v.version), v);
    const fs::path store = helvo_dir() / "automations";
    const fs::path package = store / "paket";
    const auto install_line = [&](int id, const std::string& version) {
        return R"({"id":)" + std::to_string(id) + R"(,"cmd":"automation_install","args":{"sourceDir":")" +
               (home_ / ("kaynak-v" + version)).string() + R"("}})";
    };
    {
        auto bridge = start("helvo-bridge");
        bridge.send(install_line(1, "1"));
        ASSERT_EQ(bridge.read_until(R"({"id":1,)"), R"({"id":1,"ok":"paket"})");
        EXPECT_TRUE(bridge.finish().status->success());
    }

    const auto check_whole = [&](int round) {
        const std::string manifest = read_text(package / "manifest.json");
        const auto version = std::find_if(versions.begin(), versions.end(), [&](const PackageVersion& v) {
            return manifest == R"({"id":"paket","version":")" + v.version + R"("})";
        });
        ASSERT_NE(version, versions.end()) << "round " << round << ": manifest " << manifest.substr(0, 60);
        EXPECT_TRUE(read_text(package / "index.js") == version->index_js)
            << "round " << round << ": index.js of " << read_text(package / "index.js").size()
            << " bytes beside the manifest of v" << version->version;
        EXPECT_EQ(read_text(package / "v1.js"), "yalnız v1") << "round " << round;
        std::set<std::string> expected = {"index.js", "manifest.json", "v1.js"};
        if (fs::exists(package / "v2.js")) {
            EXPECT_EQ(read_text(package / "v2.js"), "yalnız v2") << "round " << round;
            expected.insert("v2.js");
        } else {
            EXPECT_EQ(version->version, "1") << "round " << round;
        }
        EXPECT_EQ(names_in(package), expected) << "round " << round;
    };

    // More rounds when measuring: --gtest_repeat runs the whole case again.
    constexpr int rounds = 6;
    int inside = 0;  // rounds whose kill left an install's folder beside the package
    int next_id = 10;
    for (int round = 0; round < rounds; ++round) {
        auto bridge = start("helvo-bridge");
        bridge.send(R"({"id":1,"cmd":"check_app_translocation"})");
        ASSERT_TRUE(bridge.read_until(R"({"id":1,)")) << "round " << round;
        for (int i = 0; i < 40; ++i) bridge.send(install_line(next_id++, i % 2 == 0 ? "2" : "1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + (round * 29) % 78));
        bridge.kill();
        auto done = bridge.finish();
        ASSERT_TRUE(done.status.has_value());
        EXPECT_EQ(done.status->signal, SIGKILL) << "round " << round;
        if (names_in(store) != std::set<std::string>{"paket"}) ++inside;
        check_whole(round);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(inside, 0) << "no kill landed inside an install in " << rounds << " rounds";
    std::cout << "[   kills  ] " << inside << " of " << rounds << " kills landed inside a folder install\n";

    auto bridge = start("helvo-bridge");
    bridge.send(R"({"id":1,"cmd":"check_app_translocation"})");
    ASSERT_TRUE(bridge.read_until(R"({"id":1,)"));
    EXPECT_TRUE(bridge.finish().status->success());
    EXPECT_EQ(names_in(store), std::set<std::string>{"paket"}) << "the next start sweeps what the kills left";
    check_whole(rounds);
}

}  // namespace
}  // namespace helvo::testing
