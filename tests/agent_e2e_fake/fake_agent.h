#pragma once
// The built agent on a fake desktop, driven over its standard streams by the end-to-end suites: start it with
// --fake and a fixture from tests/fixtures/fake, send request lines, read its answers as they come.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_paths.h"
#include "common/process.h"

namespace fake_agent_test {

using nlohmann::json;
using namespace std::chrono_literals;

inline std::string fixture(const std::string& name) {
    return helvo::testing::source_path("/tests/fixtures/fake/") + name;
}

// One running agent: its output lines as they come, its standard error in full.
class FakeAgent {
public:
    explicit FakeAgent(const std::string& fixture_path, std::vector<std::string> extra_args = {}) {
        helvo::ProcessSpec spec;
        spec.program = helvo::testing::agent_program();
        spec.args = std::move(extra_args);
        spec.args.push_back("--fake");
        spec.args.push_back(fixture_path);
        auto env = helvo::current_environment();
        env.erase("HELVO_AGENT_LOG");
        spec.environment = env;
        auto process = helvo::Process::spawn(spec);
        if (!process) {
            ADD_FAILURE() << process.error().message;
            return;
        }
        process_.emplace(std::move(*process));
        in_ = *process_->take_stdin();
        out_reader_ = std::thread([this, out = *process_->take_stdout()]() mutable { read_lines(out); });
        err_reader_ = std::thread([this, err = *process_->take_stderr()]() mutable { read_stderr(err); });
    }

    ~FakeAgent() {
        if (process_ && !process_->try_wait()) (void)process_->kill();
        in_.close();
        if (out_reader_.joinable()) out_reader_.join();
        if (err_reader_.joinable()) err_reader_.join();
        if (process_) (void)process_->wait();
    }

    void send(const json& line) { (void)in_.write_all(line.dump() + "\n"); }
    void close_input() { in_.close(); }

    // The next line the agent writes; a JSON null when none comes within the limit (the test fails then).
    json next(std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [&] { return !lines_.empty() || ended_; }) || lines_.empty()) {
            ADD_FAILURE() << "no line from the agent";
            return nullptr;
        }
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        json value = json::parse(line, nullptr, false);
        if (value.is_discarded()) ADD_FAILURE() << "not JSON: " << line;
        return value;
    }

    json request(const std::string& id, const std::string& type, json payload = json::object()) {
        send({{"id", id}, {"type", type}, {"payload", std::move(payload)}});
        return next();
    }

    // The exit code once the agent has ended by itself within the limit; none while it still runs.
    std::optional<int> exit_code(std::chrono::milliseconds limit = 20s) {
        auto status = process_->wait_for(limit);
        if (!status) return std::nullopt;
        EXPECT_EQ(status->signal, 0);
        return status->code;
    }

    // Standard error as written so far; complete once the agent has ended.
    std::string stderr_text() {
        if (err_reader_.joinable()) err_reader_.join();
        std::lock_guard lock(mutex_);
        return err_;
    }

private:
    void read_lines(helvo::PipeEnd& out) {
        helvo::LineReader reader(out);
        for (;;) {
            auto line = reader.next();
            std::lock_guard lock(mutex_);
            if (!line || !*line) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            lines_.push_back(std::move(**line));
            changed_.notify_all();
        }
    }

    void read_stderr(helvo::PipeEnd& err) {
        char buffer[4096];
        for (;;) {
            auto n = err.read_some(buffer);
            if (!n || *n == 0) return;
            std::lock_guard lock(mutex_);
            err_.append(buffer, *n);
        }
    }

    std::optional<helvo::Process> process_;
    helvo::PipeEnd in_;
    std::thread out_reader_;
    std::thread err_reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::string err_;
    bool ended_ = false;
};

inline json error_payload(const std::string& code, const std::string& message) {
    return {{"code", code}, {"message", message}};
}

// A private folder under the system's temporary folder, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "helvo-agent-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder: " + pattern);
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

}  // namespace fake_agent_test
