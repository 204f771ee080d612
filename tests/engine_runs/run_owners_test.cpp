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
    EXPECT_TRUE(owners_.asked("q1", ayse));
    EXPECT_FALSE(owners_.asked("q1", mehmet));

    // Mehmet is served: her run stops and her open question is answered.
    auto order = owners_.stop_all_but(mehmet);
    EXPECT_EQ(order.runs, std::vector<std::string>{"r1"});
    EXPECT_EQ(order.questions, std::vector<std::string>{"q1"});
    EXPECT_TRUE(owners_.stop_all_but(mehmet).runs.empty()) << "told once";

    for (const char* type : {"automation.progress", "automation.log", "automation.prompt_closed"}) {
        EXPECT_FALSE(on(type, {{"runId", "r1"}, {"promptId", "q1"}, {"message", "Hasta B"}}, mehmet).forward) << type;
    }
    // A question it asks now goes to nobody; the run is told to stop once more, so that the cancel closes the
    // question (an answer would let the run go on with it), and the answer follows for an engine that keeps it open.
    auto late = on("automation.prompt_request", question("q2", "r1"), mehmet);
    EXPECT_FALSE(late.forward);
    EXPECT_EQ(late.stop.runs, std::vector<std::string>{"r1"});
    EXPECT_EQ(late.stop.questions, std::vector<std::string>{"q2"});
    EXPECT_FALSE(owners_.asked("q2", mehmet)) << "his to answer";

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

// Her page stops her runs as she leaves, while she is still served: a question her run asks now is never shown to
// her (it would hold the page while her session closes) but answered as cancelled, whether it names its run or
// not; the run is told to stop again before each answer (so the cancel, not the answer, ends the question), and
// its other lines are still hers until it ends.
TEST_F(RunOwnersTest, AQuestionFromARunBeingStoppedNeverReachesItsOwnUsersPage) {
    owners_.started("r1", ayse);
    EXPECT_EQ(owners_.stop_runs_of(ayse).runs, std::vector<std::string>{"r1"});
    for (const json& asked : {question("q1", "r1"), question("q2")}) {
        auto verdict = on("automation.prompt_request", asked, ayse);
        EXPECT_FALSE(verdict.forward) << asked;
        EXPECT_FALSE(verdict.owner_tag) << asked;
        EXPECT_EQ(verdict.stop.questions, std::vector<std::string>{asked["promptId"]}) << asked;
        EXPECT_EQ(verdict.stop.runs, std::vector<std::string>{"r1"}) << asked;
    }
    EXPECT_TRUE(on("automation.log", {{"runId", "r1"}, {"message", "durduruluyor"}}, ayse).forward);
    EXPECT_TRUE(on("automation.lifecycle", lifecycle("r1", "cancelled", "/cikti/r1"), ayse).stop_note);
}

// The program's input has ended: every user's open run is told to stop and every open question answered as
// cancelled, a run waiting its turn or queued afterwards never starts, a later question is answered as cancelled
// whoever is served, and no run gets the note of a user who left.
TEST_F(RunOwnersTest, OnceNobodyIsLeftToAnswerEveryRunStopsWithoutANote) {
    owners_.started("a", ayse);
    owners_.started("m", mehmet);
    owners_.queued("w", ayse, "demo");
    (void)on("automation.prompt_request", question("qa", "a"), ayse);
    auto order = owners_.stop_for_good();
    EXPECT_EQ(order.runs, (std::vector<std::string>{"a", "m"}));
    EXPECT_EQ(order.questions, std::vector<std::string>{"qa"});
    EXPECT_FALSE(owners_.asked("qa", ayse));
    EXPECT_EQ(owners_.begin("w", ayse), engine::RunOwners::Start::cancelled);
    owners_.queued("later", ayse, "demo");
    EXPECT_FALSE(owners_.still_waits("later", ayse));
    EXPECT_EQ(owners_.begin("later", ayse), engine::RunOwners::Start::cancelled);
    EXPECT_TRUE(owners_.stopping("m"));

    auto late = on("automation.prompt_request", question("qm", "m"), mehmet);
    EXPECT_FALSE(late.forward);
    EXPECT_EQ(late.stop.runs, std::vector<std::string>{"m"});
    EXPECT_EQ(late.stop.questions, std::vector<std::string>{"qm"});
    EXPECT_TRUE(on("automation.progress", {{"runId", "m"}}, mehmet).forward) << "its other lines are still his";
    for (const char* run : {"a", "m"}) {
        EXPECT_FALSE(on("automation.lifecycle", lifecycle(run, "cancelled", "/cikti/x"), ayse).stop_note) << run;
    }
    EXPECT_EQ(owners_.open_runs(), 0u);
}

TEST_F(RunOwnersTest, StoppingOneUsersRunsLeavesTheOthers) {
    owners_.started("a", ayse);
    owners_.started("m", mehmet);
    (void)on("automation.prompt_request", question("qa", "a"), ayse);
    auto order = owners_.stop_runs_of(ayse);
    EXPECT_EQ(order.runs, std::vector<std::string>{"a"});
    EXPECT_EQ(order.questions, std::vector<std::string>{"qa"});
    EXPECT_TRUE(owners_.stop_runs_of(ayse).runs.empty());
    EXPECT_FALSE(on("automation.progress", {{"runId", "a"}}, mehmet).forward);
    EXPECT_TRUE(on("automation.progress", {{"runId", "m"}}, mehmet).forward);
}

// With two runs open, an event that names no run cannot be placed: it reaches nobody, and a question is answered
// as cancelled, whoever is served.
TEST_F(RunOwnersTest, AnEventNamingNoRunWhileTwoAreOpenIsNobodys) {
    owners_.started("a", ayse);
    owners_.started("m", mehmet);
    for (const UserId& served : {ayse, mehmet}) {
        for (const char* type : {"automation.log", "automation.progress", "automation.prompt_closed"}) {
            EXPECT_FALSE(on(type, {{"message", "Hasta X"}, {"promptId", "q0"}}, served).forward) << type;
        }
        auto asked = on("automation.prompt_request", question("q1"), served);
        EXPECT_FALSE(asked.forward);
        EXPECT_EQ(asked.stop.questions, std::vector<std::string>{"q1"});
        EXPECT_TRUE(asked.stop.runs.empty()) << "no run can be told which";
    }
}

// The engine names the run it was sent with an id of its own: the record moves there, so its lines and questions
// stay its user's; the command's answer later ends both names.
TEST_F(RunOwnersTest, ARunTheEngineNamesAnewStaysItsUsers) {
    owners_.started("komut-1", ayse, "demo");
    auto first = on("automation.lifecycle", lifecycle("motor-1", "started"), ayse);
    EXPECT_TRUE(first.forward);
    EXPECT_EQ(first.rekeyed, (std::pair<std::string, std::string>{"komut-1", "motor-1"}));
    EXPECT_EQ(owners_.open_runs(), 1u);
    (void)owners_.stop_all_but(mehmet);
    EXPECT_TRUE(owners_.stopping("komut-1")) << "found under either name";
    EXPECT_FALSE(on("automation.log", {{"message", "Hasta Ayşe Yılmaz okunuyor"}}, mehmet).forward);
    EXPECT_FALSE(on("automation.progress", {{"percent", 40}}, mehmet).forward);
    auto asked = on("automation.prompt_request", question("soru-x"), mehmet);
    EXPECT_FALSE(asked.forward);
    EXPECT_EQ(asked.stop.questions, std::vector<std::string>{"soru-x"});
    // A second unknown id is another run, first heard of now.
    EXPECT_FALSE(on("automation.lifecycle", lifecycle("motor-2", "started"), mehmet).rekeyed);
    EXPECT_EQ(owners_.open_runs(), 2u);
    owners_.finished("komut-1", "motor-1");
    EXPECT_EQ(owners_.open_runs(), 1u);

    // Two runs sent and not heard of yet: an unknown id cannot be told to be either.
    owners_.engine_ended();
    owners_.started("k-a", ayse);
    owners_.started("k-m", mehmet);
    EXPECT_FALSE(on("automation.lifecycle", lifecycle("motor-3", "started"), mehmet).rekeyed);
    EXPECT_EQ(owners_.open_runs(), 3u);
}

// "Durdur" and the status are the served user's own: another user's run, or one of an automation run twice, is not
// theirs; runs still waiting are cancelled before they start, and a change of user cancels the leaving user's.
TEST_F(RunOwnersTest, DurdurAndTheStatusAreTheServedUsersOwn) {
    owners_.started("a", ayse, "liste");
    (void)owners_.stop_all_but(mehmet);
    owners_.queued("m", mehmet, "liste");
    auto order = owners_.cancel_of(mehmet, std::nullopt);
    EXPECT_FALSE(order.engine) << "her stopping run is not his to cancel";
    EXPECT_EQ(order.waiting, std::vector<std::string>{"m"});
    EXPECT_FALSE(owners_.still_waits("m", mehmet));
    EXPECT_EQ(owners_.begin("m", mehmet), engine::RunOwners::Start::cancelled);

    EXPECT_TRUE(owners_.current_is_of({{"runId", "a"}, {"state", "running"}}, ayse));
    EXPECT_FALSE(owners_.current_is_of({{"runId", "a"}, {"state", "running"}}, mehmet));
    EXPECT_TRUE(owners_.current_is_of({{"automationId", "liste"}, {"state", "running"}}, ayse));
    EXPECT_FALSE(owners_.current_is_of({{"runId", "bilinmeyen"}}, ayse));
    owners_.started("b", mehmet, "liste");
    EXPECT_FALSE(owners_.current_is_of({{"automationId", "liste"}}, ayse)) << "two runs of it: whose is unknown";
    EXPECT_TRUE(owners_.cancel_of(mehmet, std::nullopt).engine);
    EXPECT_FALSE(owners_.cancel_of(mehmet, std::string("a")).engine);
    EXPECT_TRUE(owners_.cancel_of(mehmet, std::string("b")).engine);

    owners_.queued("w", ayse, "liste");
    EXPECT_TRUE(owners_.still_waits("w", ayse));
    EXPECT_FALSE(owners_.still_waits("w", mehmet)) << "not while another is served";
    (void)owners_.stop_all_but(mehmet);
    EXPECT_EQ(owners_.begin("w", ayse), engine::RunOwners::Start::cancelled);
    owners_.queued("v", ayse, "liste");
    EXPECT_EQ(owners_.begin("v", mehmet), engine::RunOwners::Start::user_left);
    owners_.queued("u", ayse, "liste");
    EXPECT_EQ(owners_.begin("u", ayse), engine::RunOwners::Start::go);
    EXPECT_TRUE(owners_.current_is_of({{"runId", "u"}}, ayse));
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
