// The request loop run in-process over prepared input lines and a capturing writer.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "agent.h"
#include "backend/linux/no_desktop.h"
#include "core/logging.h"
#include "common/json.h"
#include "test_sinks.h"

namespace helvo::agent {
namespace {

using nlohmann::json;
using testing::CaptureSink;

struct LoopRun {
    int exit_code = -1;
    std::vector<json> out;
};

class LoopTest : public ::testing::Test {
protected:
    std::shared_ptr<CaptureSink::Shared> capture = std::make_shared<CaptureSink::Shared>();
    MessageWriter writer{std::make_unique<CaptureSink>(capture)};
    std::unique_ptr<Agent> agent = make_agent(make_no_desktop_factory("linux"), LaunchOptions{});

    LoopRun run(const std::vector<std::string>& lines, bool end_mark = true) {
        // Without the end of input the loop ends when its input fails to read.
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        RequestInput input(std::make_unique<testing::ChunkSource>(std::vector<std::string>{text}, !end_mark),
                           agent->drive);
        LoopRun r;
        r.exit_code = run_request_loop(*agent, input, writer);
        std::lock_guard lock(capture->mutex);
        for (const auto& line : testing::split_lines(capture->text)) r.out.push_back(*helvo::json::parse(line));
        capture->text.clear();
        return r;
    }
};

TEST_F(LoopTest, AnswersEachLineInOrderUntilTheEndOfInput) {
    const LoopRun r = run(
        {R"({"id":"a","type":"drive.status"})", "nonsense", R"({"id":"b","type":"nope"})", R"(["c","observe.stop"])"});
    EXPECT_EQ(r.exit_code, exit_ok);
    ASSERT_EQ(r.out.size(), 4u);
    EXPECT_EQ(r.out[0]["id"], "a");
    EXPECT_EQ(r.out[0]["type"], "result");
    EXPECT_EQ(r.out[1], json::parse(R"({"id":null,"type":"error","payload":{"code":"BAD_REQUEST",
        "message":"İstek geçerli bir JSON satırı değil."}})"));
    EXPECT_EQ(r.out[2]["payload"]["code"], "UNKNOWN_TYPE");
    EXPECT_EQ(r.out[3]["payload"]["stopped"], false);
}

TEST_F(LoopTest, ShutdownAnswersWithAnEmptyObjectAndEndsTheLoop) {
    agent->awake->begin_drive_request();
    agent->awake->end_drive_request();
    const LoopRun r = run({R"({"id":"1","type":"shutdown","payload":[1]})", R"({"id":"2","type":"hello"})"});
    EXPECT_EQ(r.exit_code, exit_ok);
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0], json::parse(R"({"id":"1","type":"result","payload":{}})"));
    EXPECT_FALSE(agent->awake->state().deadline.has_value());
}

TEST_F(LoopTest, DriveRequestsAreCountedAndLeaveAGracePeriodEvenWhenRefused) {
    const auto before = SteadyClock::now();
    LoopRun r = run({R"({"id":"s","type":"drive.step","payload":{}})"}, false);
    (void)r;
    const AwakeState after_step = agent->awake->state();
    EXPECT_EQ(after_step.active_drive_steps, 0u);
    ASSERT_TRUE(after_step.deadline.has_value());
    EXPECT_GE(*after_step.deadline, before + std::chrono::seconds(120));
    EXPECT_LE(*after_step.deadline, SteadyClock::now() + std::chrono::seconds(120));

    r = run({R"({"id":"x","type":"drive.stop"})"}, false);
    EXPECT_FALSE(agent->awake->state().deadline.has_value());
    EXPECT_TRUE(agent->drive->stopped.load());
}

TEST_F(LoopTest, FourAbandonedWorkersRecycleAfterTheReply) {
    for (int i = 0; i < 4; ++i) agent->worker->note_abandoned();
    const LoopRun r = run({R"({"id":"1","type":"hello"})", R"({"id":"2","type":"hello"})"});
    EXPECT_EQ(r.exit_code, exit_recycle);
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(r.out[0]["id"], "1");
    EXPECT_EQ(r.out[1],
              json::parse(R"({"id":null,"type":"agent.recycle","payload":{"abandoned":4,"code":"INTERNAL"}})"));
}

TEST_F(LoopTest, AFailedReplyEndsTheLoop) {
    capture->fail_from_line = 1;
    const LoopRun r =
        run({R"({"id":"1","type":"hello"})", R"({"id":"2","type":"hello"})", R"({"id":"3","type":"hello"})"});
    EXPECT_EQ(r.exit_code, exit_ok);
    EXPECT_EQ(r.out.size(), 1u);
}

// A stand-in pump: counts marks until its end message, then publishes its summary.
std::unique_ptr<ObservationSession> start_counting_observation(uint32_t pid, std::atomic<int>& marks) {
    auto [sender, receiver] = make_channel<PumpMessage>();
    auto outcome = std::make_shared<PumpOutcome>();
    std::thread pump([rx = std::move(receiver), outcome, &marks]() mutable {
        uint64_t events = 0;
        while (auto message = rx.recv()) {
            if (std::holds_alternative<PumpStop>(*message)) break;
            ++events;
            ++marks;
        }
        outcome->summary = ObservationSummary{events, 2, false};
        outcome->finished = true;
    });
    return std::make_unique<ObservationSession>(std::move(sender), nullptr, std::move(pump), outcome, pid);
}

TEST_F(LoopTest, MarksReachTheOpenObservationAndStopReportsItsCounters) {
    std::atomic<int> marks{0};
    agent->observation = start_counting_observation(42, marks);
    const LoopRun r = run(
        {R"({"id":"m1","type":"observe.mark","payload":{"label":"ilk"}})",
         R"({"id":"m2","type":"observe.mark","payload":{"label":""}})", R"({"id":"st","type":"observe.stop"})",
         R"({"id":"m3","type":"observe.mark","payload":{"label":"sonra"}})", R"({"id":"st2","type":"observe.stop"})"});
    ASSERT_EQ(r.out.size(), 5u);
    EXPECT_EQ(r.out[0]["payload"], json::parse(R"({"queued":true})"));
    EXPECT_EQ(r.out[1]["payload"]["message"], "label 1 ile 200 karakter arasında olmalı.");
    EXPECT_EQ(r.out[2]["payload"], json::parse(R"({"dropped":2,"events":1,"stopped":true,"targetGone":false})"));
    EXPECT_EQ(r.out[3]["payload"]["message"], "Gözlem açık değil.");
    EXPECT_EQ(r.out[4]["payload"], json::parse(R"({"dropped":0,"events":0,"stopped":false,"targetGone":false})"));
    EXPECT_EQ(marks.load(), 1);
    EXPECT_FALSE(agent->awake->state().observing);
}

TEST_F(LoopTest, TheEndOfInputStopsAnOpenObservation) {
    std::atomic<int> marks{0};
    agent->observation = start_counting_observation(7, marks);
    const LoopRun r = run({R"({"id":"1","type":"drive.status"})"});
    EXPECT_TRUE(agent->awake->state().observing);  // reported after the request, while the pump ran
    EXPECT_EQ(r.exit_code, exit_ok);
    EXPECT_EQ(agent->observation, nullptr);  // taken and its pump joined
}

}  // namespace
}  // namespace helvo::agent

namespace helvo::agent {
namespace {

TEST(MainThreadPanic, IsLoggedAnsweredAndEndsWith70) {
    auto capture = std::make_shared<testing::CaptureSink::Shared>();
    MessageWriter writer(std::make_unique<testing::CaptureSink>(capture));
    std::FILE* log = std::tmpfile();
    init_logging(LogLevel::info, log);
    set_thread_name("main");
    const int code = run_guarded(writer, []() -> int { panic("beklenmedik"); });
    EXPECT_EQ(code, exit_panic);
    EXPECT_EQ(capture->text,
              "{\"id\":null,\"type\":\"error\",\"payload\":{\"code\":\"AGENT_PANIC\",\"message\":\"Masaüstü bileşeni "
              "beklenmedik biçimde durdu. Helvo onu yeniden başlatabilir.\"}}\n");
    std::rewind(log);
    char buf[512] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, log);
    EXPECT_NE(std::string(buf, n).find("[desktop-agent ERROR] panik: iş parçacığı main konum agent_loop_test.cpp:"),
              std::string::npos)
        << std::string(buf, n);
    std::fclose(log);
    init_logging(LogLevel::info, stderr);

    // A body that ends normally passes its code through.
    EXPECT_EQ(run_guarded(writer, [] { return exit_recycle; }), exit_recycle);
}

}  // namespace
}  // namespace helvo::agent
