// Whose each run is, event by event: what reaches the page while the run's user is served and while another is,
// which questions are answered as cancelled, which runs are told to stop, and which stopped run gets its note.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/engine/run_owners.h"

namespace helvo {
namespace {

using json = nlohmann::json;
namespace engine = services::engine;
using engine::UserId;

const UserId ayse = std::string("u-ayse");
const UserId mehmet = std::string("u-mehmet");

json lifecycle(const std::string& run, const std::string& phase, const char* dir = nullptr) {
    json p = {{"runId", run}, {"automationId", "demo"}, {"phase", phase}};
    if (dir) p["runResult"] = {{"data", {{"artifactDir", dir}}}};
    return p;
}
json question(const std::string& id, std::optional<std::string> run = std::nullopt) {
    json p = {{"promptId", id}, {"question", "Hangi servis?"}, {"options", {{"type", "text"}}}};
    if (run) p["runId"] = *run;
    return p;
}

class RunOwnersTest : public ::testing::Test {
protected:
    engine::EventVerdict on(const char* type, const json& payload, const UserId& served) {
        return owners_.on_event(type, payload, served);
    }
    engine::RunOwners owners_;
};

// Ayşe's run while she is served, then after Mehmet is: nothing of it reaches him, its questions are answered as
// cancelled, and its end leaves the note.
TEST_F(RunOwnersTest, ARunsEventsAreItsUsersAndItStopsWhenAnotherIsServed) {
    owners_.started("r1", ayse);
    EXPECT_TRUE(on("automation.lifecycle", lifecycle("r1", "started"), ayse).forward);
    EXPECT_TRUE(on("automation.progress", {{"runId", "r1"}, {"percent", 10}}, ayse).forward);
    // A log line without a run id belongs to the one open run.
    EXPECT_TRUE(on("automation.log", {{"message", "Hasta A işlendi"}}, ayse).forward);
    auto asked = on("automation.prompt_request", question("q1"), ayse);
    EXPECT_TRUE(asked.forward);
    EXPECT_EQ(asked.owner_tag, std::optional<UserId>(ayse));
    EXPECT_TRUE(asked.stop.questions.empty());

    // Mehmet is served: her run stops and her open question is answered.
    auto order = owners_.stop_all_but(mehmet);
    EXPECT_EQ(order.runs, std::vector<std::string>{"r1"});
    EXPECT_EQ(order.questions, std::vector<std::string>{"q1"});
    EXPECT_TRUE(owners_.stop_all_but(mehmet).runs.empty()) << "told once";

    for (const char* type : {"automation.progress", "automation.log", "automation.prompt_closed"}) {
        EXPECT_FALSE(on(type, {{"runId", "r1"}, {"promptId", "q1"}, {"message", "Hasta B"}}, mehmet).forward) << type;
    }
    // A question it asks now goes to nobody and is answered at once; the run is already told to stop.
    auto late = on("automation.prompt_request", question("q2", "r1"), mehmet);
    EXPECT_FALSE(late.forward);
    EXPECT_EQ(late.stop.questions, std::vector<std::string>{"q2"});
    EXPECT_TRUE(late.stop.runs.empty());

    auto ended = on("automation.lifecycle", lifecycle("r1", "cancelled", "/cikti/demo/r1"), mehmet);
    EXPECT_FALSE(ended.forward);
    EXPECT_EQ(ended.stop_note, std::filesystem::path("/cikti/demo/r1"));
    EXPECT_EQ(owners_.open_runs(), 0u);
}

TEST_F(RunOwnersTest, AQuestionOfARunWhoseUserIsNotServedStopsThatRun) {
    owners_.started("r1", ayse);
    // Nobody signed in (the sign-in screen): nobody may answer.
    auto asked = on("automation.prompt_request", question("q1", "r1"), std::nullopt);
    EXPECT_FALSE(asked.forward);
    EXPECT_EQ(asked.stop.runs, std::vector<std::string>{"r1"});
    EXPECT_EQ(asked.stop.questions, std::vector<std::string>{"q1"});
    // Its end, however it ends but completed, leaves the note; a completed run leaves none.
    EXPECT_TRUE(on("automation.lifecycle", lifecycle("r1", "failed", "/cikti/r1"), std::nullopt).stop_note);

    owners_.started("r2", ayse);
    (void)owners_.stop_runs_of(ayse);
    EXPECT_FALSE(on("automation.lifecycle", lifecycle("r2", "completed", "/cikti/r2"), ayse).stop_note);
    owners_.started("r3", ayse);
    (void)owners_.stop_runs_of(ayse);
    EXPECT_FALSE(on("automation.lifecycle", lifecycle("r3", "cancelled"), ayse).stop_note) << "no folder";
}

TEST_F(RunOwnersTest, StoppingOneUsersRunsLeavesTheOthers) {
    owners_.started("a", ayse);
    owners_.started("m", mehmet);
    (void)on("automation.prompt_request", question("qa", "a"), ayse);
    auto order = owners_.stop_runs_of(ayse);
    EXPECT_EQ(order.runs, std::vector<std::string>{"a"});
    EXPECT_EQ(order.questions, std::vector<std::string>{"qa"});
    EXPECT_TRUE(owners_.stop_runs_of(ayse).runs.empty());
    // With two runs open, an event without a run id is nobody's in particular: it goes on.
    EXPECT_TRUE(on("automation.log", {{"message", "x"}}, mehmet).forward);
    EXPECT_FALSE(on("automation.progress", {{"runId", "a"}}, mehmet).forward);
    EXPECT_TRUE(on("automation.progress", {{"runId", "m"}}, mehmet).forward);
}

TEST_F(RunOwnersTest, ARunFirstHeardOfBelongsToTheUserServedThenAndTheEnginesEndForgetsAll) {
    EXPECT_TRUE(on("automation.lifecycle", lifecycle("motor", "started"), ayse).forward);
    EXPECT_FALSE(on("automation.progress", {{"runId", "motor"}}, mehmet).forward);
    // A question with no run open belongs to the user served when it came.
    owners_.engine_ended();
    EXPECT_EQ(owners_.open_runs(), 0u);
    auto asked = on("automation.prompt_request", question("q"), mehmet);
    EXPECT_TRUE(asked.forward);
    EXPECT_EQ(asked.owner_tag, std::optional<UserId>(mehmet));
    EXPECT_EQ(owners_.stop_all_but(ayse).questions, std::vector<std::string>{"q"});
    // A run the command registered and the engine answered is gone, with its questions.
    owners_.started("r", ayse);
    (void)on("automation.prompt_request", question("qr", "r"), ayse);
    owners_.finished("r");
    EXPECT_EQ(owners_.open_runs(), 0u);
    EXPECT_TRUE(owners_.stop_all_but(mehmet).questions.empty());
}

}  // namespace
}  // namespace helvo
