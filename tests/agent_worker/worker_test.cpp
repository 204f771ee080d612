// The worker thread: time-outs abandon a thread, faults discard it, refused backends stay, and the one lock keeps
// calls strictly one at a time.

#include "backend/worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "log_capture.h"
#include "scripted_backend.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

struct WorkerFixture : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    std::shared_ptr<testing::ScriptedFactory> factory = std::make_shared<testing::ScriptedFactory>(script);
    Worker worker{factory};
    std::shared_ptr<testing::Gate> gate = std::make_shared<testing::Gate>();

    ~WorkerFixture() override { gate->release(); }

    // A job that names the thread it ran on.
    std::expected<std::string, AgentError> thread_of_call(std::chrono::nanoseconds timeout = 2s) {
        return worker_call(worker, timeout,
                           [](Backend&) -> std::expected<std::string, AgentError> { return thread_name(); });
    }
    std::expected<int, AgentError> hang(std::chrono::nanoseconds timeout) {
        return worker_call(worker, timeout, [gate = gate](Backend&) -> std::expected<int, AgentError> {
            gate->wait();
            return 1;
        });
    }
};

TEST(ReadTimeoutMs, AcceptsWholeMillisecondsInRangeAndRefusesEverythingElse) {
    const std::string refusal = "timeoutMs 1 ile 120000 arasında bir tam sayı olmalı.";
    struct Case {
        const char* payload;
        std::optional<std::chrono::milliseconds> accepted;
    };
    const Case cases[] = {
        {R"({})", 5000ms},
        {R"({"timeoutMs": null})", 5000ms},
        {R"(null)", 5000ms},
        {R"({"timeoutMs": 1})", 1ms},
        {R"({"timeoutMs": 120000})", 120000ms},
        {R"({"timeoutMs": 1500})", 1500ms},
        {R"({"timeoutMs": 0})", std::nullopt},
        {R"({"timeoutMs": 120001})", std::nullopt},
        {R"({"timeoutMs": -1})", std::nullopt},
        {R"({"timeoutMs": 5000.0})", std::nullopt},
        {R"({"timeoutMs": 5e3})", std::nullopt},
        {R"({"timeoutMs": "5000"})", std::nullopt},
        {R"({"timeoutMs": true})", std::nullopt},
        {R"({"timeoutMs": [5000]})", std::nullopt},
        {R"({"timeoutMs": {}})", std::nullopt},
        {R"({"timeoutMs": 18446744073709551615})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        auto read = read_timeout_ms(nlohmann::json::parse(c.payload));
        if (c.accepted) {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, std::chrono::nanoseconds(*c.accepted));
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), AgentError::make(ErrorCode::BadRequest, refusal));
        }
    }
}

TEST_F(WorkerFixture, FirstCallStartsUia1WithTwoMebibyteStackAndKeepsItWhileAnswersComeInTime) {
    auto info = worker_call(worker, 2s, [](Backend& backend) -> std::expected<std::string, AgentError> {
        std::string os_name = "?";
        std::size_t stack = 0;
#ifndef _WIN32
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        os_name = buffer;
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
#endif
        return thread_name() + " " + os_name + " " + backend.backend_name() + " " +
               (stack >= worker_stack_bytes ? "big" : "small");
    });
    ASSERT_TRUE(info.has_value()) << info.error().message;
    EXPECT_EQ(*info, "uia-1 uia-1 scripted big");
    EXPECT_EQ(worker.generation(), 1u);

    // A job that answers with a non-INTERNAL error leaves the worker live.
    for (ErrorCode code : {ErrorCode::ElementGone, ErrorCode::TargetGone, ErrorCode::UnsupportedAction}) {
        auto failed = worker_call(worker, 2s, [code](Backend&) -> std::expected<int, AgentError> {
            return std::unexpected(AgentError::make(code, "x"));
        });
        EXPECT_EQ(failed.error().code, code);
    }
    EXPECT_EQ(*thread_of_call(), "uia-1");
    EXPECT_EQ(factory->created.load(), 1);
    EXPECT_EQ(worker.abandoned(), 0u);
}

TEST_F(WorkerFixture, HangIsAbandonedWithTimeoutAndNextCallRunsOnUia2) {
    testing::LogCapture log(LogLevel::warn);
    ASSERT_EQ(*thread_of_call(), "uia-1");

    auto hung = hang(50ms);
    ASSERT_FALSE(hung.has_value());
    EXPECT_EQ(hung.error(), AgentError::make(ErrorCode::Timeout,
                                             "Hedef uygulama 50 ms içinde yanıt vermedi. Uygulama meşgul ya da "
                                             "donmuş olabilir."));
    EXPECT_THAT(log.text(), HasSubstr("arka uç 50 ms içinde yanıt vermedi, iş parçacığı bırakıldı"));
    EXPECT_EQ(worker.abandoned(), 1u);

    EXPECT_EQ(*thread_of_call(), "uia-2");
    EXPECT_EQ(factory->created.load(), 2);
    EXPECT_EQ(worker.generation(), 2u);
    EXPECT_EQ(worker.abandoned(), 1u);
}

TEST_F(WorkerFixture, TimeoutMillisecondsDropSubMillisecondRest) {
    auto hung = hang(std::chrono::nanoseconds(5'000'999'999) / 100);  // 50.00999999 ms
    EXPECT_THAT(hung.error().message, HasSubstr(" 50 ms "));
}

TEST_F(WorkerFixture, ThrowingJobAnswersInternalAndTheNextCallGetsANewThreadAndBackend) {
    testing::LogCapture log(LogLevel::error);
    ASSERT_EQ(*thread_of_call(), "uia-1");
    auto thrown =
        worker_call(worker, 2s, [](Backend&) -> std::expected<int, AgentError> { throw std::runtime_error("boom"); });
    EXPECT_EQ(
        thrown.error(),
        AgentError::make(ErrorCode::Internal, "Gözlem sırasında beklenmeyen bir hata oldu. İşlem tekrar denenebilir."));
    EXPECT_THAT(log.text(), HasSubstr("arka uç işinde panik, arka uç yeniden kurulacak"));

    EXPECT_EQ(*thread_of_call(), "uia-2");
    EXPECT_EQ(factory->created.load(), 2);
    EXPECT_EQ(worker.abandoned(), 0u);  // discarded, not abandoned
}

TEST_F(WorkerFixture, AnyInternalAnswerDiscardsTheWorker) {
    ASSERT_EQ(*thread_of_call(), "uia-1");
    auto internal = worker_call(worker, 2s, [](Backend&) -> std::expected<int, AgentError> {
        return std::unexpected(AgentError::make(ErrorCode::Internal, "iç hata"));
    });
    EXPECT_EQ(internal.error(), AgentError::make(ErrorCode::Internal, "iç hata"));
    EXPECT_EQ(*thread_of_call(), "uia-2");
    EXPECT_EQ(worker.abandoned(), 0u);
}

TEST_F(WorkerFixture, RefusedBackendLeavesAWorkerThatAnswersEveryJobWithThatError) {
    factory->refuse = AgentError::make(ErrorCode::Backend, "UI Automation başlatılamadı.");
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        auto answer = worker_call(worker, 2s, [&ran](Backend&) -> std::expected<int, AgentError> {
            ++ran;
            return 1;
        });
        EXPECT_EQ(answer.error(), *factory->refuse);
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(factory->created.load(), 1);  // no new attempt while that worker lives
    EXPECT_EQ(worker.generation(), 1u);
}

TEST_F(WorkerFixture, BackendBuildThatThrowsFailsEveryCallAndRetriesOnANewThread) {
    testing::LogCapture log(LogLevel::error);
    factory->throw_on_create = true;
    for (int i = 0; i < 2; ++i) {
        auto answer = thread_of_call();
        EXPECT_EQ(answer.error(), AgentError::make(ErrorCode::Internal, "Gözlem arka ucu kurulamadı."));
    }
    EXPECT_THAT(log.text(), HasSubstr("arka uç kurulurken panik"));
    EXPECT_EQ(factory->created.load(), 2);
    factory->throw_on_create = false;
    EXPECT_EQ(*thread_of_call(), "uia-3");
    EXPECT_EQ(worker.abandoned(), 0u);
}

TEST_F(WorkerFixture, SecondCallerWaitsForTheLockUntilTheFirstCallEnds) {
    std::promise<void> first_running;
    std::atomic<bool> first_returned{false};
    std::thread first([&] {
        (void)worker_call(worker, 2s, [&, gate = gate](Backend&) -> std::expected<int, AgentError> {
            first_running.set_value();
            gate->wait();
            return 1;
        });
        first_returned = true;
    });
    first_running.get_future().wait();

    auto second = std::async(std::launch::async, [&] {
        return worker_call(worker, 2s, [](Backend&) -> std::expected<int, AgentError> { return 2; });
    });
    EXPECT_EQ(second.wait_for(30ms), std::future_status::timeout);
    gate->release();
    first.join();
    EXPECT_TRUE(first_returned.load());
    EXPECT_EQ(*second.get(), 2);
}

}  // namespace
}  // namespace helvo::agent
