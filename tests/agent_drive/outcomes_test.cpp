// Drive outcomes and the step report: codes, phase timing on a stepped clock, and the exact JSON of a failure and
// a success report.

#include "drive/outcomes.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "scripted_backend.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(DriveCodes, WireTextsInOrderAndTheSixSystemCodes) {
    const char* names[] = {"NOT_FOUND",         "AMBIGUOUS",           "UNEXPECTED_STATE",   "TIMEOUT",
                           "BLOCKED_BY_DIALOG", "TARGET_GONE",         "SESSION_LOST",       "STOPPED",
                           "INPUT_NOT_ALLOWED", "FOCUS_NOT_ON_TARGET", "USER_INPUT",         "ACTION_FAILED",
                           "MANUAL_TIMEOUT",    "CLIPBOARD_CHANGED",   "CLIPBOARD_BUSY",     "NO_DATA",
                           "HOME_UNREACHABLE",  "FORBIDDEN_TARGET",    "TARGET_NOT_ALLOWED", "STALE_REF",
                           "NOT_ARRIVED"};
    for (std::size_t i = 0; i < drive_code_count; ++i) {
        const auto code = static_cast<DriveCode>(i);
        EXPECT_EQ(drive_code_str(code), names[i]);
        EXPECT_FALSE(drive_code_message(code).empty());
        const bool system = i == 5 || i == 6 || i == 7 || i == 16 || i == 17 || i == 18;
        EXPECT_EQ(drive_code_system(code), system) << names[i];
    }
    // The report's text, shorter than the agent error of the same name.
    EXPECT_EQ(drive_code_message(DriveCode::CLIPBOARD_BUSY), "Pano şu an kullanılamıyor.");
}

// A clock the test moves by hand.
struct SteppedClock {
    std::shared_ptr<SteadyClock::time_point> at =
        std::make_shared<SteadyClock::time_point>(SteadyClock::time_point{} + 1h);
    void advance(std::chrono::microseconds d) { *at += d; }
    std::function<SteadyClock::time_point()> fn() const {
        return [at = at] { return *at; };
    }
};

struct ReportFixture : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    SteppedClock clock;
    StepRun run;
    SteadyClock::time_point start;

    ReportFixture() {
        run = new_step_run(backend, DriveEnv{});
        run.now = clock.fn();
        start = *clock.at;
    }
    uint64_t phase_ms(const nlohmann::json& report, const char* name) { return report["phases"][name].get<uint64_t>(); }
};

TEST_F(ReportFixture, TimeIsChargedToTheInnermostPhaseAndReenteredPhasesAccumulate) {
    phase_begin(run, StepPhase::where);
    clock.advance(5ms);
    phase_begin(run, StepPhase::boxes);
    clock.advance(7ms);
    phase_end(run);
    clock.advance(8ms);
    phase_end(run);
    phase_begin(run, StepPhase::where);
    clock.advance(2500us);
    phase_end(run);
    phase_end(run);  // an extra end does nothing
    EXPECT_TRUE(run.phase_stack.empty());

    const auto report = step_report(nlohmann::json::object(), run, start);
    EXPECT_EQ(phase_ms(report, "where"), 15u);  // 5 + 8 + 2.5, rounded down
    EXPECT_EQ(phase_ms(report, "boxes"), 7u);
    for (const char* untouched : {"resolve", "gate", "action", "arrive"}) EXPECT_EQ(phase_ms(report, untouched), 0u);
    EXPECT_EQ(report["elapsedMs"], 22u);
}

TEST_F(ReportFixture, FailureReportGolden) {
    testing::LogCapture log;
    run.step_context = nlohmann::json{{"action", "click"},
                                      {"mode", "fast"},
                                      {"stepIndex", 3},
                                      {"target", {{"className", "Button"}, {"controlType", "Button"}}}};
    run.where = nlohmann::json{{"window", "Main"}};
    run.attempts = {{{"rung", 1}, {"why", "no-pattern"}}};
    run.interruptions = {{{"className", "#32770"}, {"decision", "confirmed"}}};
    run.confirmations = {{"#32770", "Tamam", "Kayıt bulunamadı", "bilgi", "confirmed", 1700000000000}};
    phase_begin(run, StepPhase::resolve);
    clock.advance(40ms);
    phase_end(run);
    clock.advance(2ms);

    const auto report = step_report(
        drive_failure(DriveCode::NOT_FOUND, {{"why", "no-candidate"}, {"score", std::nan("")}}), run, start);
    EXPECT_EQ(report.dump(),
              R"({"action":"click","attempts":[{"rung":1,"why":"no-pattern"}],)"
              R"("data":{"confirmations":[{"action":"confirmed","button":"Tamam","className":"#32770","kind":"bilgi",)"
              R"("t":1700000000000,"text":"Kayıt bulunamadı"}]},)"
              R"("detail":{"score":null,"where":{"window":"Main"},"why":"no-candidate"},"elapsedMs":42,)"
              R"("interruptions":[{"className":"#32770","decision":"confirmed"}],)"
              R"("message":"Hedef eleman ekranda bulunamadı.","mode":"fast","ok":false,)"
              R"("phases":{"action":0,"arrive":0,"boxes":0,"gate":0,"resolve":40,"where":0},)"
              R"("reason":"NOT_FOUND","stepIndex":3,"system":false,)"
              R"("target":{"className":"Button","controlType":"Button"},"where":{"window":"Main"}})");
    EXPECT_THAT(
        log.text(),
        HasSubstr(R"(sürücü: adım durdu (NOT_FOUND) adım=3 eylem=click denemeler=[{"rung":1,"why":"no-pattern"}])"));
    EXPECT_THAT(
        log.text(),
        HasSubstr(
            R"(sürücü: adım NOT_FOUND 42ms aşamalar={"action":0,"arrive":0,"boxes":0,"gate":0,"resolve":40,"where":0})"));
}

TEST_F(ReportFixture, FailureWithoutStepIndexOrTargetAndWithANonObjectDetail) {
    testing::LogCapture log;
    run.step_context = nlohmann::json{{"action", "menuItem"}, {"stepIndex", nullptr}, {"target", nullptr}};
    run.where = nlohmann::json{{"window", "Main"}};
    const auto report = step_report(drive_failure(DriveCode::STOPPED, "durduruldu"), run, start);
    EXPECT_FALSE(report.contains("stepIndex"));
    EXPECT_FALSE(report.contains("target"));
    EXPECT_FALSE(report.contains("mode"));
    EXPECT_EQ(report["action"], "menuItem");
    EXPECT_EQ(report["detail"], "durduruldu");  // where only beside it, not inside
    EXPECT_EQ(report["where"], run.where);
    EXPECT_EQ(report["system"], true);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: adım durdu (STOPPED) adım=null eylem=menuItem denemeler=[]"));

    // No step context at all: none of its keys, and "-" for the action.
    run.step_context.reset();
    run.where.reset();
    const auto bare = step_report(drive_failure(DriveCode::USER_INPUT), run, start);
    EXPECT_FALSE(bare.contains("action"));
    EXPECT_FALSE(bare.contains("where"));
    EXPECT_EQ(bare["system"], false);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: adım durdu (USER_INPUT) adım=null eylem=- denemeler=[]"));
}

TEST_F(ReportFixture, SuccessReportGolden) {
    testing::LogCapture log;
    run.step_context = nlohmann::json{{"action", "invoke"}, {"stepIndex", 1}};
    run.where = nlohmann::json{{"window", "Main"}};
    run.attempts = {{{"rung", 1}}};
    clock.advance(7ms);
    const auto report =
        step_report(nlohmann::json{{"ok", false}, {"rung", 1}, {"data", 5}, {"value", "x"}}, run, start);
    EXPECT_EQ(report.dump(),
              R"({"data":{"confirmations":[]},"elapsedMs":7,"interruptions":[],"ok":true,)"
              R"("phases":{"action":0,"arrive":0,"boxes":0,"gate":0,"resolve":0,"where":0},"rung":1,"value":"x"})");
    EXPECT_THAT(log.text(), HasSubstr("sürücü: adım OK 7ms aşamalar="));
    EXPECT_THAT(log.text(), ::testing::Not(HasSubstr("durdu")));

    // A data object of the step keeps its keys beside the confirmations.
    const auto with_data = step_report(nlohmann::json{{"data", {{"rows", 2}}}}, run, start);
    EXPECT_EQ(with_data["data"].dump(), R"({"confirmations":[],"rows":2})");
}

TEST(DriveValues, NonFiniteNumbersBecomeNullAtAnyDepth) {
    const double inf = std::numeric_limits<double>::infinity();
    const nlohmann::json value = {{"a", {1.5, inf, {{"b", -inf}}}}, {"c", 2}, {"d", "t"}};
    EXPECT_EQ(value_to_value(value).dump(), R"({"a":[1.5,null,{"b":null}],"c":2,"d":"t"})");
    EXPECT_FALSE(clone_opt_value(std::nullopt).has_value());
}

TEST(DriveValues, TargetSummaryKeepsOnlyGivenCluesAndCutsLongAutomationIds) {
    Evidence bare{"Button", "Button"};
    EXPECT_EQ(target_summary(bare).dump(), R"({"className":"Button","controlType":"Button"})");

    Evidence full = bare;
    full.name = "Kaydet";
    full.automation_id = std::string(70, 'a');
    full.ref = "f3";
    const auto summary = target_summary(full);
    EXPECT_EQ(summary["name"], "Kaydet");
    EXPECT_EQ(summary["automationId"], std::string(60, 'a') + "…");
    EXPECT_FALSE(summary.contains("ref"));

    // Identity numbers in a name never reach a report.
    full.name = "Hasta 12345678901";
    EXPECT_THAT(target_summary(full)["name"].get<std::string>(), ::testing::Not(HasSubstr("12345678901")));
}

}  // namespace
}  // namespace helvo::agent
