// The tracker in its place: behind the engine's output reader, and behind the page's commands.
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "../dispatcher/call_helper.h"
#include "common/process.h"
#include "services/engine/bridge.h"
#include "services/user_data/data_dir.h"
#include "usage_support.h"

namespace helvo::testing {
namespace {

constexpr std::string_view flow_run = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

class UsageFlowTest : public TrackerTest {
protected:
    // Feeds `lines` to a real engine output reader as the engine's standard output, then ends that output.
    void engine_says(const std::vector<std::string>& lines) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        PipeEnd read_end(fds[0]);
        PipeEnd write_end(fds[1]);
        auto manager = services::engine::SidecarManager::create();
        services::engine::SidecarHost host{
            events_, [t = tracker]() -> std::shared_ptr<services::engine::RunReportHook> { return t; }, nullptr};
        std::thread reader([&] { services::engine::engine_stdout_reader(manager, std::move(read_end), 0, host); });
        for (const auto& line : lines) ASSERT_TRUE(write_end.write_all(line + "\n").has_value());
        write_end.close();
        reader.join();
    }
};

TEST_F(UsageFlowTest, PageHearsOfTheReportBeforeTheRunsEnd) {
    auto line = [](std::string_view run_id, std::string_view automation, std::string_view phase) {
        return R"({"type":"automation.lifecycle","payload":{"runId":")" + std::string(run_id) +
               R"(","automationId":")" + std::string(automation) + R"(","phase":")" + std::string(phase) + "\"}}";
    };
    engine_says({line(flow_run, "hasta-listesi", "running"), R"({"type":"automation.log","payload":{"line":"ok"}})",
                 line(flow_run, "hasta-listesi", "completed"), line(nth_uuid(7), "x", "running")});

    auto forwarded = [](std::string_view payload) { return "sidecar:automation_lifecycle " + std::string(payload); };
    const std::vector<std::string> expected = {
        forwarded(R"({"automationId":"hasta-listesi","phase":"running","runId":")" + std::string(flow_run) + "\"}"),
        R"(sidecar:automation_log {"line":"ok"})",
        std::string(queued_line),
        forwarded(R"({"automationId":"hasta-listesi","phase":"completed","runId":")" + std::string(flow_run) + "\"}"),
        forwarded(R"({"automationId":"x","phase":"running","runId":")" + nth_uuid(7) + "\"}"),
        // The output ended with a run still open: it is reported as failed.
        std::string(queued_line),
    };
    EXPECT_EQ(sink->lines(), expected);
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].run.outcome, "completed");
    EXPECT_EQ(queue[1].run.outcome, "failed");
    EXPECT_EQ(queue[1].run.run_id, nth_uuid(7));
}

TEST_F(UsageFlowTest, CommandsFetchAndAcknowledgeReports) {
    event(lifecycle(nth_uuid(1), "completed"));
    user = "u2";
    event(lifecycle(nth_uuid(2), "failed"));
    auto state = std::make_shared<AppState>();
    state->usage = tracker;

    // Only the signed-in user's reports are fetched and acknowledged.
    ASSERT_TRUE(services::user_data::set_current_user(std::string("u1"), {}));
    EXPECT_EQ(call_command("usage_pending", {{"userId", "u2"}}, state).message(),
              "Yalnızca oturum açmış kullanıcının koşu bildirimleri okunabilir.");
    // The served id in capitals is refused as too like it.
    EXPECT_EQ(call_command("usage_pending", {{"userId", "U1"}}, state).message(),
              "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın diye "
              "kabul edilmedi: U1");
    EXPECT_EQ(call_command("usage_pending", {{"userId", ""}}, state).message(), "Geçersiz kimlik: ");
    auto pending = call_command("usage_pending", {{"userId", "u1"}}, state);
    ASSERT_TRUE(pending.ok) << pending.json;
    // Keys in the report's own order, not sorted.
    EXPECT_EQ(pending.json, R"([{"runId":")" + nth_uuid(1) +
                                R"(","automationId":"yerel","appVersion":"0.8.3","platform":"windows-x86_64",)"
                                R"("installId":")" +
                                services::keys::usage_install_id(test_secret(), "u1") +
                                R"(","patientCount":0,"durationMs":0,"outcome":"completed",)"
                                R"("startedAt":"2026-03-04T10:20:30.456Z","finishedAt":"2026-03-04T10:20:30.456Z"}])");

    auto acked = call_command("usage_ack", {{"runIds", {nth_uuid(2), nth_uuid(1), "yok"}}}, state);
    ASSERT_TRUE(acked.ok) << acked.json;
    EXPECT_EQ(acked.json, "1") << "u2's report is not u1's to drop";
    EXPECT_EQ(call_command("usage_pending", {{"userId", "u1"}}, state).json, "[]");
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, {}));
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, json>>{
             {"usage_pending", {{"userId", "u2"}}}, {"usage_ack", {{"runIds", {nth_uuid(2)}}}}}) {
        EXPECT_EQ(call_command(cmd, args, state).message(), "Bu işlem için önce Helvo'ya giriş yapın.") << cmd;
    }
    ASSERT_TRUE(services::user_data::set_current_user(std::string("u2"), {}));
    EXPECT_EQ(call_command("usage_ack", {{"runIds", {nth_uuid(2)}}}, state).json, "1");
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, {}));
    EXPECT_EQ(read_file(queue_file()), "[]");
}

}  // namespace
}  // namespace helvo::testing
