// Going home on the scripted backend: where home is judged (a layout or a screen's state key), which failures end
// a go-home as they are and which are reported as an unreachable home, and the report of a target already home.

#include "drive/go_home.h"

#include <gtest/gtest.h>

#include "fast_fixture.h"

namespace helvo::agent::go_home_tests {

using namespace fast_testing;
using nlohmann::json;

TEST(GoHomeFailures, SystemCodesStandAndTheRestIsAnUnreachableHome) {
    const DriveCode unchanged[] = {DriveCode::TARGET_GONE, DriveCode::SESSION_LOST,     DriveCode::STOPPED,
                                   DriveCode::USER_INPUT,  DriveCode::FORBIDDEN_TARGET, DriveCode::TARGET_NOT_ALLOWED};
    for (DriveCode code : unchanged) {
        const DriveFailure failure{code, {{"why", "x"}}};
        EXPECT_EQ(go_home_final_failure(failure), failure) << drive_code_str(code);
    }
    const DriveCode wrapped[] = {DriveCode::NOT_FOUND,         DriveCode::AMBIGUOUS,     DriveCode::UNEXPECTED_STATE,
                                 DriveCode::TIMEOUT,           DriveCode::STALE_REF,     DriveCode::NOT_ARRIVED,
                                 DriveCode::BLOCKED_BY_DIALOG, DriveCode::ACTION_FAILED, DriveCode::HOME_UNREACHABLE};
    for (DriveCode code : wrapped) {
        const DriveFailure failure{code, {{"considered", 3}, {"windows", 1}}};
        EXPECT_EQ(go_home_final_failure(failure),
                  (DriveFailure{DriveCode::HOME_UNREACHABLE,
                                {{"cause", drive_code_str(code)}, {"detail", {{"considered", 3}, {"windows", 1}}}}}))
            << drive_code_str(code);
    }
}

struct GoHome : FastRunFixture {
    GoHomeRequest request;
    GoHome() {
        set_windows({top("TMain")});
        script->mdi_children = std::vector<std::string>{"TMuayene"};
        script->trees[0].root = node(props("w", "Window", "TMain"));
    }
};

TEST_F(GoHome, ALayoutHomeAcceptsAnyChildWhenOnlyTheWindowIsNamed) {
    struct Case {
        const char* what;
        AtState home;
        bool at_home;
    };
    const Case cases[] = {
        {"window only", {"TMain", std::nullopt}, true},
        {"window and child", {"TMain", "TMuayene"}, true},
        {"another child", {"TMain", "TRecete"}, false},
        {"another window", {"TRapor", std::nullopt}, false},
    };
    for (const Case& c : cases) {
        request.home_at = c.home;
        const auto located = locate_home(run, request, std::nullopt);
        ASSERT_TRUE(located.has_value()) << c.what;
        EXPECT_EQ(located->at_home, c.at_home) << c.what;
        EXPECT_EQ(located->value["window"], "TMain") << c.what;
        EXPECT_EQ(located->detail, (json{{"where", located->value}})) << c.what;
    }
}

TEST_F(GoHome, AScreenHomeUsesTheScreenGivenAndNeedsNoBox) {
    ScreenView home;
    home.state = ScreenState{};
    home.state->state_key = "k-home";
    home.state->window = "TMain";
    request.home_state = StateMatch{std::vector<std::string>{"k-other", "k-home"}};

    const auto located = locate_home(run, request, home);
    ASSERT_TRUE(located.has_value());
    EXPECT_TRUE(located->at_home);
    EXPECT_EQ(located->value, "k-home");
    EXPECT_EQ(located->detail["screen"]["stateKey"], "k-home");
    EXPECT_TRUE(script->calls().empty());  // nothing read

    ScreenView boxed = home;
    boxed.interruptions.push_back(WindowView{});
    EXPECT_FALSE(locate_home(run, request, boxed)->at_home);
    ScreenView keyless;
    const auto none = locate_home(run, request, keyless);
    EXPECT_FALSE(none->at_home);
    EXPECT_EQ(none->value, nullptr);
}

TEST_F(GoHome, AlreadyHomeRunsNoStepAndAStoppedDriveReportsStopped) {
    request.home_at = AtState{"TMain", std::nullopt};
    StepRequest step;
    step.mode = DriveMode::fast;
    request.path = {step};
    json report = go_home_report(run, start, request);
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["stepsRun"], 0);
    EXPECT_EQ(report["where"]["window"], "TMain");
    EXPECT_FALSE(report.contains("stepIndex"));

    run.env.drive->stopped = true;
    report = go_home_report(run, start, request);
    EXPECT_EQ(report["reason"], "STOPPED");
    EXPECT_EQ(report["detail"], json::object());
    EXPECT_FALSE(report.contains("stepsRun"));
}

TEST_F(GoHome, StepsThatDoNotFitAreSkippedAndTheMissIsTheLocation) {
    request.home_at = AtState{"TRapor", std::nullopt};
    StepRequest fast;
    fast.mode = DriveMode::fast;
    fast.at = AtState{"TBaska", std::nullopt};
    StepRequest careful;
    careful.state = StateMatch{std::string("k-yok")};
    request.path = {fast, careful};
    const json report = go_home_report(run, start, request);
    EXPECT_EQ(report["reason"], "HOME_UNREACHABLE");
    EXPECT_EQ(report["detail"]["cause"], "UNEXPECTED_STATE");
    EXPECT_EQ(report["detail"]["detail"]["where"]["window"], "TMain");
    EXPECT_FALSE(report.contains("stepIndex"));  // no step ran
}

}  // namespace helvo::agent::go_home_tests
