// automation_run inside one process: the dispatcher, the engine bridge on the stand-in engine, and a real
// run-report tracker whose pending table the tests look into. What becomes of the registered run depends on how
// the engine answers; the restart lock and the consultation counter are held exactly while the run is started.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "standin_control.h"
#include "test_paths.h"
#include "app_state.h"
#include "commands/automation.h"
#include "commands/dispatcher.h"
#include "common/rfc3339.h"
#include "common/uuid.h"
#include "events.h"
#include "invoke_call.h"
#include "services/consultation/consultation.h"
#include "services/user_data/data_dir.h"
#include "services/engine/bridge.h"
#include "services/user_data/usage.h"

namespace helvo {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace engine = services::engine;

// HOME and the XDG folders of this test program, so that the log and the data folders stay private.
const fs::path& private_home() {
    static const fs::path& home = *new fs::path([] {
        std::random_device random;
        std::string name = "helvo-run-cmd-";
        for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + random() % 26);
        auto dir = fs::temp_directory_path() / name;
        fs::create_directories(dir / ".config");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(private_home(), ec);
        });
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
        ::unsetenv("HELVO_DATA_DIR");
        ::unsetenv("HELVO_OUTPUT_ROOT");
        return dir;
    }());
    return home;
}

class NoEvents : public EventSink {
public:
    void deliver_event(std::string_view, std::string) override {}
};

struct Outcome {
    bool ok = false;
    json value;
};

// Runs one command through the dispatcher and hands back a future of its answer.
std::future<Outcome> invoke(const std::shared_ptr<AppState>& state, const std::string& cmd, json args) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    InvokeCall call;
    call.cmd = cmd;
    call.args = std::move(args);
    call.window_label = "main";
    call.responder = Responder([promise](bool ok, std::string text) {
        promise->set_value(Outcome{ok, json::parse(text)});
    });
    commands::dispatch_call(state, std::move(call));
    return future;
}

Outcome await(std::future<Outcome> future) {
    if (future.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return {false, "no answer"};
    }
    return future.get();
}

class RunCommand : public ::testing::Test {
protected:
    RunCommand() {
        private_home();
        (void)services::user_data::set_current_user("kullanici-a", nullptr);
        state->sidecar = engine::SidecarManager::create();
        state->consultation = std::make_shared<services::consultation::ConsultationService>();
        state->usage = std::make_shared<services::user_data::UsageTracker>(
            private_home() / "queue" / "usage-queue.json", "0.8.3", "windows-x86_64", services::keys::InstallSecret{},
            std::vector<services::user_data::QueuedRun>{}, events);
        host = engine::SidecarHost{
            events, [usage = state->usage]() -> std::shared_ptr<engine::RunReportHook> { return usage; }, {}};
    }
    ~RunCommand() override {
        state->sidecar->shutdown();
        (void)services::user_data::set_current_user(std::nullopt, nullptr);
    }

    void start_engine() {
        Environment env{{"HELVO_STANDIN_STEP_MS", "5"}, {control.environment().first, control.environment().second}};
        auto spawned = engine::spawn_engine(host, *state->sidecar, helvo::testing::binary_path("/src/resources/node"),
                                            {helvo::testing::source_path("/engine-standin/engine.js")}, env);
        ASSERT_TRUE(spawned.has_value()) << spawned.error().text();
        // The announcement marks the engine as running.
        for (int i = 0; i < 2000 && !engine::sidecar_status(*state->sidecar).get<bool>(); ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(engine::sidecar_status(*state->sidecar).get<bool>());
    }

    // Scripts the stand-in's answer to "automation.run".
    void script_run(const json& step) {
        auto done = control.request("standin.configure", json{{"handlers", {{"automation.run", step}}}});
        ASSERT_TRUE(done.ok) << done.value;
    }

    // The run ids of the "automation.run" requests the stand-in received.
    std::vector<std::string> sent_run_ids() {
        auto got = control.request("standin.requests", json{{"type", "automation.run"}});
        std::vector<std::string> ids;
        if (got.ok) {
            for (const auto& r : got.value) ids.push_back(r["payload"]["runId"].get<std::string>());
        }
        return ids;
    }

    static json run_args(std::optional<std::string> storage_user_id = std::nullopt) {
        json args = {{"automationId", "demo-hasta-listesi"}, {"accountId", "hesap-a"}};
        if (storage_user_id) args["storageUserId"] = *storage_user_id;
        return args;
    }

    std::shared_ptr<EventEmitter> events = std::make_shared<EventEmitter>(std::make_shared<NoEvents>());
    testing::StandinControl control;
    std::shared_ptr<AppState> state = std::make_shared<AppState>();
    engine::SidecarHost host;
};

TEST(RunFollowUp, WhatTheEngineAnswerMeansForTheRegisteredRun) {
    using Kind = commands::RunFollowUp::Kind;
    struct Case {
        const char* what;
        engine::EngineReply reply;
        commands::RunFollowUp expected;
    };
    const std::string own = "9b2f4c1e-5a6d-4e7f-8a9b-0c1d2e3f4a5b";
    const Case cases[] = {
        {"same id", json{{"runId", own}}, {Kind::keep, {}}},
        {"another id", json{{"runId", "motor-1"}}, {Kind::rekey, "motor-1"}},
        {"same id in upper case is another id",
         json{{"runId", "9B2F4C1E-5A6D-4E7F-8A9B-0C1D2E3F4A5B"}},
         {Kind::rekey, "9B2F4C1E-5A6D-4E7F-8A9B-0C1D2E3F4A5B"}},
        {"id that is a number", json{{"runId", 5}}, {Kind::keep, {}}},
        {"no id", json{{"status", "completed"}}, {Kind::keep, {}}},
        {"reply that is no object", json::array({own}), {Kind::keep, {}}},
        {"reply without payload", std::optional<json>(), {Kind::keep, {}}},
        {"engine's output ended", std::unexpected(engine::SidecarError::response_channel_closed()), {Kind::keep, {}}},
        {"engine not running", std::unexpected(engine::SidecarError::not_running()), {Kind::forget, {}}},
        {"write failed", std::unexpected(engine::SidecarError::send_failed("Broken pipe")), {Kind::forget, {}}},
        {"engine error", std::unexpected(engine::SidecarError::engine_error("E", "m")), {Kind::forget, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(commands::run_follow_up(own, c.reply), c.expected) << c.what;
}

TEST(RunPayload, AllSixKeysAlwaysPresentInByteOrder) {
    EXPECT_EQ(
        commands::automation_run_payload("hesap", "otomasyon", std::nullopt, "r", std::nullopt, std::nullopt).dump(),
        R"({"accountId":"hesap","automationId":"otomasyon","config":null,"runId":"r","source":null,)"
        R"("storageUserId":null})");
    EXPECT_EQ(
        commands::automation_run_payload("hesap", "otomasyon", json{{"b", 1}, {"a", false}}, "r", "prod", "u").dump(),
        R"({"accountId":"hesap","automationId":"otomasyon","config":{"a":false,"b":1},"runId":"r",)"
        R"("source":"prod","storageUserId":"u"})");
}

TEST_F(RunCommand, AReplyWithTheSameIdKeepsTheRunUnderTheCommandsId) {
    start_engine();
    script_run({{"reply", {{"runId", "${payload.runId}"}, {"status", "started"}}}});
    auto answer = await(invoke(state, "automation_run", run_args("kullanici-a")));
    ASSERT_TRUE(answer.ok) << answer.value;
    const std::string run_id = answer.value["runId"];
    EXPECT_TRUE(parse_uuid(run_id).has_value());
    EXPECT_EQ(format_uuid(*parse_uuid(run_id)), run_id) << "lower-case hyphenated";
    auto pending = state->usage->take_pending_run(run_id);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->automation_id, "demo-hasta-listesi");
    EXPECT_EQ(pending->user_id, "kullanici-a");
    EXPECT_EQ(state->consultation->running_automations.load(), 0u);
}

// The engine stores a run's data for the run's own user: the page's storageUserId must name that user, and
// without one the run's user is sent.
TEST_F(RunCommand, TheStorageUserIsTheRunsOwn) {
    start_engine();
    script_run({{"reply", {{"runId", "${payload.runId}"}}}});
    const auto sent_storage_users = [&] {
        auto got = control.request("standin.requests", json{{"type", "automation.run"}});
        std::vector<json> users;
        for (const auto& r : got.value) users.push_back(r["payload"]["storageUserId"]);
        return users;
    };
    auto other = await(invoke(state, "automation_run", run_args("kullanici-b")));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.value, commands::user_changed_before_start_text);
    EXPECT_TRUE(sent_run_ids().empty());
    ASSERT_TRUE(await(invoke(state, "automation_run", run_args())).ok);
    ASSERT_TRUE(await(invoke(state, "automation_run", run_args("kullanici-a"))).ok);
    EXPECT_EQ(sent_storage_users(), (std::vector<json>{"kullanici-a", "kullanici-a"}));
    EXPECT_EQ(state->consultation->running_automations.load(), 0u);
}

// A run waits for its turn behind another (here the lock held): its user's "Durdur" in the meantime, or its user
// leaving, means it never starts; a cancel finds nothing of theirs in the engine and sends none.
TEST_F(RunCommand, ARunThatWaitsForItsTurnStartsOnlyForItsUserStillServed) {
    start_engine();
    script_run({{"reply", {{"runId", "${payload.runId}"}}}});
    struct Case {
        const char* what;
        std::function<Outcome()> meanwhile;  // what happens while the run waits
        json cancel_answer;
        bool starts;
        std::string refused;  // when it neither starts nor answers as cancelled
    };
    const std::vector<Case> cases = {
        {"its user's Durdur",
         [&] { return await(invoke(state, "automation_cancel", json::object())); },
         {{"cancelled", true}},
         false,
         ""},
        {"its user's Durdur naming another run",
         [&] {
             return await(invoke(state, "automation_cancel", {{"runId", "baska-kosu"}}));
         },
         {{"cancelled", false}},
         true,
         ""},
        {"its user leaves",
         [&] {
             (void)services::user_data::set_current_user("kullanici-b", nullptr);
             return await(invoke(state, "automation_cancel", json::object()));
         },
         {{"cancelled", false}},
         false,
         std::string(commands::user_changed_before_start_text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)services::user_data::set_current_user("kullanici-a", nullptr);
        state->sidecar->restart_lock.acquire();
        auto waiting = invoke(state, "automation_run", run_args());
        for (int i = 0; i < 400 && state->consultation->running_automations.load() == 0; ++i)
            std::this_thread::sleep_for(5ms);
        const Outcome cancelled = c.meanwhile();
        EXPECT_TRUE(cancelled.ok);
        EXPECT_EQ(cancelled.value, c.cancel_answer);
        if (c.starts) state->sidecar->restart_lock.release();
        auto answer = await(std::move(waiting));
        if (!c.starts) state->sidecar->restart_lock.release();
        if (c.starts) {
            EXPECT_TRUE(answer.ok) << answer.value;
        } else if (c.refused.empty()) {
            ASSERT_TRUE(answer.ok) << answer.value;
            EXPECT_EQ(answer.value["status"], "cancelled");
            EXPECT_FALSE(state->usage->take_pending_run(answer.value["runId"].get<std::string>()));
        } else {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(answer.value, c.refused);
        }
        EXPECT_EQ(state->consultation->running_automations.load(), 0u);
    }
    // Only the run that was let go reached the engine, and no cancel did.
    EXPECT_EQ(sent_run_ids().size(), 1u);
    auto cancels = control.request("standin.requests", json{{"type", "automation.cancel"}});
    EXPECT_EQ(cancels.value, json::array());
}

TEST_F(RunCommand, AnotherIdFromTheEngineMovesTheRunThere) {
    start_engine();
    script_run({{"delayMs", 150}, {"reply", {{"runId", "motor-kosu-1"}}}});
    const UtcTime before = utc_now();
    auto answer = await(invoke(state, "automation_run", run_args()));
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, (json{{"runId", "motor-kosu-1"}}));
    auto own = sent_run_ids();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(state->usage->take_pending_run(own[0]));
    auto moved = state->usage->take_pending_run("motor-kosu-1");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->automation_id, "demo-hasta-listesi");
    EXPECT_EQ(moved->user_id, "kullanici-a");
    // Started when the reply arrived, not when the command sent the request.
    EXPECT_GE(format_rfc3339_millis(moved->started_at), format_rfc3339_millis(before));
    EXPECT_GE(moved->started_at.unix_millis() - before.unix_millis(), 100);
}

TEST_F(RunCommand, RepliesThatNameNoOtherRunChangeNothing) {
    start_engine();
    for (const json& reply : {json{{"runId", 5}}, json("başladı"), json::array()}) {
        script_run({{"reply", reply}});
        auto answer = await(invoke(state, "automation_run", run_args()));
        ASSERT_TRUE(answer.ok) << reply;
        EXPECT_EQ(answer.value, reply);
        auto own = sent_run_ids();
        ASSERT_FALSE(own.empty());
        EXPECT_TRUE(state->usage->take_pending_run(own.back())) << reply;
    }
}

TEST_F(RunCommand, AFailedRequestForgetsTheRunAndRestoresTheCounter) {
    start_engine();
    script_run({{"error", {{"code", "RUN_IN_PROGRESS"}, {"message", "Başka bir otomasyon çalışıyor."}}}});
    state->consultation->running_automations.store(2);
    auto refused = await(invoke(state, "automation_run", run_args()));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Sidecar returned error: [RUN_IN_PROGRESS] Başka bir otomasyon çalışıyor.");
    auto own = sent_run_ids();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(state->usage->take_pending_run(own[0]));
    EXPECT_EQ(state->consultation->running_automations.load(), 2u);

    // With the engine gone the request fails at once; nothing stays pending (closing open runs queues nothing).
    // A run left open before the engine ends shows when the bridge has told the tracker of the end.
    state->usage->register_pending_run("0f8c6d2a-1b3e-4c5d-9e6f-7a8b9c0d1e2f", utc_now(), "demo", "kullanici-a");
    (void)control.request("standin.exit");
    ASSERT_TRUE(control.wait_closed());
    for (int i = 0; i < 1000 && state->usage->queue_snapshot().empty(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(state->usage->queue_snapshot().size(), 1u);
    auto down = await(invoke(state, "automation_run", run_args()));
    EXPECT_FALSE(down.ok);
    EXPECT_EQ(down.value, "Sidecar not running");
    state->usage->fail_open_runs();
    EXPECT_EQ(state->usage->queue_snapshot().size(), 1u);
    EXPECT_EQ(state->consultation->running_automations.load(), 2u);
}

TEST_F(RunCommand, TheEngineEndingWhileARunStartsLeavesAFailedReport) {
    start_engine();
    script_run({{"noReply", true}, {"delayMs", 50}, {"exit", 0}});
    auto closed = await(invoke(state, "automation_run", run_args()));
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(closed.value, "Response channel closed");
    // The bridge answers the waiting request first and then tells the tracker that the output ended.
    for (int i = 0; i < 1000 && state->usage->queue_snapshot().empty(); ++i) std::this_thread::sleep_for(5ms);
    auto queue = state->usage->queue_snapshot();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].user_id, "kullanici-a");
    EXPECT_EQ(queue[0].run.outcome, "failed");
    EXPECT_EQ(state->consultation->running_automations.load(), 0u);
}

// A run is its clinician's: with nobody signed in none starts, and nothing is registered or sent.
TEST_F(RunCommand, WithNobodySignedInNoRunStarts) {
    (void)services::user_data::set_current_user(std::nullopt, nullptr);
    start_engine();
    script_run({{"reply", {{"runId", "${payload.runId}"}}}});
    auto answer = await(invoke(state, "automation_run", run_args()));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Bu işlem için önce Helvo'ya giriş yapın.");
    EXPECT_TRUE(sent_run_ids().empty());
}

// A run waits for a restart in progress (the restart holds the lock), with the poller already kept away, and is
// sent only once the lock is free; it then holds the lock itself until the engine has answered.
TEST_F(RunCommand, ARunWaitsForTheRestartLockAndHoldsItUntilAnswered) {
    start_engine();
    script_run({{"delayMs", 200}, {"reply", {{"runId", "${payload.runId}"}}}});
    state->sidecar->restart_lock.acquire();
    auto pending_answer = invoke(state, "automation_run", run_args());
    for (int i = 0; i < 400 && state->consultation->running_automations.load() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(state->consultation->running_automations.load(), 1u);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(sent_run_ids().empty()) << "nothing is sent while the restart holds the lock";
    state->sidecar->restart_lock.release();

    for (int i = 0; i < 400 && sent_run_ids().empty(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(sent_run_ids().size(), 1u);
    EXPECT_FALSE(state->sidecar->restart_lock.try_acquire()) << "held while the request is outstanding";
    auto answer = await(std::move(pending_answer));
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(state->sidecar->restart_lock.try_acquire()) << "given back once answered";
    state->sidecar->restart_lock.release();
    EXPECT_EQ(state->consultation->running_automations.load(), 0u);
}

}  // namespace
}  // namespace helvo
