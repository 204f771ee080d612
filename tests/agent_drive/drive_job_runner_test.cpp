// The drive job runner and the DriveEnv a drive request takes along: one job at a time, the budget, the outcomes
// a time-out or a vanished target become, what is recorded and what is not, and the reason real input is refused.

#include "requests/drive_requests.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent.h"
#include "log_capture.h"
#include "observe/observation.h"
#include "scripted_backend.h"

namespace helvo::agent {
namespace drive_job_runner_test {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;

constexpr uint32_t target_pid = 4100;

struct DriveJobRunner : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    std::unique_ptr<Agent> agent;
    std::shared_ptr<testing::Gate> gate = std::make_shared<testing::Gate>();

    DriveJobRunner() { agent = make_agent_with(LaunchOptions{false, true, std::nullopt}); }
    ~DriveJobRunner() override { gate->release(); }

    std::unique_ptr<Agent> make_agent_with(const LaunchOptions& options) {
        auto made = make_agent(std::make_shared<testing::ScriptedFactory>(script), options);
        made->target = AttachedTarget{compile_empty_profile(), target_pid};
        return made;
    }

    DriveEnv env(bool allow_input = true) {
        auto made = make_drive_env(*agent, allow_input);
        EXPECT_TRUE(made.has_value());
        return std::move(*made);
    }

    std::expected<json, AgentError> run(DriveJob job, std::chrono::nanoseconds budget = 5s) {
        return run_drive_job(*agent, env(), std::move(job), budget);
    }

    DriveControl& drive() { return *agent->drive; }
};

// A job that answers like a step whose target may have gone: it asks the backend whether the process still runs.
DriveJob step_like_job(json outcome) {
    return [outcome = std::move(outcome)](Backend& backend, DriveEnv env) -> std::expected<json, AgentError> {
        if (!backend.process_alive(env.pid)) return std::unexpected(AgentError::make(ErrorCode::TargetGone, "gitti"));
        json answered = outcome;
        answered["busyWhileRunning"] = env.drive->busy.load();
        return answered;
    };
}

TEST_F(DriveJobRunner, AnOutcomeIsPassedOnAndOnlyItsSummaryIsRecorded) {
    const json outcome = {{"ok", true}, {"reason", nullptr}, {"rung", 2}, {"detail", {{"x", 1}}}, {"elapsedMs", 12}};
    auto answered = run(step_like_job(outcome));
    ASSERT_TRUE(answered.has_value()) << answered.error().message;
    json expected = outcome;
    expected["busyWhileRunning"] = true;
    EXPECT_EQ(*answered, expected);
    EXPECT_FALSE(drive().busy.load());
    EXPECT_EQ(drive().steps.load(), 1u);
    EXPECT_EQ(drive().last(), (json{{"ok", true}, {"reason", nullptr}, {"rung", 2}}));

    // Members the outcome lacks are recorded as null.
    ASSERT_TRUE(run(step_like_job({{"ok", false}, {"reason", "NOT_FOUND"}})).has_value());
    EXPECT_EQ(drive().steps.load(), 2u);
    EXPECT_EQ(drive().last(), (json{{"ok", false}, {"reason", "NOT_FOUND"}, {"rung", nullptr}}));
}

TEST_F(DriveJobRunner, ABusyDriveRefusesTheJobWithoutRunningIt) {
    drive().busy.store(true);
    std::atomic<bool> ran{false};
    auto refused = run([&ran](Backend&, DriveEnv) -> std::expected<json, AgentError> {
        ran = true;
        return json::object();
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AgentError::make(ErrorCode::BadRequest, "Bir sürüş adımı zaten sürüyor."));
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(drive().busy.load());  // the running job's flag is left alone
    EXPECT_EQ(drive().steps.load(), 0u);
}

TEST_F(DriveJobRunner, AnOverrunBecomesTheTimeoutOutcomeCancelsTheJobAndAbandonsTheWorker) {
    testing::LogCapture log(LogLevel::warn);
    DriveEnv job_env = env();
    const auto cancelled = job_env.cancelled;
    auto answered = run_drive_job(
        *agent, std::move(job_env),
        [gate = gate](Backend&, DriveEnv) -> std::expected<json, AgentError> {
            gate->wait();
            return json::object();
        },
        60ms);
    ASSERT_TRUE(answered.has_value()) << answered.error().message;
    EXPECT_EQ(*answered, (json{{"ok", false},
                               {"reason", "TIMEOUT"},
                               {"system", false},
                               {"message", "Beklenen ekran süresi içinde gelmedi."},
                               {"detail", {{"why", "job-timeout"}}},
                               {"interruptions", json::array()},
                               {"data", {{"confirmations", json::array()}}}}));
    EXPECT_TRUE(cancelled->load());
    EXPECT_EQ(agent->worker->abandoned(), 1u);
    EXPECT_THAT(log.text(), HasSubstr("arka uç 60 ms içinde yanıt vermedi, iş parçacığı bırakıldı"));
    EXPECT_FALSE(drive().busy.load());
    EXPECT_EQ(drive().steps.load(), 1u);
    EXPECT_EQ(drive().last(), (json{{"ok", false}, {"reason", "TIMEOUT"}, {"rung", nullptr}}));

    // The next job runs on a fresh worker.
    EXPECT_TRUE(run(step_like_job({{"ok", true}})).has_value());
    EXPECT_EQ(agent->worker->generation(), 2u);
}

TEST_F(DriveJobRunner, AVanishedTargetIsAnOutcomeAndOtherErrorsAreNotRecorded) {
    script->dead.insert(target_pid);
    auto gone = run(step_like_job({{"ok", true}}));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(*gone, (json{{"ok", false},
                           {"reason", "TARGET_GONE"},
                           {"system", true},
                           {"message", "Hedef uygulama kapandı."},
                           {"detail", json::object()},
                           {"interruptions", json::array()},
                           {"data", {{"confirmations", json::array()}}}}));
    EXPECT_EQ(drive().steps.load(), 1u);
    EXPECT_EQ(drive().last(), (json{{"ok", false}, {"reason", "TARGET_GONE"}, {"rung", nullptr}}));

    struct ErrorCase {
        const char* name;
        DriveJob job;
        ErrorCode code;
    };
    std::vector<ErrorCase> cases;
    cases.push_back({"internal",
                     [](Backend&, DriveEnv) -> std::expected<json, AgentError> {
                         return std::unexpected(AgentError::make(ErrorCode::Internal, "iç"));
                     },
                     ErrorCode::Internal});
    cases.push_back({"panic",
                     [](Backend&, DriveEnv) -> std::expected<json, AgentError> { throw std::runtime_error("boom"); },
                     ErrorCode::Internal});
    cases.push_back({"backend",
                     [](Backend&, DriveEnv) -> std::expected<json, AgentError> {
                         return std::unexpected(AgentError::make(ErrorCode::Backend, "arka uç"));
                     },
                     ErrorCode::Backend});
    for (ErrorCase& c : cases) {
        auto failed = run(std::move(c.job));
        ASSERT_FALSE(failed.has_value()) << c.name;
        EXPECT_EQ(failed.error().code, c.code) << c.name;
        EXPECT_FALSE(drive().busy.load()) << c.name;
        EXPECT_EQ(drive().steps.load(), 1u) << c.name;
        EXPECT_EQ(drive().last()->at("reason"), "TARGET_GONE") << c.name;
    }
}

TEST_F(DriveJobRunner, InputIsRefusedByLaunchFlagThenRequest) {
    auto without_flag = make_agent_with(LaunchOptions{false, false, std::nullopt});
    EXPECT_EQ(make_drive_env(*without_flag, true)->input_blocked_by, "launch-flag");
    EXPECT_EQ(make_drive_env(*agent, false)->input_blocked_by, "request");
    auto allowed = make_drive_env(*agent, true);
    ASSERT_TRUE(allowed.has_value());
    EXPECT_FALSE(allowed->input_blocked_by.has_value());
    EXPECT_EQ(allowed->pid, target_pid);
    EXPECT_EQ(allowed->drive, agent->drive);
    EXPECT_FALSE(allowed->cancelled->load());
    EXPECT_NE(allowed->cancelled, make_drive_env(*agent, true)->cancelled);  // a new flag per request

    agent->target.reset();
    EXPECT_EQ(make_drive_env(*agent, true).error().code, ErrorCode::NotAttached);
}

TEST_F(DriveJobRunner, ARunningObservationRefusesInputOnlyAfterTheLaunchFlagAndTheRequest) {
    // An observation whose pump has not finished; it is published as finished before the session goes, so that
    // stopping it does not wait.
    auto pump = std::make_shared<PumpOutcome>();
    auto observe = [&](std::unique_ptr<Agent>& on) {
        on->observation = std::make_unique<ObservationSession>(PumpSender(), nullptr, std::thread(), pump, target_pid);
    };
    auto without_flag = make_agent_with(LaunchOptions{false, false, std::nullopt});
    observe(agent);
    observe(without_flag);
    EXPECT_TRUE(agent->observation->live());
    EXPECT_EQ(make_drive_env(*without_flag, true)->input_blocked_by, "launch-flag");
    EXPECT_EQ(make_drive_env(*agent, false)->input_blocked_by, "request");
    EXPECT_EQ(make_drive_env(*agent, true)->input_blocked_by, "observation");

    // A pump that has ended no longer holds input back, although the session is not stopped yet.
    pump->publish(ObservationSummary{});
    EXPECT_FALSE(agent->observation->live());
    EXPECT_FALSE(make_drive_env(*agent, true)->input_blocked_by.has_value());
}

TEST_F(DriveJobRunner, GoHomeChecksGiveStepsTheRequestsModeAndAskForInputFromAnyStep) {
    struct Case {
        const char* payload;
        bool input_asked;
    };
    const Case cases[] = {
        {R"({"homeState": "K"})", false},
        {R"({"homeState": "K", "allowInput": true})", true},
        {R"({"homeState": "K", "path": [{"action": ["none"]}, {"action": ["none"], "allowInput": true}]})", true},
        {R"({"homeState": "K", "path": [{"action": ["none"], "allowInput": false}]})", false},
    };
    for (const Case& c : cases) {
        auto request = read_go_home_request(json::parse(c.payload));
        ASSERT_TRUE(request.has_value()) << c.payload;
        auto checked = check_go_home_request(*request);
        ASSERT_TRUE(checked.has_value()) << c.payload << ": " << checked.error().message;
        EXPECT_EQ(*checked, c.input_asked) << c.payload;
    }

    // Steps without a mode take the request's; a step's own mode and a request without one leave it as it was.
    auto fast = read_go_home_request(json::parse(
        R"({"homeAt": {}, "mode": "fast", "path": [{"action": ["none"]}, {"action": ["none"], "mode": "careful"}]})"));
    ASSERT_TRUE(fast.has_value() && check_go_home_request(*fast).has_value());
    EXPECT_EQ(fast->path[0].mode, DriveMode::fast);
    EXPECT_EQ(fast->path[1].mode, DriveMode::careful);
    auto plain = read_go_home_request(json::parse(R"({"homeAt": {}, "path": [{"action": ["none"]}]})"));
    ASSERT_TRUE(plain.has_value() && check_go_home_request(*plain).has_value());
    EXPECT_FALSE(plain->path[0].mode.has_value());

    // The first failing step answers; a later one is not looked at.
    auto failing = read_go_home_request(json::parse(
        R"({"homeState": "K", "path": [{"action": ["none"]}, {"action": ["none"], "timeoutMs": 0},
                                       {"action": ["none"], "settleMs": 5001}]})"));
    ASSERT_TRUE(failing.has_value());
    EXPECT_EQ(check_go_home_request(*failing).error().message, "timeoutMs 1 ile 120000 arasında olmalı.");
}

TEST_F(DriveJobRunner, BudgetsAddEachStepsTimeoutsAndMargins) {
    auto step = [](const char* text) { return *read_step_request(json::parse(text)); };
    const StepRequest defaults = step(R"({"action": ["none"]})");
    const StepRequest short_step = step(R"({"action": ["none"], "timeoutMs": 2000, "manualTimeoutMs": 3000})");
    EXPECT_EQ(step_budget(defaults), 135s);
    EXPECT_EQ(step_budget(short_step), 10s);
    GoHomeRequest home;
    EXPECT_EQ(go_home_budget(home), 10s);
    home.path = {defaults, defaults, defaults};
    EXPECT_EQ(go_home_budget(home), 415s);
    home.path = {short_step, defaults};
    EXPECT_EQ(go_home_budget(home), 155s);
}

TEST_F(DriveJobRunner, AFastStepAndGoHomeRunAsJobsAndAreRecorded) {
    // No window at all: the fast step's at does not hold, and home is never reached.
    auto answered = handle_drive_step(
        *agent, json::parse(R"({"mode": "fast", "action": {"kind": "none"}, "at": {"window": "TAnaForm"}})"));
    ASSERT_TRUE(answered.has_value()) << answered.error().message;
    EXPECT_EQ((*answered)["reason"], "UNEXPECTED_STATE");
    EXPECT_EQ((*answered)["where"]["window"], nullptr);
    auto home = handle_drive_go_home(*agent, json::parse(R"({"homeState": "K"})"));
    ASSERT_TRUE(home.has_value()) << home.error().message;
    EXPECT_EQ((*home)["reason"], "HOME_UNREACHABLE");
    EXPECT_EQ((*home)["detail"]["cause"], "UNEXPECTED_STATE");
    EXPECT_EQ(drive().steps.load(), 2u);
    EXPECT_FALSE(drive().busy.load());

    // A target that has ended answers TARGET_GONE before any report.
    script->dead.insert(target_pid);
    home = handle_drive_go_home(*agent, json::parse(R"({"homeState": "K"})"));
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ((*home)["reason"], "TARGET_GONE");
    EXPECT_EQ((*home)["detail"], json::object());
}

}  // namespace drive_job_runner_test
}  // namespace helvo::agent
