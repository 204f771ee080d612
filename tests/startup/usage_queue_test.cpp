#include <gtest/gtest.h>

#include "services/user_data/usage.h"
#include "startup_env.h"

namespace helvo::testing {
namespace {

namespace user_data = services::user_data;

constexpr std::string_view run_a =
    R"({"runId":"11111111-1111-4111-8111-111111111111","automationId":"yerel","appVersion":"0.8.3",)"
    R"("platform":"windows-x86_64","installId":"22222222-2222-4222-8222-222222222222","patientCount":3,)"
    R"("durationMs":1500,"outcome":"completed","startedAt":"2026-03-04T10:20:30.456Z",)"
    R"("finishedAt":"2026-03-04T10:20:31.956Z"})";

std::string with_member(std::string_view run, std::string_view member) {
    std::string text(run);
    text.insert(1, std::string(member) + ",");
    return text;
}

TEST(UsageQueueParse, ReadsEntriesWithAndWithoutUserKeepingOrderAndExtras) {
    const std::string text = " \n[{\"userId\":\"u1\",\"run\":" + std::string(run_a) + ",\"extra\":1}," +
                             "{\"userId\":null,\"run\":" + with_member(run_a, R"("automationVersion":"2.1")") + "}," +
                             "{\"run\":" + with_member(run_a, R"("future":{"x":[1]})") + "}]\t\n";
    auto queue = user_data::parse_usage_queue(text);
    ASSERT_TRUE(queue.has_value()) << queue.error();
    ASSERT_EQ(queue->size(), 3u);
    EXPECT_EQ((*queue)[0].user_id, "u1");
    EXPECT_EQ((*queue)[1].user_id, std::nullopt);
    EXPECT_EQ((*queue)[2].user_id, std::nullopt);
    EXPECT_EQ((*queue)[1].run.automation_version, "2.1");
    EXPECT_EQ((*queue)[0].run.automation_version, std::nullopt);
    const user_data::UsageRun& run = (*queue)[0].run;
    EXPECT_EQ(run.run_id, "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(run.patient_count, 3u);
    EXPECT_EQ(run.duration_ms, 1500u);
    EXPECT_EQ(run.outcome, "completed");
    EXPECT_EQ(run.finished_at, "2026-03-04T10:20:31.956Z");
    EXPECT_TRUE(user_data::parse_usage_queue("[]").value().empty());
}

TEST(UsageQueueParse, RefusesAnythingButAnArrayOfCompleteEntries) {
    std::string missing_outcome(run_a);
    missing_outcome.erase(missing_outcome.find(R"("outcome":"completed",)"), 22);
    const std::string cases[] = {
        "",
        "{}",
        "[" + std::string(run_a) + "]",                         // a bare report, no entry around it
        "[{\"userId\":\"u1\"}]",                                // no run
        "[{\"userId\":5,\"run\":" + std::string(run_a) + "}]",  // user id not text
        "[{\"run\":" + missing_outcome + "}]",
        "[{\"run\":" + with_member(run_a, R"("patientCount":-1)") + "}]",  // repeated member, and negative
        "[] []",
        "[{\"run\":" + std::string(run_a) + "}] x",
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(user_data::parse_usage_queue(text).has_value()) << text;
    }
}

using UsageQueueLoad = StartupEnv;

TEST_F(UsageQueueLoad, BrokenFileIsSetAsideOnceAndTheQueueStartsEmpty) {
    const auto path = helvo_dir() / "usage-queue.json";
    write_text(path, "[{\"run\":" + std::string(run_a) + "}");
    ::testing::internal::CaptureStderr();
    auto queue = user_data::load_usage_queue(path, [] { return std::int64_t{42}; });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(queue.empty());
    EXPECT_NE(err.find("[usage] kuyruk dosyası bozuk ("), std::string::npos) << err;
    EXPECT_NE(err.find("), kenara alındı, boş başlanıyor"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(read_text(helvo_dir() / "usage-queue.json.bozuk-42"), "[{\"run\":" + std::string(run_a) + "}");

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(user_data::load_usage_queue(path, [] { return std::int64_t{43}; }).empty());
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "a missing queue file is not worth a line";
}

TEST_F(UsageQueueLoad, GoodFileIsTakenAsItIsWithoutDeduplication) {
    const auto path = helvo_dir() / "usage-queue.json";
    const std::string entry = "{\"userId\":\"u1\",\"run\":" + std::string(run_a) + "}";
    write_text(path, "[" + entry + "," + entry + "]");
    auto queue = user_data::load_usage_queue(path, [] { return std::int64_t{1}; });
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace helvo::testing
