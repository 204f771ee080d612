// The bridge against the real stand-in engine process.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>

#include <unistd.h>

#include "common/base64.h"
#include "test_paths.h"
#include "engine_test_support.h"
#include "task_pool.h"

namespace helvo::test {
namespace {

using Json = nlohmann::json;
namespace engine = services::engine;

std::string error_text(const engine::EngineReply& reply) { return reply ? "<success>" : reply.error().text(); }

// Where an asynchronous completion leaves its outcome. A request can outlive the test body (the engine answers it
// only when it ends, in TearDown or later), so the completion shares this record instead of pointing into the
// body's stack frame.
struct AsyncOutcome {
    std::mutex mutex;
    std::optional<std::string> text;  // error_text of the reply, once it came
    const std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point completed;

    static std::shared_ptr<AsyncOutcome> make() { return std::make_shared<AsyncOutcome>(); }
    bool done() {
        std::lock_guard lock(mutex);
        return text.has_value();
    }
    std::string result() {
        std::lock_guard lock(mutex);
        return text.value_or("<pending>");
    }
    // From the request to its completion.
    std::chrono::milliseconds took() {
        std::lock_guard lock(mutex);
        return std::chrono::duration_cast<std::chrono::milliseconds>(completed - made);
    }
};

engine::EngineCompletion record_into(const std::shared_ptr<AsyncOutcome>& outcome) {
    return [outcome](engine::EngineReply reply) {
        std::lock_guard lock(outcome->mutex);
        outcome->completed = std::chrono::steady_clock::now();
        outcome->text = error_text(reply);
    };
}

// How late a time-out may fire: a timer that wakes at its deadline is a few milliseconds late, a few hundred on two
// CPUs busy with a whole test run; one that is not woken at all fires only at some later deadline, or never.
constexpr auto lateness_margin = 2s;

// Waits for an asynchronous request of time-out `limit` to time out, and checks it did so neither early nor late.
void expect_timed_out_in_time(AsyncOutcome& outcome, std::chrono::milliseconds limit, const std::string& type) {
    ASSERT_TRUE(eventually([&] { return outcome.done(); }, limit + lateness_margin + 1s))
        << "a time-out of " << limit.count() << " ms has not fired";
    EXPECT_TRUE(outcome.result().starts_with("Sidecar request timed out: type=" + type + " elapsed="))
        << outcome.result();
    EXPECT_GE(outcome.took(), limit);
    EXPECT_LE(outcome.took(), limit + lateness_margin) << "the time-out fired late";
}

// Sends one request that the engine never answers, with a short time-out, and waits for that to fire: the timer
// then waits with nothing to do, and only a request's wake-up starts it again.
void let_the_timer_fall_idle(engine::SidecarManager& manager) {
    auto first = AsyncOutcome::make();
    engine::engine_request_async(manager, "test.hang", std::nullopt, 20ms, record_into(first));
    expect_timed_out_in_time(*first, 20ms, "test.hang");
}

using EngineRequests = EngineTest;

// Requests that the engine answers only when the test says so.
class LateReplies : public EngineTest {
protected:
    // The id of the one request of `type` the engine has received (empty when it received none or several).
    std::string received_id(const std::string& type) {
        auto received = standin("standin.requests", Json{{"type", type}});
        if (!received.ok || received.value.size() != 1) return {};
        return received.value[0].value("id", "");
    }

    // Has the engine answer the request `id` now; the answer has been read and handled once this returns.
    void late_reply_for(const std::string& id) {
        Json line{{"id", id}, {"type", "result"}, {"payload", "late"}};
        emit(Json{{"raw", {line.dump()}}});
    }
};

TEST_F(EngineRequests, NotRunningBeforeTheFirstSpawnAndAfterTheOutputEnded) {
    EXPECT_EQ(error_text(request("ping")), "Sidecar not running");
    EXPECT_EQ(engine::sidecar_status(*manager), Json(false));
    EXPECT_EQ(pending_count(), 0u);

    start(R"({"handlers": {"test.exit": {"noReply": true, "exit": 0}}})");
    EXPECT_EQ(engine::sidecar_status(*manager), Json(true));
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));

    // The engine ends by itself while its own request is outstanding.
    EXPECT_EQ(error_text(request("test.exit")), "Response channel closed");
    ASSERT_TRUE(eventually([&] { return manager->stdout_closed.load(); }));
    EXPECT_EQ(engine::ping_sidecar(*manager),
              engine::CommandResult(std::unexpected(std::string("Sidecar not running"))));
    // The flag keeps its last value until a restart resets it.
    EXPECT_EQ(engine::sidecar_status(*manager), Json(true));
    EXPECT_EQ(pending_count(), 0u);
}

TEST_F(EngineRequests, StatusIsFalseUntilTheEngineAnnouncesItself) {
    start(R"({"readyDelayMs": 300})", false);
    // Requests are written at once, before the announcement.
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
    EXPECT_EQ(engine::sidecar_status(*manager), Json(false));
    ASSERT_TRUE(recorder->wait_for_event("sidecar:engine_ready"));
    EXPECT_EQ(engine::sidecar_status(*manager), Json(true));
}

TEST_F(EngineRequests, ConcurrentRequestsEachGetTheirOwnReplyWhateverTheOrder) {
    start(R"({"handlers": {
    "test.slow": {"delayMs": 300, "reply": "slow"},
    "test.fast": {"reply": "fast"},
    "test.echo": {"echoPayload": true, "jitterMs": 60}}})");
    std::vector<std::string> finished;
    std::mutex finished_mutex;
    auto record = [&](std::string what) {
        std::lock_guard lock(finished_mutex);
        finished.push_back(std::move(what));
    };
    std::jthread slow([&] {
        auto reply = request("test.slow");
        EXPECT_EQ(reply, engine::EngineReply(Json("slow")));
        record("slow");
    });
    ASSERT_TRUE(eventually([&] { return pending_count() == 1; }));
    auto fast = request("test.fast");
    EXPECT_EQ(fast, engine::EngineReply(Json("fast")));
    record("fast");
    slow.join();
    EXPECT_EQ(finished, (std::vector<std::string>{"fast", "slow"}));

    // A burst answered in random order: every waiter gets the payload it sent.
    std::vector<std::jthread> burst;
    std::atomic<int> matched{0};
    for (int i = 0; i < 24; ++i) {
        burst.emplace_back([&, i] {
            auto reply = request("test.echo", Json{{"n", i}});
            if (reply && reply->has_value() && (**reply)["n"] == i) ++matched;
        });
    }
    burst.clear();
    EXPECT_EQ(matched.load(), 24);
    EXPECT_EQ(pending_count(), 0u);
}

// The late reply is sent by the test once the time-out has settled the request, never by a timer racing the
// bridge's own: a loaded machine can wake either one seconds late.
TEST_F(LateReplies, TimeOutRemovesTheRequestAndTheLateReplyIsDropped) {
    start(R"({"handlers": {"test.late": {"noReply": true}}})");
    const auto sent = std::chrono::steady_clock::now();
    auto reply = request("test.late", std::nullopt, 150ms);
    const auto took = std::chrono::steady_clock::now() - sent;
    std::smatch match;
    std::string text = error_text(reply);
    ASSERT_TRUE(
        std::regex_match(text, match, std::regex(R"(Sidecar request timed out: type=test\.late elapsed=(\d+)ms)")))
        << text;
    EXPECT_GE(std::stoi(match[1]), 150);
    EXPECT_LE(std::stoi(match[1]), 150 + std::chrono::milliseconds(lateness_margin).count());
    EXPECT_LE(took, 150ms + lateness_margin) << "the time-out fired late";
    EXPECT_EQ(pending_count(), 0u);
    EXPECT_TRUE(log_contains("request timeout: type=test.late id="));
    std::string id = received_id("test.late");
    ASSERT_FALSE(id.empty());

    // The late reply arrives, finds nobody, and reaches neither a waiter nor the page.
    auto events_before = recorder->events().size();
    late_reply_for(id);
    EXPECT_EQ(recorder->events().size(), events_before);
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
}

// A reply nested deeper than a message may be still names its request, wherever its id stands: the request fails at
// once with the reply's own error instead of waiting on (without a time-out, for ever); its line is not logged.
TEST_F(LateReplies, ARequestWhoseReplyIsTooDeepFailsAtOnce) {
    start(R"({"handlers": {"test.late": {"noReply": true}}})");
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const bool id_first : {true, false}) {
        auto outcome = AsyncOutcome::make();
        engine::engine_request_async(*manager, "test.late", std::nullopt, std::nullopt, record_into(outcome));
        std::string id;
        ASSERT_TRUE(eventually([&] {
            auto received = standin("standin.requests", Json{{"type", "test.late"}});
            if (!received.ok || received.value.empty()) return false;
            id = received.value.back().value("id", "");
            return true;
        }));
        const std::string id_member = R"("id":")" + id + R"(")";
        emit(Json{{"raw",
                   {id_first ? "{" + id_member + R"(,"type":"result","payload":)" + deep + "}"
                             : R"({"type":"result","payload":{"liste":)" + deep + "}," + id_member + "}"}}});
        ASSERT_TRUE(eventually([&] { return outcome->done(); }));
        EXPECT_EQ(outcome->result(),
                  "Sidecar returned error: [REPLY_TOO_DEEP] Motorun yanıtı 128 düzeyden derin iç içe; okunmadı.");
        EXPECT_EQ(pending_count(), 0u);
    }
    EXPECT_TRUE(log_contains("request failed: type=test.late id="));
    EXPECT_FALSE(log_contains("[[[[[[[[")) << "the deep line itself is not logged";
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
}

// The request is sent while the timer waits with nothing to do, as every request after the first batch is.
TEST_F(LateReplies, AsynchronousTimeOutCompletesOnceAndDropsTheLateReply) {
    start(R"({"handlers": {"test.late": {"noReply": true}, "test.hang": {"noReply": true}}})");
    let_the_timer_fall_idle(*manager);
    std::atomic<int> completions{0};
    auto outcome = AsyncOutcome::make();
    engine::engine_request_async(*manager, "test.late", std::nullopt, 100ms,
                                 [&completions, record = record_into(outcome)](engine::EngineReply reply) mutable {
                                     ++completions;
                                     record(std::move(reply));
                                 });
    expect_timed_out_in_time(*outcome, 100ms, "test.late");
    EXPECT_EQ(pending_count(), 0u);
    std::string id = received_id("test.late");
    ASSERT_FALSE(id.empty());

    auto events_before = recorder->events().size();
    late_reply_for(id);
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(recorder->events().size(), events_before);
    EXPECT_EQ(pending_count(), 0u);
}

// Every asynchronous time-out is kept, whatever the timer was doing when it was set: waiting for nothing (a request
// after the earlier ones have all timed out) or for a later deadline (a short time-out sent after a long one).
TEST_F(LateReplies, AsynchronousTimeOutsAreKeptWhenTheTimerIsIdleOrWaitingLonger) {
    start(R"({"handlers": {"test.late": {"noReply": true}}})");
    auto time_out = [&](std::chrono::milliseconds limit) {
        auto outcome = AsyncOutcome::make();
        engine::engine_request_async(*manager, "test.late", std::nullopt, limit, record_into(outcome));
        return outcome;
    };
    const std::vector<std::chrono::milliseconds> limits_one_after_another{100ms, 100ms, 100ms};
    for (auto limit : limits_one_after_another) {
        auto outcome = time_out(limit);
        expect_timed_out_in_time(*outcome, limit, "test.late");
    }

    // The timer sleeps until the long one's deadline before the short one is sent: the sooner deadline must wake it.
    auto long_one = time_out(60s);
    ASSERT_TRUE(eventually([&] {
        const auto until = manager->timer_sleeping_until();
        return until && *until > std::chrono::steady_clock::now() + 30s;
    }));
    auto short_one = time_out(100ms);
    expect_timed_out_in_time(*short_one, 100ms, "test.late");
    EXPECT_FALSE(long_one->done());
}

// A command's completion may hold the manager; when the time-out runs it after everyone else let go, the manager
// and its timer end on the timer's own thread, which must neither join itself nor touch the ended timer.
TEST(EngineTimer, ACompletionHoldingTheLastManagerReferenceEndsItOnTheTimerThread) {
    private_home();
    auto manager = engine::SidecarManager::create();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    PipeEnd engine_input(fds[0]);  // an engine that reads requests and never answers
    {
        std::lock_guard lock(manager->stdin_mutex);
        manager->stdin_pipe.emplace(fds[1]);
    }
    let_the_timer_fall_idle(*manager);
    auto outcome = AsyncOutcome::make();
    engine::engine_request_async(
        *manager, "test.hang", std::nullopt, 20ms,
        [manager, record = record_into(outcome)](engine::EngineReply reply) mutable { record(std::move(reply)); });
    std::weak_ptr<engine::SidecarManager> watch = manager;
    manager.reset();

    expect_timed_out_in_time(*outcome, 20ms, "test.hang");
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

TEST_F(EngineRequests, EngineRepliesOfTypeErrorFailWithTheEnginesCodeOrUnknown) {
    start(R"({"handlers": {
    "e.full": {"error": {"code": "X", "message": "Y", "extra": 1}},
    "e.message_only": {"error": {"message": "Y"}},
    "e.no_payload": {"omitPayload": true},
    "e.not_object": {"errorPayload": "boom"},
    "ok.other_type": {"replyType": "weird", "reply": 5},
    "ping": {"reply": 42}}})");
    struct Case {
        std::string type;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"e.full", "Sidecar returned error: [X] Y"},
        {"e.message_only", "Sidecar returned error: [UNKNOWN] Unknown error"},
        {"e.no_payload", "Sidecar returned error: [UNKNOWN] Unknown error"},
        {"e.not_object", "Sidecar returned error: [UNKNOWN] Unknown error"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(request(c.type)), c.expected) << c.type;
    EXPECT_TRUE(log_contains("request failed: type=e.full id="));
    EXPECT_TRUE(log_contains("code=X elapsed="));
    // Any reply type but "error" is a success.
    EXPECT_EQ(request("ok.other_type"), engine::EngineReply(Json(5)));
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("unknown")));
}

TEST_F(EngineRequests, SidecarRequestSendsNoPayloadKeyForNullAndKeepsObjectsWhole) {
    start(R"({"handlers": {"t.echo": {"echoRequest": true}, "t.empty": {"reply": null}}})");
    auto bare = engine::sidecar_request(*manager, "t.echo", Json(nullptr));
    ASSERT_TRUE(bare.has_value()) << bare.error();
    EXPECT_FALSE(bare->contains("payload"));
    EXPECT_EQ((*bare)["type"], "t.echo");
    EXPECT_EQ((*bare)["id"].get<std::string>().size(), 36u);

    Json payload = Json::parse(R"({"b": {"d": [1, 2], "c": "ş"}, "a": true})");
    auto echoed = engine::sidecar_request(*manager, "t.echo", payload);
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ((*echoed)["payload"], payload);
    // A reply without payload reaches the page as null.
    EXPECT_EQ(engine::sidecar_request(*manager, "t.empty", std::nullopt), engine::CommandResult(Json(nullptr)));
}

// How long a reply took is read on the bridge's clock, which the test moves itself: a reply is slow by that
// reading alone, however fast or loaded the machine is.
TEST_F(EngineRequests, SlowRepliesAreLoggedAboveTheThreshold) {
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);  // milliseconds
    manager = engine::SidecarManager::create(
        {.slow_request_threshold = 150ms,
         .clock = [now] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now->load())); }});
    start(
        R"({"handlers": {"t.slow_one": {"noReply": true}, "t.quick_one": {"reply": 1}, "t.on_time": {"noReply": true}}})");
    EXPECT_TRUE(request("t.quick_one").has_value());

    // A request the engine answers once the clock has moved on by `later`.
    const auto answered_after = [&](const std::string& type, std::int64_t later) {
        auto outcome = AsyncOutcome::make();
        engine::engine_request_async(*manager, type, std::nullopt, std::nullopt, record_into(outcome));
        std::string id;
        ASSERT_TRUE(eventually([&] {
            auto received = standin("standin.requests", Json{{"type", type}});
            if (!received.ok || received.value.size() != 1) return false;
            id = received.value[0].value("id", "");
            return true;
        }));
        now->fetch_add(later);
        Json line{{"id", id}, {"type", "result"}, {"payload", 1}};
        emit(Json{{"raw", {line.dump()}}});
        ASSERT_TRUE(eventually([&] { return outcome->done(); }));
        EXPECT_EQ(outcome->result(), "<success>");
    };
    answered_after("t.on_time", 150);
    answered_after("t.slow_one", 151);
    EXPECT_TRUE(log_contains("slow request: type=t.slow_one id="));
    EXPECT_TRUE(log_contains(" elapsed=151ms"));
    EXPECT_FALSE(log_contains("slow request: type=t.quick_one"));
    EXPECT_FALSE(log_contains("slow request: type=t.on_time"));
}

// A failure while failing what the engine left open is told in the log, and the end of the output counts all the
// same.
TEST_F(EngineRequests, AFailureAtTheEndOfTheOutputIsLogged) {
    struct FailingHook : services::engine::RunReportHook {
        void record_lifecycle_event(std::string_view, const std::optional<Json>&) override {}
        void fail_open_runs() override { throw std::runtime_error("kuyruk dosyası kilitli"); }
    };
    auto hook = std::make_shared<FailingHook>();
    host.run_reports = [hook] { return std::shared_ptr<services::engine::RunReportHook>(hook); };
    start();
    engine_exits();
    EXPECT_TRUE(eventually([] {
        return log_contains(
            "failing the open requests and runs at the end of the output failed: kuyruk dosyası kilitli");
    }));
    EXPECT_EQ(error_text(request("ping")), "Sidecar not running");
}

TEST_F(EngineRequests, WaitersFailWhenTheEngineExitsAndTheCountIsLogged) {
    start(R"({"handlers": {"test.hang3": {"noReply": true}}})");
    std::vector<std::jthread> waiters;
    std::atomic<int> closed{0};
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (error_text(request("test.hang3", std::nullopt, std::nullopt)) == "Response channel closed") ++closed;
        });
    }
    ASSERT_TRUE(eventually([&] { return pending_count() == 3; }));
    engine_exits();
    waiters.clear();
    EXPECT_EQ(closed.load(), 3);
    // The reader logs and closes the open runs after it has failed the waiters.
    EXPECT_TRUE(eventually(
        [] { return log_contains("stdout closed (sidecar exited or pipe broke); dropped 3 pending request(s)"); }));
    EXPECT_TRUE(eventually([&] { return recorder->count("fail_open_runs") == 1; }));
    EXPECT_EQ(error_text(request("ping")), "Sidecar not running");
}

TEST_F(EngineRequests, OlderEnginesEndFailsOnlyItsOwnGeneration) {
    start(R"({"handlers": {"test.hang": {"noReply": true}}})");
    auto old_request = AsyncOutcome::make();
    engine::engine_request_async(*manager, "test.hang", std::nullopt, std::nullopt, record_into(old_request));
    ASSERT_TRUE(eventually([&] { return pending_count() == 1; }));

    // A second spawn closes the first engine's stdin (so it ends) and releases its handle without killing it.
    start(R"({"handlers": {"test.hang": {"noReply": true}}})", false);
    auto new_request = AsyncOutcome::make();
    engine::engine_request_async(*manager, "test.hang", std::nullopt, std::nullopt, record_into(new_request));

    ASSERT_TRUE(eventually([&] { return old_request->done(); }));
    EXPECT_EQ(old_request->result(), "Response channel closed");
    EXPECT_TRUE(eventually([] { return log_contains("dropped 1 pending request(s)"); }));
    EXPECT_FALSE(new_request->done());
    EXPECT_FALSE(manager->stdout_closed.load());
    EXPECT_EQ(manager->generation.load(), 2u);
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
    EXPECT_EQ(pending_count(), 1u);

    // The second engine's own end fails its request.
    manager->shutdown();
    EXPECT_TRUE(eventually([&] { return new_request->done(); }));
    EXPECT_EQ(new_request->result(), "Response channel closed");
}

TEST_F(EngineRequests, WaitingWithoutLimitHoldsNoPoolThread) {
    start(R"({"handlers": {"test.forever": {"noReply": true}}})");
    TaskPool pool(TaskPoolOptions{.warm_threads = 1, .max_threads = 2});
    constexpr int outstanding = 40;
    std::atomic<int> failed{0};
    for (int i = 0; i < outstanding; ++i) {
        pool.spawn([&] {
            engine::engine_request_async(*manager, "test.forever", std::nullopt, std::nullopt,
                                         [&](engine::EngineReply reply) {
                                             if (error_text(reply) == "Response channel closed") ++failed;
                                         });
        });
    }
    ASSERT_TRUE(eventually([&] { return pending_count() == outstanding; }));
    // Both pool threads are free: an ordinary command still runs and is answered.
    std::atomic<bool> answered{false};
    pool.spawn([&] { answered = engine::ping_sidecar(*manager) == engine::CommandResult(Json("pong")); });
    ASSERT_TRUE(eventually([&] { return answered.load(); }));
    EXPECT_LE(pool.thread_count(), 2u);

    engine_exits();
    EXPECT_TRUE(eventually([&] { return failed.load() == outstanding; }));
}

using EngineOutput = EngineTest;

TEST_F(EngineOutput, EventsReachThePageRenamedAfterTheTrackerSawThem) {
    start();
    Json lifecycle = {{"runId", "r1"}, {"phase", "completed"}, {"automationId", "demo"}};
    emit(Json{{"events",
               {{{"type", "automation.lifecycle"}, {"payload", lifecycle}},
                {{"type", "a.b.c"}},
                {{"type", "bad type!"}, {"payload", 1}},
                {{"type", "capture_status"}, {"payload", {{"z", 1}, {"a", 2}}}}}}});
    ASSERT_TRUE(recorder->wait_for_event("sidecar:capture_status"));

    auto entries = recorder->entries();
    std::vector<std::string> seen;
    for (auto& e : entries) seen.push_back(e.what + " " + e.name + " " + e.payload);
    const std::vector<std::string> expected = {
        R"(hook engine.ready {"pid":)",
        "event sidecar:engine_ready {",
        R"(hook automation.lifecycle {"automationId":"demo","phase":"completed","runId":"r1"})",
        R"(event sidecar:automation_lifecycle {"automationId":"demo","phase":"completed","runId":"r1"})",
        "hook a.b.c absent",
        "event sidecar:a_b_c null",
        "hook bad type! 1",
        "hook capture_status {\"a\":2,\"z\":1}",
        "event sidecar:capture_status {\"a\":2,\"z\":1}",
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(seen[i].starts_with(expected[i])) << seen[i];
}

TEST_F(EngineOutput, MalformedBlankAndUnclaimedLinesAreSkippedAndCrlfIsRead) {
    start();
    ASSERT_TRUE(standin("standin.configure", Json{{"lineEnding", "\r\n"}}).ok);
    emit(Json{{"raw",
               {"", "   \t", "this is not json", "password:", "E2E_Stdout_05",
                R"(Content-Disposition: form-data; name="password")", "", "E2E_Stdout_06", R"({"payload":1})",
                R"({"type":"x"} trailing)", R"({"id":"nobody-waits","type":"result","payload":"lost"})"}},
              {"events", {{{"type", "after.garbage"}, {"payload", "ok"}}}}});
    ASSERT_TRUE(recorder->wait_for_event("sidecar:after_garbage"));
    EXPECT_EQ(recorder->find_event("sidecar:after_garbage")->payload, R"("ok")");
    EXPECT_TRUE(log_contains("stdout parse error: "));
    EXPECT_TRUE(log_contains("| line=this is not json"));
    EXPECT_TRUE(log_contains(R"(| line={"type":"x"} trailing)"));
    // (a value printed on the line after its name is scrubbed with it, as on the standard error)
    EXPECT_FALSE(log_contains("E2E_Stdout_05"));
    // (and a form's part value after the empty line that ends its headers)
    EXPECT_FALSE(log_contains("E2E_Stdout_06"));
    EXPECT_TRUE(log_contains("| line=password:"));
    // engine_ready and after_garbage only: the unclaimed reply produced nothing.
    EXPECT_EQ(recorder->events().size(), 2u);
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
}

// A line that is not UTF-8 ({"type":"x\xff"}), and nothing after it.
constexpr const char* bad_line_scenario =
    R"({"handlers": {"test.hang": {"noReply": true}, "test.bad": {"rawBase64": ["eyJ0eXBlIjoieP8ifQo="], "noReply": true}}})";

TEST_F(EngineOutput, InvalidUtf8EndsTheOutputLikeAnExit) {
    start(bad_line_scenario);
    auto hung = AsyncOutcome::make();
    engine::engine_request_async(*manager, "test.hang", std::nullopt, std::nullopt, record_into(hung));
    ASSERT_TRUE(eventually([&] { return pending_count() == 1; }));
    engine::engine_request_async(*manager, "test.bad", std::nullopt, std::nullopt, [](engine::EngineReply) {});
    ASSERT_TRUE(eventually([&] { return hung->done(); }));
    EXPECT_EQ(hung->result(), "Response channel closed");
    EXPECT_TRUE(manager->stdout_closed.load());
    EXPECT_EQ(error_text(request("ping")), "Sidecar not running");
}

// A blocking request reads the engine's output itself while nobody else does: the bad line it reads ends the
// output for every waiter, its own request included.
TEST_F(EngineOutput, InvalidUtf8ReadByABlockingRequestEndsTheOutputForAll) {
    start(bad_line_scenario);
    auto hung = AsyncOutcome::make();
    engine::engine_request_async(*manager, "test.hang", std::nullopt, std::nullopt, record_into(hung));
    ASSERT_TRUE(eventually([&] { return pending_count() == 1; }));
    EXPECT_EQ(error_text(request("test.bad")), "Response channel closed");
    ASSERT_TRUE(eventually([&] { return hung->done(); }));
    EXPECT_EQ(hung->result(), "Response channel closed");
    EXPECT_EQ(error_text(request("ping")), "Sidecar not running");
}

// Replies far longer than one read of the pipe arrive whole, whether a blocking caller or the reader thread reads
// them, with events before and after them in the engine's order.
TEST_F(EngineOutput, RepliesLongerThanOneReadArriveWhole) {
    start(R"({"handlers": {"test.echo": {"echoPayload": true}}})");
    std::string text;
    for (int i = 0; text.size() < 300'000; ++i) text += "Çağrı-" + std::to_string(i) + " ışık ";
    const Json payload = {{"text", text}};
    EXPECT_EQ(request("test.echo", payload), engine::EngineReply(payload));

    auto outcome = std::make_shared<std::optional<engine::EngineReply>>();
    auto mutex = std::make_shared<std::mutex>();
    engine::engine_request_async(*manager, "test.echo", payload, std::nullopt,
                                 [outcome, mutex](engine::EngineReply reply) {
                                     std::lock_guard lock(*mutex);
                                     *outcome = std::move(reply);
                                 });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(*mutex);
        return outcome->has_value();
    }));
    EXPECT_EQ(**outcome, engine::EngineReply(payload));
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
}

// Each line as a record of its own, scrubbed; a name at the end of a line and its value on the next (as the engine's
// libraries print a failed login) are scrubbed together.
TEST_F(EngineOutput, StandardErrorLinesGoToTheLogFileAsEngineRecords) {
    start();
    ASSERT_TRUE(standin("standin.emit", Json{{"stderr",
                                              {"motor uyarısı 7f3a", "", "giriş reddedildi, password:",
                                               "Gizli-Deger-42", "HBYS ŞİFREM", "Kedi.Sevgisi.9", "oturum kapandı"}}})
                    .ok);
    ASSERT_TRUE(eventually([] { return log_contains("[STDERR] [engine] oturum kapandı\n"); }));
    const std::string log = log_text();
    for (const char* line : {"Z [STDERR] [engine] motor uyarısı 7f3a\n", "Z [STDERR] [engine] \n",
                             "Z [STDERR] [engine] giriş reddedildi, password:\n",
                             "Z [STDERR] [engine] [REDACTED-SECRET]\n", "Z [STDERR] [engine] HBYS ŞİFREM\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
    EXPECT_EQ(log.find("Gizli-Deger-42"), std::string::npos);
    EXPECT_EQ(log.find("Kedi.Sevgisi.9"), std::string::npos);
}

// A held name whose value comes after blank lines, or after more blank lines than are held, still loses it; a line
// that is not UTF-8 is logged with U+FFFD and the lines after it are read on.
TEST_F(EngineOutput, StandardErrorValuesAfterBlankLinesAndBrokenLinesAreHandled) {
    start();
    const auto base64 = [](std::string_view bytes) { return helvo::base64_encode(bytes); };
    std::vector<std::string> lines = {"giriş reddedildi, password:", "", "", "Gizli-Bos-Satirdan-Sonra-1",
                                      "oturum açılamadı, şifre:"};
    for (int i = 0; i < 12; ++i) lines.push_back("");
    lines.push_back("Gizli-Cok-Bos-Satirdan-Sonra-2");
    ASSERT_TRUE(standin("standin.emit",
                        Json{{"stderr", lines},
                             {"stderrBase64", {base64("hata \xff\xfe sonu\n"), base64("bozuk satırdan sonra\n")}}})
                    .ok);
    ASSERT_TRUE(eventually([] { return log_contains("[STDERR] [engine] bozuk satırdan sonra\n"); }));
    const std::string log = log_text();
    EXPECT_EQ(log.find("Gizli-Bos-Satirdan-Sonra-1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Gizli-Cok-Bos-Satirdan-Sonra-2"), std::string::npos) << log;
    EXPECT_NE(log.find("[STDERR] [engine] hata \uFFFD\uFFFD sonu\n"), std::string::npos) << log;
    EXPECT_EQ(engine::ping_sidecar(*manager), engine::CommandResult(Json("pong")));
}

TEST(EngineLifetime, KillingTheHostLeavesNoEngineBehind) {
    private_home();
    auto probe = Process::spawn({.program = helvo::testing::binary_path("/tests/engine_bridge/engine_host_probe"),
                                 .stdin_mode = StdioMode::null,
                                 .stderr_mode = StdioMode::null});
    ASSERT_TRUE(probe.has_value()) << probe.error().message;
    LineReader lines(*probe->stdout_pipe());
    auto line = lines.next();
    ASSERT_TRUE(line && line->has_value());
    pid_t engine = static_cast<pid_t>(std::stol(**line));
    ASSERT_EQ(::kill(engine, 0), 0);

    ASSERT_TRUE(probe->kill().has_value());
    probe->wait();
    // Gone, or a zombie waiting for its new parent to reap it.
    auto gone = [engine] {
        std::ifstream stat("/proc/" + std::to_string(engine) + "/stat");
        if (!stat) return true;
        std::string pid, name, state;
        stat >> pid >> name >> state;
        return state == "Z";
    };
    EXPECT_TRUE(eventually(gone, 10s));
}

}  // namespace
}  // namespace helvo::test

namespace helvo::test {
namespace {

using StandinEngine = EngineTest;

TEST_F(StandinEngine, DemoRunReportsProgressAndWritesItsRunFolder) {
    auto root = private_home() / "demo outputs";
    std::filesystem::remove_all(root);
    ::setenv("HELVO_OUTPUT_ROOT", root.c_str(), 1);
    start();
    ::unsetenv("HELVO_OUTPUT_ROOT");
    const std::string run_id = "5b0c2f0e-7d7a-4c43-9a7e-2f1f3c4d5e6f";
    Json payload = {{"accountId", "acc"}, {"automationId", "demo-hasta-listesi"},
                    {"config", nullptr},  {"runId", run_id},
                    {"source", "prod"},   {"storageUserId", nullptr}};
    auto reply = request("automation.run", payload, std::nullopt);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
    EXPECT_EQ((**reply)["runId"], run_id);

    auto lifecycle = recorder->find_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(lifecycle.has_value());
    EXPECT_TRUE(recorder->find_event("sidecar:automation_progress").has_value());
    EXPECT_TRUE(recorder->find_event("sidecar:automation_log").has_value());
    // The terminal event is the last lifecycle event of the run and names its folder.
    Json terminal;
    for (auto& e : recorder->events())
        if (e.name == "sidecar:automation_lifecycle") terminal = Json::parse(e.payload);
    EXPECT_EQ(terminal["phase"], "completed");
    EXPECT_EQ(terminal["runId"], run_id);
    EXPECT_EQ(terminal["runResult"]["data"]["patientCount"], 3);
    std::filesystem::path dir = terminal["runResult"]["data"]["artifactDir"].get<std::string>();
    EXPECT_EQ(dir.parent_path(), root / "demo-hasta-listesi");
    std::ifstream run_json(dir / "_run.json");
    ASSERT_TRUE(run_json.good());
    Json record = Json::parse(run_json);
    EXPECT_EQ(record["status"], "completed");
    EXPECT_EQ(record["progress"], 100);
    EXPECT_EQ(record["fileCount"], 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "rapor.txt"));

    EXPECT_EQ(error_text(request("automation.run", Json{{"automationId", "yok"}, {"runId", run_id}})),
              "Sidecar returned error: [AUTOMATION_NOT_FOUND] Otomasyon bulunamadı: yok");
}

TEST_F(StandinEngine, SecretsInPayloadsNeverReachItsStandardError) {
    start();
    const std::string secret = "gizliAnahtarDegeriQmFzZQ";  // letters only: nothing the scrubber would mask
    EXPECT_TRUE(request("crypto.set_master_key", Json{{"key", secret}}).has_value());
    EXPECT_FALSE(request("no.such.type", Json{{"password", secret}}).has_value());
    // A line it cannot read is noted by its length only.
    {
        std::lock_guard lock(manager->stdin_mutex);
        ASSERT_TRUE(manager->stdin_pipe->write_all("{broken " + secret + "\n").has_value());
    }
    ASSERT_TRUE(standin("standin.emit", Json{{"stderr", {"end of secrets check"}}}).ok);
    ASSERT_TRUE(eventually([] { return log_contains("end of secrets check"); }));
    EXPECT_TRUE(log_contains("[STDERR] [engine] [standin] okunamayan satır atlandı"));
    EXPECT_FALSE(log_contains(secret));
}

TEST_F(StandinEngine, OrderlyShutdownKillsAnEngineThatIgnoresItsClosedStdin) {
    start(R"({"ignoreStdinClose": true})");
    long pid = 0;
    {
        std::lock_guard lock(manager->child_mutex);
        pid = manager->child->id();
    }
    auto started = std::chrono::steady_clock::now();
    manager->shutdown(300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
    EXPECT_TRUE(log_contains("[standin] standart girdi kapandı; senaryo gereği çalışmaya devam"));
}

}  // namespace
}  // namespace helvo::test
