// Four worker threads abandoned after real time-outs end the agent: the reply of the request first, then
// agent.recycle, then exit code 75. Runs in a child process because the agent leaves with quick_exit and the hung
// threads are never joined.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "agent.h"
#include "scripted_backend.h"
#include "stdin_reader.h"
#include "backend/worker.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void hang_four_times_then_serve_one_request() {
    init_logging(LogLevel::warn, stderr);
    auto script = std::make_shared<testing::Script>();
    auto agent = make_agent(std::make_shared<testing::ScriptedFactory>(script), LaunchOptions{});
    static std::mutex never;
    static std::condition_variable never_cv;
    for (int i = 0; i < 4; ++i) {
        auto hung = worker_call(*agent->worker, 50ms, [](Backend&) -> std::expected<int, AgentError> {
            std::unique_lock lock(never);
            never_cv.wait(lock, [] { return false; });
            return 0;
        });
        if (hung || hung.error().code != ErrorCode::Timeout) std::_Exit(3);
    }
    // Two requests, then the end of input.
    class TwoLines final : public ByteSource {
    public:
        long read(char* buffer, std::size_t size) override {
            const std::string_view rest = std::string_view(text_).substr(at_);
            const std::size_t n = std::min(size, rest.size());
            rest.copy(buffer, n);
            at_ += n;
            return static_cast<long>(n);
        }

    private:
        std::string text_ = "{\"id\":\"1\",\"type\":\"drive.status\"}\n{\"id\":\"2\",\"type\":\"drive.status\"}\n";
        std::size_t at_ = 0;
    };
    RequestInput input(std::make_unique<TwoLines>(), agent->drive);
    // Protocol lines go to standard error here so that the death test can read them beside the log lines.
    MessageWriter writer(std::make_unique<FileSink>(stderr));
    const int code = run_request_loop(*agent, input, writer);
    std::fflush(stderr);
    std::quick_exit(code);
}

TEST(WorkerRecycle, FourHangsEndTheProcessWithAgentRecycleAndExit75) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        hang_four_times_then_serve_one_request(), ::testing::ExitedWithCode(exit_recycle),
        "arka uç 50 ms içinde yanıt vermedi, iş parçacığı bırakıldı"
        ".*\\{\"id\":\"1\",\"type\":\"result\""
        ".*\\{\"id\":null,\"type\":\"agent.recycle\",\"payload\":\\{\"abandoned\":4,\"code\":\"INTERNAL\"\\}\\}");
}

}  // namespace
}  // namespace helvo::agent
