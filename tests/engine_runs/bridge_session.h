#pragma once
// One helvo-bridge process with the stand-in engine, driven line by line like the page drives helvo: calls go in
// as they are needed, answers and events are collected as they come, so a test can wait for an event and answer
// it. Each session has its own HOME and XDG folders in a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin_control.h"
#include "test_paths.h"
#include "common/process.h"

namespace helvo::e2e {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A temporary folder removed at the end of the test. Its name holds letters only: the log's personal-data
// scrubber masks runs of digits, which would hide the paths a test looks for.
class TempHome {
public:
    TempHome() {
        std::string pattern = (fs::temp_directory_path() / "helvo-runs-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? fs::path(made) : fs::path();
    }
    ~TempHome() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// One output line of the bridge: an answer {id, ok|err} or an event {event, payload}.
struct BridgeLine {
    std::string raw;  // the line as written
    json value;
    bool is_event() const { return value.contains("event"); }
    std::string event() const { return is_event() ? value["event"].get<std::string>() : std::string(); }
};

struct Answer {
    bool ok = false;
    json value;  // the answer, or the error
};

class BridgeSession {
public:
    // The roaming folder (helvo's config, log and queue live in its "helvo" folder).
    fs::path config_home() const { return home_ / ".config"; }
    fs::path helvo_dir() const { return config_home() / "helvo"; }
    fs::path log_file() const { return helvo_dir() / "logs" / "helvo.log"; }
    fs::path queue_file() const { return helvo_dir() / "usage-queue.json"; }

    // Starts the bridge; `env` adds to (or, with an empty value, removes from) the environment. A `wrapper` (a
    // program found in PATH and its arguments) starts the bridge as its last argument instead.
    explicit BridgeSession(const fs::path& home, std::map<std::string, std::string> env = {},
                           std::vector<std::string> wrapper = {})
        : home_(home) {
        ProcessSpec spec;
        spec.program = helvo::testing::binary_path("/src/helvo-bridge");
        if (!wrapper.empty()) {
            spec.args.assign(wrapper.begin() + 1, wrapper.end());
            spec.args.push_back(spec.program);
            spec.program = wrapper.front();
            spec.search_path = true;
        }
        auto environment = current_environment();
        environment["HOME"] = home.string();
        environment["XDG_CONFIG_HOME"] = (home / ".config").string();
        environment["XDG_CACHE_HOME"] = (home / ".cache").string();
        environment["XDG_DATA_HOME"] = (home / ".local/share").string();
        environment["HELVO_STANDIN_STEP_MS"] = "5";
        environment.insert_or_assign(standin_.environment().first, standin_.environment().second);
        // The bridge has no window. Without a session bus, a display would let the credential store's start-up key
        // check wait for a keyring unlock prompt that nobody answers.
        for (const char* name : {"HELVO_LOG_DEBUG", "HELVO_DATA_DIR", "HELVO_OUTPUT_ROOT", "HELVO_STANDIN_SCENARIO",
                                 "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.erase(name);
        }
        for (auto& [name, value] : env) {
            if (value.empty())
                environment.erase(name);
            else
                environment[name] = value;
        }
        spec.environment = std::move(environment);
        auto child = Process::spawn(spec);
        if (!child) {
            ADD_FAILURE() << "helvo-bridge did not start: " << child.error().message;
            return;
        }
        child_.emplace(std::move(*child));
        stdin_ = child_->take_stdin();
        stdout_thread_ = std::thread([this, pipe = *child_->take_stdout()]() mutable { read_stdout(pipe); });
        stderr_thread_ = std::thread([this, pipe = *child_->take_stderr()]() mutable { read_stderr(pipe); });
    }

    ~BridgeSession() { finish(); }

    BridgeSession(const BridgeSession&) = delete;
    BridgeSession& operator=(const BridgeSession&) = delete;

    // Sends one call; answers its id.
    int send(const std::string& cmd, const json& args = json::object()) {
        int id = ++next_id_;
        json line = {{"id", id}, {"cmd", cmd}, {"args", args}};
        if (stdin_) (void)stdin_->write_all(line.dump() + "\n");
        return id;
    }

    // Waits for the answer of one call.
    std::optional<Answer> answer(int id, std::chrono::milliseconds limit = 15s) {
        std::optional<Answer> found;
        wait_until(limit, [&] {
            for (const auto& line : lines_) {
                if (line.is_event() || !line.value.contains("id") || line.value["id"] != id) continue;
                found = line.value.contains("ok") ? Answer{true, line.value["ok"]} : Answer{false, line.value["err"]};
                return true;
            }
            return false;
        });
        return found;
    }

    // Sends and waits; a call that is not answered in time fails the test and answers an error.
    Answer call(const std::string& cmd, const json& args = json::object()) {
        auto got = answer(send(cmd, args));
        if (!got) {
            ADD_FAILURE() << cmd << " was not answered";
            return Answer{false, "no answer"};
        }
        return *got;
    }

    // Waits for the first event named `name` whose payload `matches`, answering its payload.
    std::optional<json> wait_event(const std::string& name, const std::function<bool(const json&)>& matches = {},
                                   std::chrono::milliseconds limit = 15s) {
        std::optional<json> found;
        wait_until(limit, [&] {
            for (const auto& line : lines_) {
                if (line.event() == name && (!matches || matches(line.value["payload"]))) {
                    found = line.value["payload"];
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // The same among the lines written after the first `from` ones (lines().size() before the step waited on).
    std::optional<json> wait_event_after(std::size_t from, const std::string& name,
                                         const std::function<bool(const json&)>& matches = {},
                                         std::chrono::milliseconds limit = 15s) {
        std::optional<json> found;
        wait_until(limit, [&] {
            for (std::size_t i = from; i < lines_.size(); ++i) {
                const BridgeLine& line = lines_[i];
                if (line.event() == name && (!matches || matches(line.value["payload"]))) {
                    found = line.value["payload"];
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // One request to the stand-in engine, on the test's own connection to it (never through the bridge).
    Answer standin(const std::string& type, const json& payload = nullptr) {
        auto got = standin_.request(type, payload);
        return Answer{got.ok, got.value};
    }
    // Ends the stand-in engine at once ("standin.exit") and waits until it is gone and the bridge has seen its
    // output end (a request to it then fails at once).
    bool end_engine() {
        (void)standin_.request("standin.exit");
        if (!standin_.wait_closed()) return false;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < limit) {
            if (call("ping_sidecar").value == "Sidecar not running") return true;
        }
        return false;
    }

    // Waits until the engine has announced itself, so that calls reach a running engine.
    bool wait_engine_ready() { return wait_event("sidecar:engine_ready").has_value(); }

    // Every output line so far, in the order the bridge wrote them.
    std::vector<BridgeLine> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // The events so far, in order, as (name, payload).
    std::vector<std::pair<std::string, json>> events() {
        std::vector<std::pair<std::string, json>> out;
        for (const auto& line : lines()) {
            if (line.is_event()) out.emplace_back(line.event(), line.value["payload"]);
        }
        return out;
    }

    // Ends the input (the page has gone); the bridge goes on until it ends by itself.
    void close_input() {
        if (stdin_) stdin_->close();
        stdin_.reset();
    }

    // Ends the input, waits for the bridge to end and for both streams to close. Answers the exit code.
    int finish() {
        if (!child_) return exit_code_;
        close_input();
        auto status = child_->wait_for(20s);
        if (!status) {
            ADD_FAILURE() << "helvo-bridge did not end";
            (void)child_->kill();
            if (auto ended = child_->wait()) status = *ended;
        }
        if (stdout_thread_.joinable()) stdout_thread_.join();
        if (stderr_thread_.joinable()) stderr_thread_.join();
        exit_code_ = status ? status->code : -1;
        child_.reset();
        return exit_code_;
    }

    // Everything the bridge wrote to its standard error (complete after finish()).
    std::string stderr_text() {
        std::lock_guard lock(mutex_);
        return stderr_;
    }

private:
    void read_stdout(PipeEnd& pipe) {
        LineReader reader(pipe);
        while (auto line = reader.next()) {
            if (!*line) break;
            BridgeLine parsed;
            parsed.raw = **line;
            try {
                parsed.value = json::parse(**line);
            } catch (const json::exception&) {
                parsed.value = json{{"unreadable", **line}};
            }
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(std::move(parsed));
            }
            changed_.notify_all();
        }
    }

    void read_stderr(PipeEnd& pipe) {
        char buffer[4096];
        for (;;) {
            auto got = pipe.read_some(buffer);
            if (!got || *got == 0) return;
            std::lock_guard lock(mutex_);
            stderr_.append(buffer, *got);
        }
    }

    bool wait_until(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, condition);
    }

    fs::path home_;
    helvo::testing::StandinControl standin_;
    std::optional<Process> child_;
    std::optional<PipeEnd> stdin_;
    std::thread stdout_thread_;
    std::thread stderr_thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<BridgeLine> lines_;
    std::string stderr_;
    int next_id_ = 0;
    int exit_code_ = -1;
};

// ---- answers the stand-in engine holds back until the test lets them go

// Holds the engine's answers to requests of `type` back: each stays open until answer_held answers it.
inline void hold_replies(BridgeSession& bridge, const std::string& type) {
    auto held = bridge.standin("standin.configure", {{"handlers", {{type, {{"noReply", true}}}}}});
    ASSERT_TRUE(held.ok) << held.value;
}

// The engine's own id of the `index`th request of `type` it has received, once it has (empty when it never came).
inline std::string held_request(BridgeSession& bridge, const std::string& type, std::size_t index = 0) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        auto got = bridge.standin("standin.requests", {{"type", type}});
        if (got.ok && got.value.size() > index) return got.value[index]["id"].get<std::string>();
        if (std::chrono::steady_clock::now() > limit) return {};
        std::this_thread::sleep_for(20ms);
    }
}

// The engine answers a held request now, with `payload`.
inline void answer_held(BridgeSession& bridge, const std::string& engine_id, const json& payload) {
    const std::string line = json{{"id", engine_id}, {"type", "result"}, {"payload", payload}}.dump();
    auto sent = bridge.standin("standin.emit", {{"raw", {line}}});
    ASSERT_TRUE(sent.ok) << sent.value;
}

// A run of the visit automation (`args`) answered and let go some way, then stopped by `stop` (a change of user or
// "Durdur"): it ends cancelled and leaves its resume point.
inline void stopped_visit_run(BridgeSession& bridge, const json& args, const std::function<void()>& stop) {
    const std::size_t mark = bridge.lines().size();
    int run = bridge.send("automation_run", args);
    auto prompt = bridge.wait_event_after(mark, "sidecar:automation_prompt_request");
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(
        bridge.call("automation_prompt_response", {{"promptId", (*prompt)["promptId"]}, {"value", "yatan"}}).ok);
    ASSERT_TRUE(bridge.wait_event_after(mark, "sidecar:automation_progress",
                                        [](const json& p) { return p["percent"].get<double>() > 30; }));
    stop();
    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended && ended->ok);
    ASSERT_EQ(ended->value["status"], "cancelled");
}

// Whether helvo's log comes to hold `text` (waits for it).
inline bool log_comes_to_hold(BridgeSession& bridge, const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (read_text(bridge.log_file()).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace helvo::e2e
