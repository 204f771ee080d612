// A whole careful step on a small fake desktop in virtual time: the start every step shares, the flow of the
// careful branch (what runs and what does not), the deadline renewed after the action, and the report it gives.

#include "drive/step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drive_fake_support.h"

namespace helvo::agent::step_tests {

using namespace drive_fake;
using ::testing::Contains;
using ::testing::Not;

StepRequest invoke(std::string name) {
    StepRequest request;
    request.action.kind = ActionKind::invoke;
    request.action.target.class_name = "Button";
    request.action.target.control_type = "Button";
    request.action.target.name = std::move(name);
    request.settle_ms = 0;
    return request;
}

struct CarefulStep : ::testing::Test {
    FakeDrive drive{fixture({main_window({button("Listele", "list"), button("Kapat", "close")})})};
    CarefulStep() { drive.run.env.target.profile.allowed_buttons = {{"TAnaForm", "Listele"}}; }
    json report(const StepOutcome& outcome) { return step_report(outcome, drive.run, SteadyClock::now()); }
};

TEST_F(CarefulStep, StoppedBeforeItStartsTouchesNothing) {
    drive.run.env.drive->stopped.store(true);
    const StepOutcome outcome = run_step(drive.run, invoke("Listele"));
    EXPECT_EQ(outcome.error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    const json r = report(outcome);
    for (const auto& [phase, ms] : r["phases"].items()) EXPECT_EQ(ms, 0) << phase;
    EXPECT_EQ(r["action"], "invoke");
    EXPECT_FALSE(r.contains("mode"));
    EXPECT_TRUE(drive.calls().empty());
}

TEST_F(CarefulStep, NoneReadsChecksAndReportsRungZero) {
    StepRequest request;
    request.settle_ms = 0;
    const StepOutcome outcome = run_step(drive.run, request);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().detail.dump();
    EXPECT_EQ((*outcome)["rung"], 0);
    EXPECT_EQ((*outcome)["method"], "none");
    EXPECT_FALSE(outcome->contains("target"));
    EXPECT_TRUE((*outcome)["stateBefore"].is_string());
    EXPECT_EQ((*outcome)["stateAfter"], (*outcome)["stateBefore"]);
    EXPECT_EQ((*outcome)["subStateAfter"], nullptr);
    EXPECT_TRUE(drive.calls().empty());  // nothing acted on
}

TEST_F(CarefulStep, InvokeActsOnceAndNamesWhatItActedOn) {
    std::optional<ScreenView> after;
    const StepOutcome outcome = run_step(drive.run, invoke("Listele"), &after);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().detail.dump();
    EXPECT_EQ((*outcome)["rung"], 1);
    EXPECT_EQ((*outcome)["method"], "uia");
    EXPECT_EQ((*outcome)["target"]["className"], "Button");
    EXPECT_TRUE((*outcome)["target"]["ref"].is_string());
    EXPECT_EQ(drive.calls(), (std::vector<std::string>{"invoke:list"}));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->state->window, "TAnaForm");
    EXPECT_TRUE(drive.run.phase_stack.empty());
}

TEST_F(CarefulStep, RefusalsEndTheStepBeforeAnyAction) {
    StepRequest precondition = invoke("Listele");
    precondition.state = StateMatch{"0000000000000000"};
    const StepOutcome refused = run_step(drive.run, precondition);
    EXPECT_EQ(refused.error().code, DriveCode::UNEXPECTED_STATE);
    EXPECT_EQ(refused.error().detail["why"], "precondition");
    EXPECT_EQ(refused.error().detail["screen"]["window"], "TAnaForm");

    EXPECT_EQ(run_step(drive.run, invoke("Kapat")).error().detail["why"], "not-allowed-button");
    // Not found is final at once: no second search, no waiting.
    const auto before = drive.at;
    EXPECT_EQ(run_step(drive.run, invoke("Yok")).error().code, DriveCode::NOT_FOUND);
    EXPECT_EQ(drive.at, before);
    EXPECT_TRUE(drive.calls().empty());
    // A careful failure reads no where state.
    EXPECT_FALSE(report(run_step(drive.run, invoke("Yok"))).contains("where"));
}

TEST_F(CarefulStep, TheWaitAfterTheActionGetsTheWholeTimeOutAgain) {
    // The target stays disabled for 2.5 s of a 3 s step; the expected state never comes.
    drive.with_node("list", [](fake::FixtureNode& n) { n.enabled = false; });
    drive.on_sleep = [&](SteadyClock::duration since) {
        if (since >= 2500ms) drive.with_node("list", [](fake::FixtureNode& n) { n.enabled = true; });
    };
    StepRequest request = invoke("Listele");
    request.timeout_ms = 3000;
    request.expect.state_key = StateMatch{"0000000000000000"};
    const StepOutcome outcome = run_step(drive.run, request);
    EXPECT_EQ(outcome.error().code, DriveCode::TIMEOUT);
    EXPECT_THAT(drive.calls(), Contains("invoke:list"));
    EXPECT_GE(drive.elapsed(), 5500ms);
    EXPECT_LT(drive.elapsed(), 5700ms);
}

TEST_F(CarefulStep, NamelessOffsetClickIsFlaggedForTheResolution) {
    StepRequest request;
    request.action.kind = ActionKind::click;
    request.action.target.class_name = "Button";
    request.action.target.control_type = "Button";
    request.action.offset_px = OffsetPx{2, 2};
    const StepOutcome outcome = run_step(drive.run, request);
    EXPECT_TRUE(drive.run.nameless_offset_click);
    // Two buttons match the nameless evidence equally: nothing is clicked.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_THAT(drive.calls(), Not(Contains("postClick:list")));
}

}  // namespace helvo::agent::step_tests
