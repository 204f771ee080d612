#pragma once
// Shared pieces of the engine bridge tests: a private HOME (the log file lands there), a recorder standing in for
// the page and the run-report tracker, and a fixture that starts the stand-in engine.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin_control.h"
#include "test_paths.h"
#include "services/diagnostics/log.h"
#include "services/engine/bridge.h"

namespace helvo::test {

using namespace std::chrono_literals;

inline const std::string node_program = helvo::testing::binary_path("/src/resources/node");
inline const std::string standin_script = helvo::testing::source_path("/engine-standin/engine.js");

// Points HOME and the XDG folders at a fresh folder once per test program, before anything logs. The folder's
// name holds letters only: the log's personal-data scrubber would mask a run of digits in the paths we look for.
inline const std::filesystem::path& private_home() {
    // Never destroyed, so that the clean-up at exit can still read it.
    static const std::filesystem::path& home = *new std::filesystem::path([] {
        std::random_device random;
        std::string name = "helvo-engine-test-";
        for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + random() % 26);
        auto dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir / ".config");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(private_home(), ec);
        });
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
        ::unsetenv("HELVO_OUTPUT_ROOT");
        ::unsetenv("HELVO_LOG_DEBUG");
        return dir;
    }());
    return home;
}

inline std::string log_text() {
    std::ifstream in(services::diagnostics::log_file_path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline bool log_contains(const std::string& needle) { return log_text().find(needle) != std::string::npos; }

// Polls `condition` until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// Receives the page's events and the tracker's calls, in one sequence so their order can be checked.
class Recorder : public EventSink, public services::engine::RunReportHook {
public:
    struct Entry {
        std::string what;  // "event" or "hook" or "fail_open_runs"
        std::string name;
        std::string payload;
    };

    void deliver_event(std::string_view name, std::string payload_json) override {
        add({"event", std::string(name), std::move(payload_json)});
    }
    void record_lifecycle_event(std::string_view type, const std::optional<services::engine::Json>& payload) override {
        add({"hook", std::string(type), payload ? payload->dump() : "absent"});
    }
    void fail_open_runs() override { add({"fail_open_runs", "", ""}); }

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<Entry> events() const {
        std::vector<Entry> out;
        for (auto& e : entries())
            if (e.what == "event") out.push_back(e);
        return out;
    }
    std::optional<Entry> find_event(const std::string& name) const {
        for (auto& e : events())
            if (e.name == name) return e;
        return std::nullopt;
    }
    bool wait_for_event(const std::string& name, std::chrono::milliseconds limit = 10s) const {
        return eventually([&] { return find_event(name).has_value(); }, limit);
    }
    int count(const std::string& what) const {
        int n = 0;
        for (auto& e : entries()) n += e.what == what;
        return n;
    }

private:
    void add(Entry entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { private_home(); }

    // Starts the stand-in with the test's control connection and an optional scenario; waits for its announcement
    // unless the scenario keeps it quiet.
    void start(const std::string& scenario = "", bool wait_ready = true) {
        Environment env{{"HELVO_STANDIN_STEP_MS", "10"}, {control.environment().first, control.environment().second}};
        if (!scenario.empty()) env["HELVO_STANDIN_SCENARIO"] = scenario;
        auto spawned = services::engine::spawn_engine(host, *manager, node_program, {standin_script}, env);
        ASSERT_TRUE(spawned.has_value()) << spawned.error().text();
        if (wait_ready) {
            ASSERT_TRUE(recorder->wait_for_event("sidecar:engine_ready"));
        }
    }

    services::engine::EngineReply request(std::string_view type,
                                          std::optional<services::engine::Json> payload = std::nullopt,
                                          std::optional<std::chrono::milliseconds> timeout = 20s) {
        return services::engine::engine_request(*manager, type, std::move(payload), timeout);
    }

    // One request of the test to the stand-in, on the test's own connection (standin_control.h).
    testing::StandinControl::Answer standin(const std::string& type, const nlohmann::json& payload = nullptr) {
        return control.request(type, payload);
    }

    // Has the stand-in run `step` ("standin.emit"), then makes one request of the bridge: the engine writes that
    // answer after the step's lines, so they have been read and handled once this returns.
    void emit(const nlohmann::json& step) {
        auto emitted = standin("standin.emit", step);
        ASSERT_TRUE(emitted.ok) << emitted.value;
        ASSERT_TRUE(request("ping").has_value());
    }

    std::size_t pending_count() {
        std::lock_guard lock(manager->pending_mutex);
        return manager->pending.size();
    }

    // Ends the engine process (as a crash would) and waits until the bridge has seen its output end.
    void engine_exits() {
        {
            std::lock_guard lock(manager->child_mutex);
            ASSERT_TRUE(manager->child.has_value());
            ASSERT_TRUE(manager->child->kill().has_value());
        }
        ASSERT_TRUE(eventually([&] { return manager->stdout_closed.load(); }));
    }

    void TearDown() override { manager->shutdown(); }

    testing::StandinControl control;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<EventEmitter> events = std::make_shared<EventEmitter>(recorder);
    std::shared_ptr<services::engine::SidecarManager> manager = services::engine::SidecarManager::create(
        services::engine::SidecarOptions{.slow_request_threshold = std::chrono::milliseconds(150)});
    services::engine::SidecarHost host{
        events, [r = recorder] { return std::shared_ptr<services::engine::RunReportHook>(r); }, nullptr};
};

}  // namespace helvo::test
