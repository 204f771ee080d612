// The fast branch of a drive step on the scripted backend, in virtual time: the one search again after a miss,
// the target brought into view, the short wait for a disabled target, the screen checked only when the step names
// it, and the layout a failed step leaves for its report.

#include "drive/fast_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fast_fixture.h"
#include "log_capture.h"

namespace helvo::agent::fast_step_tests {

using namespace fast_testing;
using nlohmann::json;
using ::testing::HasSubstr;

struct FastStep : FastRunFixture {
    StepRequest step;
    ElementWithPath button;

    FastStep() {
        set_windows({top("TMain")});
        script->foreground = true;
        script->trees[0].root = node(props("w", "Window", "TMain"), {node(props("b1", "Button", "TButton", "Ara"))});
        run.env.target.profile.allowed_buttons = {AllowedButton{"TMain", "Ara"}};
        button.element = props("b1", "Button", "TButton", "Ara");
        button.element.bounds = PixelRect{10, 10, 80, 24};
        button.path = {win("TMain")};
        button.top_window_visible = true;
        step.mode = DriveMode::fast;
        step.action.kind = ActionKind::invoke;
        step.action.target.class_name = "TButton";
        step.action.target.control_type = "Button";
        step.action.target.name = "Ara";
        step.action.target.ref = "b1";
    }
    StepOutcome run_it() {
        {
            std::lock_guard guard(script->mutex);
            script->elements["b1"] = button;
        }
        return run_fast_step(run, step);
    }
};

TEST_F(FastStep, ActsOnTheTargetAndReportsTheLayoutAfter) {
    const StepOutcome done = run_it();
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ((*done)["mode"], "fast");
    EXPECT_EQ((*done)["target"], (json{{"className", "TButton"}, {"controlType", "Button"}, {"ref", "b1"}}));
    EXPECT_EQ((*done)["where"]["window"], "TMain");
    EXPECT_TRUE(done->contains("rung"));
    EXPECT_FALSE(done->contains("stateAfter"));
    EXPECT_FALSE(done->contains("arrivedBy"));
    EXPECT_FALSE(run.where.has_value());
}

TEST_F(FastStep, ANoneStepHasNoTargetAndNoLadder) {
    step.action = Action{};
    const StepOutcome done = run_it();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, (json{{"method", "none"}, {"mode", "fast"}, {"rung", 0}, {"where", (*done)["where"]}}));
    EXPECT_EQ(calls_of("act_by_pattern"), 0u);
}

TEST_F(FastStep, AMissIsSearchedOnceMoreAfterTheBoxesAreCleared) {
    testing::LogCapture log;
    step.action.target.ref.reset();
    step.action.target.path = std::vector<EvidenceStep>{win("TMain")};
    const StepOutcome missed = run_it();
    ASSERT_FALSE(missed.has_value());
    EXPECT_EQ(missed.error().code, DriveCode::NOT_FOUND);
    EXPECT_EQ(script->path_asks.size(), 2u);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: hedef bulunamadı, kutular temizlenip bir kez yeniden aranıyor"));
    // The report of a failed fast step carries the layout.
    ASSERT_TRUE(run.where.has_value());
    EXPECT_EQ((*run.where)["window"], "TMain");
}

TEST_F(FastStep, ATargetOutOfViewIsBroughtInWhereTheBackendCan) {
    button.element.visible = false;
    const StepOutcome done = run_it();
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(calls_of("bring_into_view"), 1u);  // refused as unsupported: the action goes ahead
    EXPECT_EQ(calls_of("element_with_path"), 1u);

    script->failures.emplace("bring_into_view", AgentError::make(ErrorCode::Internal, "x"));
    EXPECT_EQ(run_it().error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "INTERNAL"}}}));
}

TEST_F(FastStep, ADisabledTargetIsWaitedForThreeSecondsWhateverTheTimeout) {
    button.element.enabled = false;
    run.deadline = start + 60s;
    EXPECT_EQ(run_it().error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"why", "target-disabled"}}}));
    EXPECT_EQ(elapsed(), 3s);

    // Enabled again during the wait: acted on.
    const auto resumed = at;
    on_sleep = [&](SteadyClock::duration) {
        if (at - resumed >= 1200ms) {
            std::lock_guard guard(script->mutex);
            script->elements["b1"].element.enabled = true;
        }
    };
    {
        std::lock_guard guard(script->mutex);
        script->elements["b1"] = button;
    }
    const StepOutcome done = run_fast_step(run, step);
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(at - resumed, 1200ms);
}

TEST_F(FastStep, TheAtAndTheStateAreCheckedBeforeAnything) {
    step.at = AtState{"TMain", "TMuayene"};
    EXPECT_EQ(run_it().error(), (DriveFailure{DriveCode::UNEXPECTED_STATE, {{"why", "precondition"}}}));
    EXPECT_EQ(calls_of("element_with_path"), 0u);

    // With a state the full screen is read too; a screen without that key fails with its digest.
    step.at = AtState{"TMain", std::nullopt};
    step.state = StateMatch{std::string("0000000000000000")};
    const StepOutcome failed = run_it();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, DriveCode::UNEXPECTED_STATE);
    EXPECT_EQ(failed.error().detail["why"], "precondition");
    EXPECT_TRUE(failed.error().detail.contains("screen"));
    EXPECT_TRUE(run.where.has_value());
}

TEST_F(FastStep, TheScreenIsCheckedOnlyWhenTheStepNamesIt) {
    // A screen expectation that never holds: no retries of the read, TIMEOUT with the last screen at the deadline.
    step.expect.sub_state_key = "yok";
    run.deadline = start + 1s;
    const StepOutcome late = run_it();
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().code, DriveCode::TIMEOUT);
    EXPECT_EQ(late.error().detail["why"], "postcondition");
    EXPECT_EQ(late.error().detail["screen"]["window"], "TMain");
    EXPECT_EQ(elapsed(), 1s);

    // An element that is there: the expectation holds at once.
    at = start;
    step.expect = Expect{};
    step.expect.present = step.action.target;
    step.expect.present->ref.reset();
    const StepOutcome done = run_it();
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(elapsed(), 0s);
    EXPECT_FALSE(done->contains("stateAfter"));
}

}  // namespace helvo::agent::fast_step_tests
