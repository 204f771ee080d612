// Automation runs through helvo-bridge and the stand-in engine: the run's events reaching the page in order, the
// report each finished run leaves for the signed-in user, the question a run asks and its answer, a run that stops
// when its user leaves, and the queue file as start-up finds it.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <thread>

#include "bridge_session.h"

namespace helvo::e2e {
namespace {

// The events that belong to one run (by its runId), plus every "usage:queued", in the order the page got them.
std::vector<std::pair<std::string, json>> run_events(BridgeSession& bridge, const std::string& run_id) {
    std::vector<std::pair<std::string, json>> out;
    for (auto& [name, payload] : bridge.events()) {
        bool ours = payload.is_object() && payload.value("runId", json()) == run_id;
        if (ours || name == "usage:queued") out.emplace_back(name, payload);
    }
    return out;
}

json requests_received(BridgeSession& bridge, const std::string& type) {
    auto got = bridge.standin("standin.requests", {{"type", type}});
    EXPECT_TRUE(got.ok) << got.value;
    return got.value;
}

void sign_in(BridgeSession& bridge, const std::string& user) {
    auto set = bridge.call("set_current_user", {{"userId", user}});
    ASSERT_TRUE(set.ok) << set.value;
}

const json run_args = {{"automationId", "demo-hasta-listesi"}, {"accountId", "hesap-a"}, {"source", "prod"}};

TEST(AutomationRuns, EventsReachThePageInOrderAndTheRunLeavesOneReport) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");

    auto run = bridge.call("automation_run", run_args);
    ASSERT_TRUE(run.ok) << run.value;
    const std::string run_id = run.value["runId"];
    EXPECT_EQ(run.value["status"], "completed");
    ASSERT_TRUE(bridge.wait_event("sidecar:automation_lifecycle",
                                  [&](const json& p) { return p["runId"] == run_id && p["phase"] == "completed"; }));

    auto events = run_events(bridge, run_id);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().first, "sidecar:automation_lifecycle");
    EXPECT_EQ(events.front().second["phase"], "started");
    // The report is announced before the page hears that the run ended.
    EXPECT_EQ(events[events.size() - 2].first, "usage:queued");
    EXPECT_EQ(events[events.size() - 2].second, nullptr);
    EXPECT_EQ(events.back().first, "sidecar:automation_lifecycle");
    EXPECT_EQ(events.back().second["runResult"]["data"]["patientCount"], 3);
    std::vector<int> percents;
    for (auto& [name, payload] : events) {
        if (name == "sidecar:automation_progress") percents.push_back(payload["percent"].get<int>());
    }
    EXPECT_EQ(percents.size(), 4u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == "usage:queued"; }), 1);

    // One report, for the signed-in user only.
    auto pending = bridge.call("usage_pending", {{"userId", "kullanici-a"}});
    ASSERT_TRUE(pending.ok);
    ASSERT_EQ(pending.value.size(), 1u) << pending.value;
    const json& report = pending.value[0];
    EXPECT_EQ(report["runId"], run_id);
    EXPECT_EQ(report["automationId"], "yerel");
    EXPECT_EQ(report["outcome"], "completed");
    EXPECT_EQ(report["patientCount"], 3);
    EXPECT_EQ(report["platform"], "windows-x86_64");
    EXPECT_EQ(report["appVersion"], "0.8.3");
    EXPECT_LE(report["startedAt"].get<std::string>(), report["finishedAt"].get<std::string>());
    EXPECT_EQ(bridge.call("usage_pending", {{"userId", "kullanici-b"}}).value,
              "Yalnızca oturum açmış kullanıcının koşu bildirimleri okunabilir.");
    auto file = json::parse(read_text(bridge.queue_file()));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["userId"], "kullanici-a");

    // Delivered reports are acknowledged away; ids that are not queued count for nothing.
    EXPECT_EQ(bridge.call("usage_ack", {{"runIds", {run_id, "baska-kosu"}}}).value, 1);
    EXPECT_EQ(bridge.call("usage_pending", {{"userId", "kullanici-a"}}).value, json::array());
    EXPECT_EQ(bridge.call("usage_ack", {{"runIds", {run_id}}}).value, 0);
    EXPECT_EQ(json::parse(read_text(bridge.queue_file())), json::array());
    EXPECT_EQ(bridge.finish(), 0);
}

TEST(AutomationRuns, ARunsQuestionIsAnsweredFromThePage) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");

    int run = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
    auto prompt = bridge.wait_event("sidecar:automation_prompt_request");
    ASSERT_TRUE(prompt);
    const std::string prompt_id = (*prompt)["promptId"];
    EXPECT_EQ((*prompt)["options"]["type"], "select");
    EXPECT_EQ((*prompt)["options"]["defaultValue"], "dahiliye");
    EXPECT_FALSE(bridge.answer(run, 50ms)) << "the run waits for the answer";

    auto answered = bridge.call("automation_prompt_response", {{"promptId", prompt_id}, {"value", "cerrahi"}});
    EXPECT_TRUE(answered.ok);
    EXPECT_EQ(answered.value, (json{{"ok", true}}));
    EXPECT_TRUE(bridge.wait_event("sidecar:automation_prompt_closed",
                                  [&](const json& p) { return p["promptId"] == prompt_id; }));
    auto finished = bridge.answer(run);
    ASSERT_TRUE(finished && finished->ok);
    EXPECT_EQ(finished->value["status"], "completed");
    EXPECT_TRUE(bridge.wait_event("sidecar:automation_log", [](const json& p) {
        return p["message"].get<std::string>().find("cerrahi") != std::string::npos;
    }));

    // The answer went out as it was given; one to a question the user was not shown (or no longer open) never
    // reaches the engine.
    auto sent = requests_received(bridge, "automation.promptResponse");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["payload"], (json{{"promptId", prompt_id}, {"value", "cerrahi"}}));
    EXPECT_EQ(sent[0]["keys"], json::array({"promptId", "value"}));
    for (const std::string& id : {std::string("yok"), prompt_id}) {
        auto stray = bridge.call("automation_prompt_response", {{"promptId", id}, {"value", false}});
        EXPECT_FALSE(stray.ok) << id;
        EXPECT_EQ(stray.value, "Bu soru oturum açmış kullanıcının koşusuna ait değil; yanıt gönderilmedi.") << id;
    }
    EXPECT_EQ(requests_received(bridge, "automation.promptResponse").size(), 1u);
    auto missing = bridge.call("automation_prompt_response", {{"promptId", "yok"}});
    EXPECT_EQ(missing.value,
              "invalid args `value` for command `automation_prompt_response`: command automation_prompt_response "
              "missing required key value");
}

TEST(AutomationRuns, ARunCancelledWhileItAsksIsReportedCancelled) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");

    int run = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
    ASSERT_TRUE(bridge.wait_event("sidecar:automation_prompt_request"));
    auto status = bridge.call("automation_status");
    EXPECT_EQ(status.value["inFlight"], true);
    EXPECT_EQ(status.value["current"]["state"], "running");
    EXPECT_EQ(bridge.call("automation_cancel").value, (json{{"cancelled", true}}));
    auto finished = bridge.answer(run);
    ASSERT_TRUE(finished && finished->ok);
    EXPECT_EQ(finished->value["status"], "cancelled");
    EXPECT_EQ(bridge.call("automation_status").value["inFlight"], false);

    auto list = bridge.call("automation_list");
    ASSERT_TRUE(list.ok);
    EXPECT_TRUE(std::any_of(list.value.begin(), list.value.end(),
                            [](const json& a) { return a["id"] == "demo-onayli-liste"; }));
    // These three carry no payload at all.
    for (const char* type : {"automation.list", "automation.cancel", "automation.status"}) {
        auto sent = requests_received(bridge, type);
        ASSERT_FALSE(sent.empty()) << type;
        for (const auto& r : sent) EXPECT_EQ(r["hasPayload"], false) << type;
    }
    // The run request carries all six keys, absent ones as null.
    auto runs = requests_received(bridge, "automation.run");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["keys"],
              json::array({"accountId", "automationId", "config", "runId", "source", "storageUserId"}));
    EXPECT_EQ(runs[0]["payload"]["config"], nullptr);
    EXPECT_EQ(runs[0]["payload"]["source"], nullptr);
    EXPECT_EQ(runs[0]["payload"]["storageUserId"], "kullanici-a") << "the run's user, which the page did not name";

    auto pending = bridge.call("usage_pending", {{"userId", "kullanici-a"}});
    ASSERT_EQ(pending.value.size(), 1u);
    EXPECT_EQ(pending.value[0]["outcome"], "cancelled");
    EXPECT_EQ(pending.value[0]["patientCount"], 0);
}

// ---- a run belongs to the clinician who started it

// The engine's step for "automation.run" that starts the run and leaves it open: the test speaks for the engine.
json started_and_left_open(const std::string& automation) {
    return {{"noReply", true},
            {"events",
             {{{"type", "automation.lifecycle"},
               {"payload", {{"runId", "${payload.runId}"}, {"automationId", automation}, {"phase", "started"}}}}}}};
}

// Every event about one run the page got after the first `from` lines, by name.
std::vector<std::string> events_of_run_after(BridgeSession& bridge, std::size_t from, const std::string& run_id) {
    std::vector<std::string> out;
    const auto lines = bridge.lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (!lines[i].is_event()) continue;
        const json& payload = lines[i].value["payload"];
        if (payload.is_object() && payload.value("runId", json()) == run_id) out.push_back(lines[i].event());
    }
    return out;
}

// The run's listing entry once its stop note is there (the program writes it after the run's end).
json stopped_listing(BridgeSession& bridge, const std::string& run_id) {
    json found;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < limit) {
        for (const json& run : bridge.call("artifact_run_list").value) {
            if (run["dir"].get<std::string>().find(run_id.substr(0, 8)) != std::string::npos) found = run;
        }
        if (found.is_object() && !found["stopReason"].is_null()) break;
        std::this_thread::sleep_for(20ms);
    }
    return found;
}

// Ayşe's run waits for her answer when she hands the workstation over: it stops, its question is answered as
// cancelled, nothing more of it reaches Mehmet's page, its folder says why it stopped, and Mehmet's own run
// starts and finishes.
TEST(RunOwnership, AChangeOfUserStopsTheLeavingUsersRunBeforeTheNextOneIsServed) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");

    int run = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
    auto prompt = bridge.wait_event("sidecar:automation_prompt_request");
    ASSERT_TRUE(prompt);
    EXPECT_EQ((*prompt)["userId"], "u-ayse") << "the question names its run's user";
    const std::string run_id = (*prompt)["runId"];
    const std::string prompt_id = (*prompt)["promptId"];

    const std::size_t mark = bridge.lines().size();
    sign_in(bridge, "u-mehmet");
    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended && ended->ok) << (ended ? ended->value : json());
    EXPECT_EQ(ended->value["status"], "cancelled");
    EXPECT_EQ(events_of_run_after(bridge, mark, run_id), std::vector<std::string>{}) << "nothing of hers for him";
    EXPECT_FALSE(bridge.wait_event(
        "sidecar:automation_prompt_closed", [&](const json& p) { return p["promptId"] == prompt_id; }, 100ms));
    EXPECT_FALSE(requests_received(bridge, "automation.cancel").empty());

    const json listed = stopped_listing(bridge, run_id);
    EXPECT_EQ(listed["status"], "cancelled") << listed;
    EXPECT_EQ(listed["stopReason"], "userSignedOut") << listed;
    EXPECT_FALSE(bridge.call("usage_pending", {{"userId", "u-ayse"}}).ok) << "her reports are not his to read";

    // His run: started, its question his, answered by him, finished.
    int his = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
    auto asked = bridge.wait_event("sidecar:automation_prompt_request",
                                   [&](const json& p) { return p["promptId"] != prompt_id; });
    ASSERT_TRUE(asked);
    EXPECT_EQ((*asked)["userId"], "u-mehmet");
    EXPECT_TRUE(
        bridge.call("automation_prompt_response", {{"promptId", (*asked)["promptId"]}, {"value", "dahiliye"}}).ok);
    auto finished = bridge.answer(his);
    ASSERT_TRUE(finished && finished->ok);
    EXPECT_EQ(finished->value["status"], "completed");
    // Her stopped run is reported, to her.
    sign_in(bridge, "u-ayse");
    auto pending = bridge.call("usage_pending", {{"userId", "u-ayse"}});
    ASSERT_EQ(pending.value.size(), 1u);
    EXPECT_EQ(pending.value[0]["outcome"], "cancelled");
    EXPECT_EQ(bridge.finish(), 0);
}

// The question comes only after Ayşe has signed out (the sign-in screen is up): nobody is shown it, the program
// answers it as cancelled, and the run ends stopped instead of waiting; the next clinician's run is not held up.
TEST(RunOwnership, AQuestionAskedWhileNobodyIsSignedInIsAnsweredAsCancelled) {
    TempHome home;
    BridgeSession bridge(home.path(), {{"HELVO_STANDIN_STEP_MS", "800"}});
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");

    int run = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string run_id = (*started)["runId"];
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);

    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended && ended->ok);
    EXPECT_EQ(ended->value["status"], "cancelled");
    EXPECT_FALSE(bridge.wait_event("sidecar:automation_prompt_request", {}, 10ms)) << "shown to nobody";
    const json answers = requests_received(bridge, "automation.promptResponse");
    ASSERT_EQ(answers.size(), 1u) << answers;
    EXPECT_EQ(answers[0]["payload"]["value"], nullptr);
    EXPECT_EQ(stopped_listing(bridge, run_id)["stopReason"], "userSignedOut");

    sign_in(bridge, "u-mehmet");
    auto his = bridge.call("automation_run", run_args);
    ASSERT_TRUE(his.ok) << his.value;
    EXPECT_EQ(his.value["status"], "completed");
}

// The page asks before it lets its user go, so the runs end before the hospital session closes: the runs of the
// served user alone are told to stop, and their end still reaches that user's page.
TEST(RunOwnership, ThePageStopsItsUsersRunsAsTheyLeave) {
    TempHome home;
    BridgeSession bridge(home.path(), {{"HELVO_STANDIN_STEP_MS", "300"}});
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");
    EXPECT_EQ(bridge.call("automation_stop_user_runs").value, (json{{"runIds", json::array()}}));
    EXPECT_TRUE(requests_received(bridge, "automation.cancel").empty()) << "no run, nothing sent";

    int run = bridge.send("automation_run", run_args);
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string run_id = (*started)["runId"];
    auto stopped = bridge.call("automation_stop_user_runs");
    EXPECT_EQ(stopped.value, (json{{"runIds", {run_id}}}));
    EXPECT_TRUE(bridge.wait_event("sidecar:automation_lifecycle",
                                  [&](const json& p) { return p["runId"] == run_id && p["phase"] == "cancelled"; }));
    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended && ended->ok);
    EXPECT_EQ(ended->value["status"], "cancelled");
    EXPECT_EQ(stopped_listing(bridge, run_id)["stopReason"], "userSignedOut");
    // Stopped once: the change of user that follows sends nothing more.
    sign_in(bridge, "u-mehmet");
    EXPECT_EQ(requests_received(bridge, "automation.cancel").size(), 1u);
}

// Her page stops her runs as she leaves, while the program still serves her, and the run asks after that: the
// question never reaches her page (shown now, it would hold the page while her session closes), the program answers
// it as cancelled whether it names its run or not, each answer after the run is told to stop again.
TEST(RunOwnership, AQuestionFromARunBeingStoppedNeverReachesThePage) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");
    // The engine starts the run and leaves it open; the test speaks for it.
    const json started_step = started_and_left_open("demo-onayli-liste");
    ASSERT_TRUE(bridge.standin("standin.configure", {{"handlers", {{"automation.run", started_step}}}}).ok);
    int run = bridge.send("automation_run", run_args);
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string run_id = (*started)["runId"];
    EXPECT_EQ(bridge.call("automation_stop_user_runs").value, (json{{"runIds", {run_id}}}));

    const std::size_t mark = bridge.lines().size();
    const json asked = {
        {{"type", "automation.prompt_request"},
         {"payload", {{"runId", run_id}, {"promptId", "soru-durdurulan"}, {"question", "Hangi servis?"}}}},
        {{"type", "automation.prompt_request"}, {"payload", {{"promptId", "soru-adsiz"}, {"question", "Onay?"}}}},
        {{"type", "automation.log"}, {"payload", {{"runId", run_id}, {"message", "sorular soruldu"}}}}};
    ASSERT_TRUE(bridge.standin("standin.emit", {{"events", asked}}).ok);
    // Her run's log line after the questions still reaches her page: once it has, so would they have.
    ASSERT_TRUE(
        bridge.wait_event("sidecar:automation_log", [](const json& p) { return p["message"] == "sorular soruldu"; }));
    const auto lines = bridge.lines();
    for (std::size_t i = mark; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].event(), "sidecar:automation_prompt_request") << lines[i].raw;
    }
    json answers;
    for (const auto limit = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < limit;) {
        answers = requests_received(bridge, "automation.promptResponse");
        if (answers.size() >= 2) break;
    }
    ASSERT_EQ(answers.size(), 2u) << answers;
    // Each question is answered on its own, so the two answers may reach the engine in either order.
    std::set<json> answered;
    for (const json& answer : answers) answered.insert(answer["payload"]);
    EXPECT_EQ(answered, (std::set<json>{{{"promptId", "soru-durdurulan"}, {"value", nullptr}},
                                        {{"promptId", "soru-adsiz"}, {"value", nullptr}}}));
    // Told to stop as she left, and again before each answer, so that the cancel ends the question.
    EXPECT_EQ(requests_received(bridge, "automation.cancel").size(), 1u + answers.size());
    std::size_t cancels = 0, answered_so_far = 0;
    for (const json& request : bridge.standin("standin.requests", json::object()).value) {
        if (request["type"] == "automation.cancel") ++cancels;
        if (request["type"] != "automation.promptResponse") continue;
        ++answered_so_far;
        EXPECT_GE(cancels, 1u + answered_so_far) << "an answer went before the cancel that closes its question";
    }
    ASSERT_TRUE(bridge.end_engine());
    EXPECT_TRUE(bridge.answer(run));
}

// Mehmet presses "Durdur" on his own run while it waits behind Ayşe's run that is being stopped: his run is the
// one that stops (it never starts), hers is not his to cancel again, and he is not told of hers.
TEST(RunOwnership, DurdurStopsTheServedUsersOwnRunOnly) {
    TempHome home;
    BridgeSession bridge(home.path(), {{"HELVO_STANDIN_STEP_MS", "400"}});
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");
    int hers = bridge.send("automation_run", run_args);
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string her_run = (*started)["runId"];
    ASSERT_TRUE(bridge.call("automation_status").value["current"].is_object()) << "her run is hers to see";
    sign_in(bridge, "u-mehmet");
    EXPECT_EQ(bridge.call("automation_status").value["current"], nullptr) << "her run is not his to see";
    int his = bridge.send("automation_run", run_args);
    // "Durdur" once his run waits its turn: until then there is nothing of his to stop (hers is not his), and the
    // answer says so without sending anything.
    json cancel;
    for (const auto limit = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < limit;) {
        cancel = bridge.call("automation_cancel").value;
        if (cancel != json{{"cancelled", false}}) break;
    }
    EXPECT_EQ(cancel, (json{{"cancelled", true}}));
    auto his_end = bridge.answer(his);
    ASSERT_TRUE(his_end && his_end->ok) << (his_end ? his_end->value : json());
    EXPECT_EQ(his_end->value["status"], "cancelled");
    auto her_end = bridge.answer(hers);
    ASSERT_TRUE(her_end && her_end->ok);
    EXPECT_EQ(her_end->value["status"], "cancelled");
    EXPECT_EQ(requests_received(bridge, "automation.run").size(), 1u) << "his run never reached the engine";
    EXPECT_EQ(requests_received(bridge, "automation.cancel").size(), 1u) << "only the change of user's";
    EXPECT_EQ(bridge.finish(), 0);
}

// Ayşe's visit run, stopped half-way by the change of user, leaves its checkpoint. Mehmet is neither offered it nor
// can delete it or go on from it; his own run of the same automation, which he stops in turn, leaves hers as it was
// (it waits set aside), and his own resume point is his. Ayşe is offered hers when she is back, and goes on from it;
// his is still his afterwards.
TEST(RunOwnership, AResumePointIsItsOwnUsersWhateverOthersRun) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    const fs::path state_dir = home.path() / ".config/helvo/dev-state/hematoloji-vizit";
    const json visit = {
        {"automationId", "hematoloji-vizit"}, {"accountId", "hesap-a"}, {"config", {{"birimler", {1463}}}}};
    json resume = visit;
    resume["config"]["__helvoCardResume"] = true;
    const json asked = {{"automationId", "hematoloji-vizit"}};

    sign_in(bridge, "u-ayse");
    stopped_visit_run(bridge, visit, [&] { sign_in(bridge, "u-mehmet"); });
    const std::string hers = read_text(state_dir / "checkpoint.json");
    ASSERT_FALSE(hers.empty());
    const int her_index = json::parse(hers)["index"];

    // Not his: not offered, not deleted, not gone on from.
    EXPECT_EQ(bridge.call("automation_resume_state", asked).value["hasCheckpoint"], false);
    EXPECT_EQ(bridge.call("automation_resume_clear", asked).value, 0) << "not his to delete";
    const std::size_t his_start = bridge.lines().size();
    stopped_visit_run(bridge, resume, [&] { ASSERT_TRUE(bridge.call("automation_cancel").ok); });
    EXPECT_FALSE(bridge.wait_event_after(
        his_start, "sidecar:automation_log",
        [](const json& p) { return p["message"].get<std::string>().rfind("Kaldığı yerden sürüyor", 0) == 0; }, 10ms))
        << "his run went on from hers";
    const std::string his = read_text(state_dir / "checkpoint.json");
    EXPECT_NE(his, hers);
    EXPECT_EQ(read_text(state_dir / ".kullanicilar/u-ayse/checkpoint.json"), hers) << "hers set aside as it was";
    EXPECT_EQ(bridge.call("automation_resume_state", asked).value["hasCheckpoint"], true) << "his own is his";

    sign_in(bridge, "u-ayse");
    EXPECT_EQ(bridge.call("automation_resume_state", asked).value["hasCheckpoint"], true);
    const std::size_t her_return = bridge.lines().size();
    int again = bridge.send("automation_run", resume);
    ASSERT_TRUE(bridge.wait_event_after(her_return, "sidecar:automation_log", [&](const json& p) {
        return p["message"].get<std::string>().rfind("Kaldığı yerden sürüyor (" + std::to_string(her_index) + "/", 0) ==
               0;
    }));
    auto asked_again = bridge.wait_event_after(her_return, "sidecar:automation_prompt_request");
    ASSERT_TRUE(asked_again);
    ASSERT_TRUE(
        bridge.call("automation_prompt_response", {{"promptId", (*asked_again)["promptId"]}, {"value", "yatan"}}).ok);
    auto done = bridge.answer(again);
    ASSERT_TRUE(done && done->ok);
    EXPECT_EQ(done->value["status"], "completed");
    EXPECT_EQ(bridge.call("automation_resume_state", asked).value["hasCheckpoint"], false) << "hers used up";

    sign_in(bridge, "u-mehmet");
    EXPECT_EQ(bridge.call("automation_resume_state", asked).value["hasCheckpoint"], true);
    EXPECT_EQ(read_text(state_dir / ".kullanicilar/u-mehmet/checkpoint.json"), his);
}

// The engine runs Ayşe's run under an id of its own and writes lines and a question that name no run after
// Mehmet is served: none of it reaches him, the question is answered as cancelled, and the run's report is hers.
TEST(RunOwnership, ARunTheEngineRenamesStaysItsUsers) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");
    ASSERT_TRUE(bridge
                    .standin("standin.configure", {{"handlers",
                                                    {{"automation.run",
                                                      {{"noReply", true},
                                                       {"events",
                                                        {{{"type", "automation.lifecycle"},
                                                          {"payload",
                                                           {{"runId", "2d1f0c9e-8b7a-4c6d-9e5f-4a3b2c1d0e9f"},
                                                            {"automationId", "demo-hasta-listesi"},
                                                            {"phase", "started"}}}}}}}}}}})
                    .ok);
    int run = bridge.send("automation_run", run_args);
    ASSERT_TRUE(bridge.wait_event("sidecar:automation_lifecycle"));
    sign_in(bridge, "u-mehmet");
    const std::size_t mark = bridge.lines().size();
    const json emitted = {
        {{"type", "automation.log"}, {"payload", {{"level", "info"}, {"message", "Hasta Mehmet Kaya okunuyor"}}}},
        {{"type", "automation.progress"}, {"payload", {{"percent", 40}, {"message", "Hasta Mehmet Kaya"}}}},
        {{"type", "automation.prompt_request"}, {"payload", {{"promptId", "soru-x"}, {"question", "Onay?"}}}},
        {{"type", "automation.lifecycle"},
         {"payload",
          {{"runId", "2d1f0c9e-8b7a-4c6d-9e5f-4a3b2c1d0e9f"},
           {"automationId", "demo-hasta-listesi"},
           {"phase", "cancelled"}}}}};
    ASSERT_TRUE(bridge.standin("standin.emit", {{"events", emitted}}).ok);
    ASSERT_TRUE(bridge.wait_event("usage:queued"));
    const auto lines = bridge.lines();
    for (std::size_t i = mark; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].event().rfind("sidecar:automation_", 0), std::string::npos) << lines[i].raw;
    }
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (requests_received(bridge, "automation.promptResponse").empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    const json answers = requests_received(bridge, "automation.promptResponse");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["payload"], (json{{"promptId", "soru-x"}, {"value", nullptr}}));
    EXPECT_EQ(bridge.call("usage_pending", {{"userId", "u-mehmet"}}).value, json::array());
    EXPECT_FALSE(bridge.call("usage_pending", {{"userId", "u-ayse"}}).ok) << "hers are not his to read";
    sign_in(bridge, "u-ayse");
    EXPECT_EQ(bridge.call("usage_pending", {{"userId", "u-ayse"}}).value.size(), 1u);
    // The scripted engine never answers the run itself: its end answers it.
    ASSERT_TRUE(bridge.end_engine());
    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->value, "Response channel closed");
}

// The engine runs the run under an id of its own and answers the request only once the run has ended: the one
// report the run left is all there is of it, even after it was delivered and the engine later ends.
TEST(RunOwnership, ARenamedRunAnsweredAtItsEndLeavesOneReport) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "u-ayse");
    const std::string engine_id = "7c0e5b1a-3f2d-4e6c-8b9a-1d2e3f4a5b6c";
    const auto lifecycle = [&](const std::string& phase) {
        return json{{"type", "automation.lifecycle"},
                    {"payload", {{"runId", engine_id}, {"automationId", "demo-hasta-listesi"}, {"phase", phase}}}};
    };
    ASSERT_TRUE(bridge
                    .standin("standin.configure", {{"handlers",
                                                    {{"automation.run",
                                                      {{"events", {lifecycle("started"), lifecycle("completed")}},
                                                       {"reply", {{"runId", engine_id}, {"status", "completed"}}}}}}}})
                    .ok);
    auto run = bridge.call("automation_run", run_args);
    ASSERT_TRUE(run.ok) << run.value;
    EXPECT_EQ(run.value["runId"], engine_id);
    auto pending = bridge.call("usage_pending", {{"userId", "u-ayse"}});
    ASSERT_EQ(pending.value.size(), 1u) << pending.value;
    EXPECT_EQ(pending.value[0]["runId"], engine_id);
    EXPECT_EQ(pending.value[0]["outcome"], "completed");
    EXPECT_EQ(bridge.call("usage_ack", {{"runIds", {engine_id}}}).value, 1);

    // The engine's end finds no run of it still open: nothing is reported again as failed.
    ASSERT_TRUE(bridge.end_engine());
    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_EQ(json::parse(read_text(bridge.queue_file())), json::array());
}

// The page lays out an automation's settings in the order its author wrote them: the list reaches it as the
// engine sent it, nested objects included, while the answer stays the same value.
TEST(AutomationRuns, TheListKeepsTheEnginesMemberOrder) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    int id = bridge.send("automation_list");
    auto answer = bridge.answer(id);
    ASSERT_TRUE(answer && answer->ok);

    nlohmann::ordered_json list;
    for (const auto& line : bridge.lines()) {
        if (!line.is_event() && line.value.value("id", 0) == id) list = nlohmann::ordered_json::parse(line.raw)["ok"];
    }
    auto hema = std::find_if(list.begin(), list.end(), [](const auto& a) { return a["id"] == "hematoloji-vizit"; });
    ASSERT_NE(hema, list.end());
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> out;
        for (const auto& [key, value] : object.items()) out.push_back(key);
        return out;
    };
    const auto& schema = (*hema)["configSchema"];
    EXPECT_EQ(keys(schema),
              (std::vector<std::string>{"birimler", "rapor", "bolumler", "kulturler", "hastaSiniri", "not"}));
    EXPECT_EQ(keys(schema["rapor"]), (std::vector<std::string>{"type", "label", "default", "hint", "options"}));
    EXPECT_EQ(json::parse(list.dump()), answer->value);
}

TEST(AutomationRuns, TheEngineEndingMidRunLeavesAFailedReport) {
    TempHome home;
    BridgeSession bridge(home.path(), {{"HELVO_STANDIN_STEP_MS", "5000"}});
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");

    int run = bridge.send("automation_run", run_args);
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string run_id = (*started)["runId"];
    ASSERT_TRUE(bridge.end_engine());
    auto ended = bridge.answer(run);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->ok);
    EXPECT_EQ(ended->value, "Response channel closed");
    ASSERT_TRUE(bridge.wait_event("usage:queued"));
    auto pending = bridge.call("usage_pending", {{"userId", "kullanici-a"}});
    ASSERT_EQ(pending.value.size(), 1u);
    EXPECT_EQ(pending.value[0]["runId"], run_id);
    EXPECT_EQ(pending.value[0]["outcome"], "failed");
    // With the engine gone a new run fails at once and leaves nothing behind.
    EXPECT_EQ(bridge.call("automation_run", run_args).value, "Sidecar not running");
    EXPECT_EQ(bridge.call("usage_pending", {{"userId", "kullanici-a"}}).value.size(), 1u);
}

// ---- the bridge ends with its input

// Whether the process `pid` comes to be gone (an ended child may linger a moment until it is reaped).
bool comes_to_be_gone(pid_t pid) {
    for (const auto limit = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < limit;) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

pid_t engine_pid(BridgeSession& bridge) {
    auto info = bridge.standin("standin.info");
    EXPECT_TRUE(info.ok) << info.value;
    return info.ok ? info.value["pid"].get<pid_t>() : 0;
}

const std::string fallback_warning = "helvo-bridge: girdi bitti; motor 10 sn içinde bitirmedi, durduruluyor";

// The page goes away (the bridge's input ends) while a run waits for its user's answer: nobody is left to give it,
// so the run is cancelled and its call answered so, and the bridge ends at once with its engine, leaving no crash
// marker. What it had answered before stays: the next start reads the note it saved and offers the run's report.
TEST(AutomationRuns, TheBridgeEndsWithItsInputWhileARunWaitsForAnAnswer) {
    TempHome home;
    pid_t engine = 0;
    int run = 0;
    {
        BridgeSession bridge(home.path());
        ASSERT_TRUE(bridge.wait_engine_ready());
        sign_in(bridge, "kullanici-a");
        ASSERT_TRUE(bridge.call("crypto_provision_master_key", {{"userId", "kullanici-a"}}).ok);
        ASSERT_TRUE(bridge.call("note_write", {{"patientId", "p1"}, {"text", "Ateş düştü."}}).ok);
        engine = engine_pid(bridge);
        run = bridge.send("automation_run", {{"automationId", "demo-onayli-liste"}, {"accountId", "hesap-a"}});
        ASSERT_TRUE(bridge.wait_event("sidecar:automation_prompt_request"));

        EXPECT_EQ(bridge.finish(), 0);
        auto answer = bridge.answer(run, 0ms);
        ASSERT_TRUE(answer) << "the run's call is answered before the end";
        EXPECT_TRUE(answer->ok) << answer->value;
        EXPECT_EQ(answer->value["status"], "cancelled");
        EXPECT_EQ(bridge.stderr_text().find(fallback_warning), std::string::npos)
            << "the engine stopped the run when told: nothing waited for the bridge's last resort";
    }
    EXPECT_TRUE(comes_to_be_gone(engine)) << "the engine ends with the bridge";
    EXPECT_FALSE(fs::exists(home.path() / ".config/helvo/logs/.running"));

    BridgeSession next(home.path());
    EXPECT_EQ(next.call("diagnostic_previous_crash").value, false);
    sign_in(next, "kullanici-a");
    EXPECT_EQ(next.call("note_read", {{"patientId", "p1"}}).value, "Ateş düştü.");
    auto pending = next.call("usage_pending", {{"userId", "kullanici-a"}});
    ASSERT_EQ(pending.value.size(), 1u) << pending.value;
    EXPECT_EQ(pending.value[0]["outcome"], "cancelled");
    EXPECT_EQ(next.finish(), 0);
}

// An engine that keeps a run open through the cancel: a question it asks after the input ended is answered as
// cancelled (never shown: nobody is there), and when the run's call is still open ten seconds on, the bridge ends
// the engine, which fails the call, and ends all the same.
TEST(AutomationRuns, TheBridgeEndsItsEngineWhenARunOutlivesTheInput) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");
    const json started_step = started_and_left_open("demo-onayli-liste");
    ASSERT_TRUE(
        bridge
            .standin("standin.configure",
                     {{"handlers", {{"automation.run", started_step}, {"automation.cancel", {{"noReply", true}}}}}})
            .ok);
    const pid_t engine = engine_pid(bridge);
    int run = bridge.send("automation_run", run_args);
    auto started = bridge.wait_event("sidecar:automation_lifecycle");
    ASSERT_TRUE(started);
    const std::string run_id = (*started)["runId"];

    const std::size_t mark = bridge.lines().size();
    bridge.close_input();
    // The question must come after the bridge has read the end of its input (its cancel is the sign): one that
    // came before would rightly still be shown.
    json cancels;
    for (const auto limit = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < limit;) {
        cancels = requests_received(bridge, "automation.cancel");
        if (!cancels.empty()) break;
    }
    ASSERT_FALSE(cancels.empty()) << "the end of the input cancels the open run";
    const json asked = {{{"type", "automation.prompt_request"},
                         {"payload", {{"runId", run_id}, {"promptId", "soru-sonra"}, {"question", "Onay?"}}}}};
    ASSERT_TRUE(bridge.standin("standin.emit", {{"events", asked}}).ok);
    json answers;
    for (const auto limit = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < limit;) {
        answers = requests_received(bridge, "automation.promptResponse");
        if (!answers.empty()) break;
    }
    ASSERT_EQ(answers.size(), 1u) << answers;
    EXPECT_EQ(answers[0]["payload"], (json{{"promptId", "soru-sonra"}, {"value", nullptr}}));
    EXPECT_GE(requests_received(bridge, "automation.cancel").size(), 2u) << "at the end, and again before the answer";

    EXPECT_EQ(bridge.finish(), 0);
    auto answer = bridge.answer(run, 0ms);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "Response channel closed");
    const auto lines = bridge.lines();
    for (std::size_t i = mark; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].event(), "sidecar:automation_prompt_request") << lines[i].raw;
    }
    EXPECT_NE(bridge.stderr_text().find(fallback_warning), std::string::npos) << bridge.stderr_text();
    EXPECT_TRUE(comes_to_be_gone(engine));
    EXPECT_FALSE(fs::exists(home.path() / ".config/helvo/logs/.running"));
}

TEST(RunReportQueue, ABrokenFileIsSetAsideAtStartAndAGoodOneIsServed) {
    TempHome broken_home;
    const fs::path queue = broken_home.path() / ".config/helvo/usage-queue.json";
    write_text(queue, R"([{"userId":"kullanici-a","run":{"runId":"x"}}])");
    {
        BridgeSession bridge(broken_home.path());
        ASSERT_TRUE(bridge.wait_engine_ready());
        sign_in(bridge, "kullanici-a");
        EXPECT_EQ(bridge.call("usage_pending", {{"userId", "kullanici-a"}}).value, json::array());
        EXPECT_EQ(bridge.finish(), 0);
    }
    EXPECT_FALSE(fs::exists(queue)) << "nothing saved since, so nothing written in its place";
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(queue.parent_path())) {
        if (e.path().filename().string().rfind("usage-queue.json.bozuk-", 0) == 0) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text(aside[0]), R"([{"userId":"kullanici-a","run":{"runId":"x"}}])");
    const std::string log = read_text(broken_home.path() / ".config/helvo/logs/helvo.log");
    EXPECT_NE(log.find("[usage] kuyruk dosyası bozuk ("), std::string::npos) << log;
    EXPECT_NE(log.find("), kenara alındı, boş başlanıyor"), std::string::npos) << log;

    // A queue written by an earlier run is served to its user.
    TempHome good_home;
    const std::string finished = [] {
        auto now = std::chrono::system_clock::now() - std::chrono::hours(1);
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&t));
        return std::string(text);
    }();
    json report = {{"runId", "0f8c6d2a-1b3e-4c5d-9e6f-7a8b9c0d1e2f"},
                   {"automationId", "yerel"},
                   {"appVersion", "0.8.2"},
                   {"platform", "windows-x86_64"},
                   {"installId", "5b0e6f36-8a8e-4c3a-9b9f-1d2e3f4a5b6c"},
                   {"patientCount", 4},
                   {"durationMs", 1200},
                   {"outcome", "completed"},
                   {"startedAt", finished},
                   {"finishedAt", finished}};
    write_text(good_home.path() / ".config/helvo/usage-queue.json",
               json::array({{{"userId", "kullanici-a"}, {"run", report}}}).dump());
    BridgeSession bridge(good_home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    sign_in(bridge, "kullanici-a");
    auto pending = bridge.call("usage_pending", {{"userId", "kullanici-a"}});
    ASSERT_EQ(pending.value.size(), 1u);
    EXPECT_EQ(pending.value[0], report);
}

}  // namespace
}  // namespace helvo::e2e
