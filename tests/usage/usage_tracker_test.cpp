#include <gtest/gtest.h>

#include "usage_support.h"

namespace helvo::testing {
namespace {

namespace user_data = services::user_data;

constexpr std::string_view run_1 = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

TEST_F(TrackerTest, StartedRunEndsInOneReportSavedAndAnnounced) {
    event(lifecycle(run_1, "running"));
    EXPECT_TRUE(sink->lines().empty()) << "a started run announces nothing";
    EXPECT_FALSE(fs::exists(queue_file())) << "nothing is saved before a run ends";

    clock = plus_ms(clock, 83'250);
    event(lifecycle(run_1, "completed", {{"runResult", {{"data", {{"patientCount", 7}}}}}}));

    const std::string expected_run =
        std::string(R"({"runId":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b","automationId":"yerel","appVersion":"0.8.3",)") +
        R"("platform":"windows-x86_64","installId":")" + services::keys::usage_install_id(test_secret(), "u1") +
        R"(","patientCount":7,"durationMs":83250,"outcome":"completed","startedAt":"2026-03-04T10:20:30.456Z",)"
        R"("finishedAt":"2026-03-04T10:21:53.706Z"})";
    EXPECT_EQ(read_file(queue_file()), R"([{"userId":"u1","run":)" + expected_run + "}]");
    EXPECT_EQ(sink->lines(), std::vector<std::string>{std::string(queued_line)});
    EXPECT_FALSE(tracker->take_pending_run(run_1).has_value()) << "the ended run left the pending table";
}

TEST_F(TrackerTest, UnseenStartCountsForTheCurrentUserOrLeavesNoTrace) {
    event(lifecycle(run_1, "cancelled"));
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].user_id, "u1");
    EXPECT_EQ(queue[0].run.automation_id, "yerel");
    EXPECT_EQ(queue[0].run.started_at, queue[0].run.finished_at);
    EXPECT_EQ(queue[0].run.duration_ms, 0u);

    user.reset();
    std::string err = stderr_of([&] { event(lifecycle(nth_uuid(2), "failed")); });
    EXPECT_EQ(tracker->queue_snapshot().size(), 1u);
    EXPECT_EQ(sink->count(queued_line), 1u);
    EXPECT_EQ(err, "");
}

TEST_F(TrackerTest, RunStartedWithoutUserIsNotMeasured) {
    user.reset();
    event(lifecycle(run_1, "running"));
    user = "u1";  // signing in between start and end does not adopt the run
    std::string err = stderr_of([&] { event(lifecycle(run_1, "completed")); });
    EXPECT_TRUE(tracker->queue_snapshot().empty());
    EXPECT_TRUE(sink->lines().empty());
    EXPECT_NE(err.find("[usage] kullanıcısız başlamış 1 koşu ölçülmedi"), std::string::npos) << err;
}

TEST_F(TrackerTest, RunKeepsTheUserItStartedWith) {
    tracker->register_pending_run(std::string(run_1), clock, "hasta-listesi", "u1");
    user = "u2";
    clock = plus_ms(clock, 1000);
    event(lifecycle(run_1, "failed"));
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].user_id, "u1");
    EXPECT_EQ(queue[0].run.install_id, services::keys::usage_install_id(test_secret(), "u1"));
    EXPECT_EQ(queue[0].run.duration_ms, 1000u);
}

TEST_F(TrackerTest, RegistrationFillsOnlyWhatIsMissing) {
    const std::string id(run_1);
    tracker->register_pending_run(id, base_time(), "", std::nullopt);
    tracker->register_pending_run(id, plus_ms(base_time(), 500), "hasta-listesi", "u1");
    tracker->register_pending_run(id, plus_ms(base_time(), 900), "baska", "u2");
    auto pending = tracker->take_pending_run(id);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(*pending, (user_data::PendingRun{"hasta-listesi", "u1", base_time()}));

    // Keys are matched exactly: another text form of the same UUID is another run.
    tracker->register_pending_run(id, base_time(), "a", "u1");
    EXPECT_FALSE(tracker->take_pending_run("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B").has_value());
    tracker->forget_pending_run(id);
    EXPECT_FALSE(tracker->take_pending_run(id).has_value());
}

TEST_F(TrackerTest, SameRunIsQueuedOnceWhateverItsFormOrUser) {
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}", "u1"},
        {"urn:uuid:6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", "u2"},
        {"6F1C2A3B4D5E4F608A7B9C0D1E2F3A4B", "u3"},
        {std::string(run_1), "u1"},
    };
    for (const auto& [form, who] : forms) {
        user = who;
        event(lifecycle(form, "completed"));
    }
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].run.run_id, run_1);
    EXPECT_EQ(queue[0].user_id, "u1");
    EXPECT_EQ(sink->count(queued_line), 1u) << "a discarded duplicate is not announced";
}

TEST_F(TrackerTest, PatientCountOnlyForCompletedRunsAndCapped) {
    struct Case {
        std::string phase;
        std::string count_json;  // empty: no count at all
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"completed", "12", 12},
        {"completed", "0", 0},
        {"completed", "250000", 100'000},
        {"completed", "18446744073709551615", 100'000},
        {"completed", "18446744073709551616", 0},  // beyond 64 bits
        {"completed", "-3", 0},
        {"completed", "12.5", 0},
        {"completed", "12.0", 0},
        {"completed", "1e2", 0},
        {"completed", "\"12\"", 0},
        {"completed", "null", 0},
        {"completed", "", 0},
        {"failed", "5", 0},
        {"cancelled", "5", 0},
    };
    std::uint64_t n = 0;
    for (const auto& c : cases) {
        json payload = lifecycle(nth_uuid(++n), c.phase);
        if (!c.count_json.empty()) {
            // Read as the engine reader reads its lines, so the number keeps the kind its text gives it.
            auto line = helvo::services::engine::parse_sidecar_message(
                R"({"type":"automation.lifecycle","payload":{"runResult":)"
                R"({"data":{"patientCount":)" +
                c.count_json + "}}}}");
            ASSERT_TRUE(line.has_value()) << c.count_json;
            payload.update(*line->payload);
        }
        event(payload);
        auto queue = tracker->queue_snapshot();
        ASSERT_EQ(queue.size(), n) << c.phase << " " << c.count_json;
        EXPECT_EQ(queue.back().run.patient_count, c.expected) << c.phase << " " << c.count_json;
        EXPECT_EQ(queue.back().run.outcome, c.phase);
    }

    // Results shaped otherwise on the way to the count give no count, and no failure.
    for (const json& result :
         {json::array({1, 2}), json("x"), json{{"data", json::array({{{"patientCount", 3}}})}}, json{{"data", 5}}}) {
        auto run = tracker->build_usage_run(lifecycle(run_1, "completed", {{"runResult", result}}), std::nullopt,
                                            base_time(), "u1");
        ASSERT_TRUE(run.has_value()) << result.dump();
        EXPECT_EQ(run->patient_count, 0u) << result.dump();
    }
}

TEST_F(TrackerTest, DurationIsTruncatedAndClamped) {
    struct Case {
        std::string what;
        UtcTime start;
        UtcTime end;
        std::uint64_t duration;
        std::string started_at;
    };
    const UtcTime t = base_time();
    const std::vector<Case> cases = {
        {"sub-millisecond rest dropped", UtcTime{t.unix_seconds, 100'900'000}, UtcTime{t.unix_seconds + 1, 100'000'000},
         999, "2026-03-04T10:20:30.100Z"},
        {"start after end", plus_ms(t, 5000), t, 0, "2026-03-04T10:20:30.456Z"},
        {"exactly seven days", t, plus_ms(t, 604'800'000), 604'800'000, "2026-03-04T10:20:30.456Z"},
        {"eight days", t, plus_ms(t, 8 * 86'400'000LL), 604'800'000, "2026-03-04T10:20:30.456Z"},
        {"decades", UtcTime{0, 0}, t, 604'800'000, "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        auto run = tracker->build_usage_run(lifecycle(run_1, "completed"), c.start, c.end, "u1");
        ASSERT_TRUE(run.has_value()) << c.what;
        EXPECT_EQ(run->duration_ms, c.duration) << c.what;
        EXPECT_EQ(run->started_at, c.started_at) << c.what;
        EXPECT_EQ(run->finished_at, user_data::format_usage_time(c.end)) << c.what;
    }
}

TEST_F(TrackerTest, EventsThatAreNotTerminalReportsLeaveNothing) {
    const std::vector<std::pair<std::string, json>> cases = {
        {"run id not a UUID", lifecycle("run-17", "completed")},
        {"UUID with a stray character", lifecycle("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4g", "completed")},
        {"phase in capitals", lifecycle(run_1, "Completed")},
        {"automation id missing", json{{"runId", run_1}, {"phase", "completed"}}},
        {"automation id not text", lifecycle(run_1, "completed", {{"automationId", 4}})},
        {"run id not text", lifecycle(run_1, "completed", {{"runId", 4}})},
        {"payload not an object", json::array({run_1, "completed"})},
    };
    for (const auto& [what, payload] : cases) {
        event(payload);
        EXPECT_TRUE(tracker->queue_snapshot().empty()) << what;
    }
    tracker->record_lifecycle_event("automation.progress", lifecycle(run_1, "completed"));
    tracker->record_lifecycle_event("automation.lifecycle", std::nullopt);
    EXPECT_TRUE(tracker->queue_snapshot().empty());
    EXPECT_TRUE(sink->lines().empty());
    EXPECT_FALSE(fs::exists(queue_file()));

    make_tracker({}, std::nullopt);
    event(lifecycle(run_1, "completed"));
    EXPECT_TRUE(tracker->queue_snapshot().empty()) << "a tracker without platform text builds no reports";
}

TEST_F(TrackerTest, TheNewestFiveThousandAreKept) {
    std::vector<user_data::QueuedRun> full;
    for (std::uint64_t i = 1; i <= user_data::usage_queue_cap; ++i) {
        full.push_back(queued("u1", nth_uuid(i), "2026-03-01T00:00:00.000Z"));
    }
    make_tracker(full);

    std::string err = stderr_of([&] { event(lifecycle(run_1, "completed")); });
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), user_data::usage_queue_cap);
    EXPECT_EQ(queue.front().run.run_id, nth_uuid(2));
    EXPECT_EQ(queue.back().run.run_id, run_1);
    EXPECT_NE(err.find("[usage] kuyruk sınırı aşıldı, en eski 1 satır atıldı"), std::string::npos) << err;
    EXPECT_EQ(file_queue(), queue);
}

TEST_F(TrackerTest, OpenRunsAreQueuedAsFailedWhenTheEngineStops) {
    tracker->register_pending_run(nth_uuid(1), base_time(), "a", "u1");
    tracker->register_pending_run(nth_uuid(2), plus_ms(base_time(), 1000), "b", "u2");
    tracker->register_pending_run(nth_uuid(3), base_time(), "c", std::nullopt);  // no user
    tracker->register_pending_run(nth_uuid(4), base_time(), "", "u1");           // no automation
    tracker->register_pending_run("run-5", base_time(), "e", "u1");              // not a UUID
    clock = plus_ms(base_time(), 4000);

    std::string err = stderr_of([&] { tracker->fail_open_runs(); });
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 2u);
    std::map<std::string, user_data::QueuedRun> by_id;
    for (const auto& q : queue) by_id[q.run.run_id] = q;
    EXPECT_EQ(by_id.at(nth_uuid(1)).user_id, "u1");
    EXPECT_EQ(by_id.at(nth_uuid(1)).run.duration_ms, 4000u);
    EXPECT_EQ(by_id.at(nth_uuid(2)).run.duration_ms, 3000u);
    for (const auto& q : queue) EXPECT_EQ(q.run.outcome, "failed");
    EXPECT_NE(err.find("[usage] sidecar kapandı, yarım kalan 2 koşu failed olarak yazıldı"), std::string::npos) << err;
    EXPECT_EQ(sink->count(queued_line), 1u);
    EXPECT_EQ(file_queue(), queue);

    // Every run was taken out: a second end finds nothing, writes and says nothing.
    err = stderr_of([&] { tracker->fail_open_runs(); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(sink->count(queued_line), 1u);
}

TEST_F(TrackerTest, OpenRunAlreadyReportedIsNotQueuedTwice) {
    make_tracker({queued("u1", nth_uuid(1), "2026-03-01T00:00:00.000Z")});
    tracker->register_pending_run(nth_uuid(1), base_time(), "a", "u1");
    std::string err = stderr_of([&] { tracker->fail_open_runs(); });
    EXPECT_EQ(tracker->queue_snapshot().size(), 1u);
    EXPECT_TRUE(sink->lines().empty());
    EXPECT_FALSE(fs::exists(queue_file()));
    EXPECT_EQ(err, "");
}

TEST_F(TrackerTest, PendingDropsUserlessAndExpiredReportsAndAnswersAtMostAHundred) {
    clock = UtcTime{1772619630, 0};  // 2026-03-04T10:20:30Z; thirty days earlier is 2026-02-02T10:20:30Z
    std::vector<user_data::QueuedRun> queue = {
        queued(std::nullopt, nth_uuid(1), "2026-03-04T10:00:00.000Z"),
        queued("u1", nth_uuid(2), "2026-02-02T10:20:30.000Z"),  // exactly thirty days: kept
        queued("u1", nth_uuid(3), "2026-02-02T10:20:29.000Z"),  // a second older: dropped
        queued("u1", nth_uuid(4), "gestern"),                   // unreadable: dropped
        queued("u2", nth_uuid(5), "2026-03-04T10:00:00.000Z"),
    };
    for (std::uint64_t i = 0; i < 120; ++i) {
        queue.push_back(queued("u1", nth_uuid(100 + i), "2026-03-03T00:00:00.000Z"));
    }
    make_tracker(queue);

    std::vector<user_data::UsageRun> reports;
    std::string err = stderr_of([&] { reports = tracker->usage_pending("u1"); });
    ASSERT_EQ(reports.size(), user_data::usage_pending_limit);
    EXPECT_EQ(reports[0].run_id, nth_uuid(2));
    EXPECT_EQ(reports[1].run_id, nth_uuid(100));
    EXPECT_EQ(reports.back().run_id, nth_uuid(198));
    EXPECT_NE(err.find("[usage] kullanıcısız 1 satır gönderilmeden atıldı"), std::string::npos) << err;
    EXPECT_NE(err.find("[usage] 2 eski satır gönderilmeden atıldı"), std::string::npos) << err;
    EXPECT_EQ(tracker->queue_snapshot().size(), 122u);
    EXPECT_EQ(file_queue(), tracker->queue_snapshot());

    EXPECT_EQ(tracker->usage_pending("u2").size(), 1u);
    EXPECT_TRUE(tracker->usage_pending("u3").empty());
    EXPECT_TRUE(tracker->usage_pending("U1").empty()) << "users are matched exactly";
}

TEST_F(TrackerTest, PendingWithNothingToDropDoesNotRewriteTheFile) {
    make_tracker({queued("u1", nth_uuid(1), "2026-03-04T00:00:00.000Z")});
    EXPECT_EQ(tracker->usage_pending("u1").size(), 1u);
    EXPECT_FALSE(fs::exists(queue_file()));
}

TEST_F(TrackerTest, AckRemovesTheGivenRunsOfThatUserOnly) {
    make_tracker({queued("u1", nth_uuid(1), "2026-03-04T00:00:00.000Z"),
                  queued("u2", nth_uuid(2), "2026-03-04T00:00:00.000Z"),
                  queued("u1", nth_uuid(3), "2026-03-04T00:00:00.000Z")});

    EXPECT_EQ(tracker->usage_ack({nth_uuid(9), "", nth_uuid(1) + " "}, "u1"), 0u);
    EXPECT_FALSE(fs::exists(queue_file())) << "nothing removed, nothing written";
    for (const std::string other : {"u2", "U1", "", "u1 "}) {
        EXPECT_EQ(tracker->usage_ack({nth_uuid(1), nth_uuid(3)}, other), 0u) << "not " << other << "'s to drop";
    }
    EXPECT_FALSE(fs::exists(queue_file()));

    EXPECT_EQ(tracker->usage_ack({nth_uuid(1), nth_uuid(2), nth_uuid(1)}, "u1"), 1u);
    auto queue = tracker->queue_snapshot();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].run.run_id, nth_uuid(2)) << "his report waits for him";
    EXPECT_EQ(queue[1].run.run_id, nth_uuid(3));
    EXPECT_EQ(file_queue(), queue);
}

TEST_F(TrackerTest, FailedSavesAreLoggedAndTheQueueIsKept) {
    // The roaming helvo folder is a file: the queue cannot be written.
    write_file(dir_.path() / "config" / "helvo", "not a folder");
    std::string err = stderr_of([&] { event(lifecycle(run_1, "completed")); });
    EXPECT_NE(err.find("[usage] kuyruk yazılamadı: "), std::string::npos) << err;
    EXPECT_EQ(tracker->queue_snapshot().size(), 1u);
    EXPECT_EQ(sink->count(queued_line), 1u);

    // A user id that is not UTF-8 cannot be written as JSON: nothing is written, the report stays in memory.
    fs::remove(dir_.path() / "config" / "helvo");
    user = std::string("u\xff");
    err = stderr_of([&] { event(lifecycle(nth_uuid(2), "completed")); });
    EXPECT_NE(err.find("[usage] kuyruk serileştirilemedi: "), std::string::npos) << err;
    EXPECT_EQ(tracker->queue_snapshot().size(), 2u);
    EXPECT_FALSE(fs::exists(queue_file()));
}

TEST_F(TrackerTest, WrittenQueueReadsBackAtTheNextStart) {
    event(lifecycle(run_1, "completed"));
    auto before = tracker->queue_snapshot();
    auto reloaded = user_data::load_usage_tracker(test_secret(), nullptr, [] { return std::int64_t{1}; });
    EXPECT_EQ(reloaded->queue_path(), queue_file());
    EXPECT_EQ(reloaded->queue_snapshot(), before);
    EXPECT_EQ(reloaded->platform(), "windows-x86_64");
}

TEST_F(TrackerTest, BrokenOrEmptyQueueFileIsSetAsideAtStart) {
    fs::create_directories(queue_file().parent_path());
    for (const std::string text : {"", "{\"userId\":\"u1\"}", "[]x"}) {
        write_file(queue_file(), text);
        std::string err;
        std::shared_ptr<user_data::UsageTracker> loaded;
        err = stderr_of(
            [&] { loaded = user_data::load_usage_tracker(test_secret(), nullptr, [] { return std::int64_t{77}; }); });
        EXPECT_TRUE(loaded->queue_snapshot().empty()) << text;
        EXPECT_FALSE(fs::exists(queue_file())) << text;
        EXPECT_EQ(read_file(queue_file().string() + ".bozuk-77"), text);
        EXPECT_NE(err.find("kenara alındı, boş başlanıyor"), std::string::npos) << err;
        fs::remove(queue_file().string() + ".bozuk-77");
    }
}

TEST_F(TrackerTest, BrokenQueueFileThatCannotBeMovedIsOverwrittenByTheNextSave) {
    fs::create_directories(queue_file().string() + ".bozuk-77/occupied");
    write_file(queue_file(), "[{");
    std::shared_ptr<user_data::UsageTracker> loaded;
    std::string err = stderr_of(
        [&] { loaded = user_data::load_usage_tracker(test_secret(), nullptr, [] { return std::int64_t{77}; }); });
    EXPECT_NE(err.find("[usage] kuyruk dosyası bozuk ("), std::string::npos) << err;
    EXPECT_NE(err.find(") ve kenara alınamadı ("), std::string::npos) << err;
    EXPECT_NE(err.find("), boş başlanıyor"), std::string::npos) << err;
    EXPECT_TRUE(loaded->queue_snapshot().empty());
    EXPECT_EQ(read_file(queue_file()), "[{") << "left where it was";

    loaded->enqueue_usage_run("u1", queued("u1", nth_uuid(1), "2026-03-04T00:00:00.000Z").run);
    auto parsed = user_data::parse_usage_queue(read_file(queue_file()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->size(), 1u);
}

}  // namespace
}  // namespace helvo::testing
