// The built agent on the fake desktop, end to end: start-up, the first desktop requests, and how it survives
// targets that hang or make the backend panic. Each test starts the agent with --fake and a fixture from
// tests/fixtures/fake and speaks the line protocol with it. Hangs are long (a minute) and request time-outs short,
// so an agent that waited for a hung thread would show up as a missing exit, never as a slow test.

#include <gtest/gtest.h>

#include <string>

#include "core/records.h"
#include "fake_agent.h"

namespace {

using namespace fake_agent_test;

json timeout_error(int ms) {
    return error_payload("TIMEOUT", "Hedef uygulama " + std::to_string(ms) +
                                        " ms içinde yanıt vermedi. Uygulama meşgul ya da donmuş olabilir.");
}

TEST(FakeAgentE2E, AnnouncesAndGreetsAsTheFakePlatform) {
    FakeAgent agent(fixture("main_window.json"), {"--allow-clipboard"});
    EXPECT_EQ(agent.next(), (json{{"id", nullptr},
                                  {"type", "agent.ready"},
                                  {"payload", {{"platform", "fake"}, {"protocol", 1}, {"version", "0.1.0"}}}}));
    const json hello = agent.request("h", "hello");
    EXPECT_EQ(hello["id"], "h");
    EXPECT_EQ(hello["type"], "result");
    EXPECT_EQ(hello["payload"]["platform"], "fake");
    EXPECT_EQ(hello["payload"]["clipboardAllowed"], true);
    EXPECT_EQ(hello["payload"]["capabilities"], json(helvo::agent::capability_list()));
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
    EXPECT_NE(agent.stderr_text().find("başladı, platform fake, pano true, gerçek girdi false"), std::string::npos);
}

TEST(FakeAgentE2E, TargetsListShowsTheFixtureProcessesAndHonoursThePattern) {
    FakeAgent agent(fixture("clipboard_other_owner.json"));
    (void)agent.next();  // agent.ready
    struct Case {
        json payload;
        json targets;
    };
    const json hbys = {{"name", "hbys.exe"}, {"pid", 4800}, {"windowClasses", {"HbysMainFrame"}}};
    const json notepad = {{"name", "notepad.exe"}, {"pid", 4801}, {"windowClasses", {"Notepad"}}};
    const std::vector<Case> cases = {
        {json::object(), {hbys, notepad}},
        // The pattern must match the whole name, in any case.
        {{{"processPattern", "hbys"}}, json::array()},
        {{{"processPattern", "HBYS\\.EXE"}}, {hbys}},
        {{{"processPattern", "(notepad|wordpad)\\.exe"}, {"timeoutMs", 1000}}, {notepad}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "t" + std::to_string(++n);
        EXPECT_EQ(agent.request(id, "targets.list", c.payload),
                  (json{{"id", id}, {"type", "result"}, {"payload", {{"targets", c.targets}}}}))
            << c.payload;
    }
}

TEST(FakeAgentE2E, AHungTargetIsAbandonedAndTheNextRequestGetsAFreshWorker) {
    FakeAgent agent(fixture("hang_once_targets_list.json"));
    (void)agent.next();
    EXPECT_EQ(agent.request("slow", "targets.list", {{"timeoutMs", 200}}),
              (json{{"id", "slow"}, {"type", "error"}, {"payload", timeout_error(200)}}));
    // The hung thread still sleeps; a new worker answers meanwhile.
    const json again = agent.request("again", "targets.list");
    EXPECT_EQ(again["type"], "result");
    EXPECT_EQ(again["payload"]["targets"].size(), 1u);
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
    EXPECT_NE(agent.stderr_text().find("arka uç 200 ms içinde yanıt vermedi, iş parçacığı bırakıldı"),
              std::string::npos);
}

TEST(FakeAgentE2E, APanicAnswersInternalAndTheNextJobRunsOnANewWorker) {
    FakeAgent agent(fixture("panic_targets_list.json"));
    (void)agent.next();
    const json internal =
        error_payload("INTERNAL", "Gözlem sırasında beklenmeyen bir hata oldu. İşlem tekrar denenebilir.");
    EXPECT_EQ(agent.request("p1", "targets.list"), (json{{"id", "p1"}, {"type", "error"}, {"payload", internal}}));
    EXPECT_EQ(agent.request("p2", "targets.list"), (json{{"id", "p2"}, {"type", "error"}, {"payload", internal}}));
    EXPECT_EQ(agent.request("h", "hello")["type"], "result");
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
    const std::string err = agent.stderr_text();
    const auto first = err.find("[desktop-agent ERROR] panik: iş parçacığı uia-1 konum ");
    const auto second = err.find("[desktop-agent ERROR] panik: iş parçacığı uia-2 konum ");
    ASSERT_NE(first, std::string::npos) << err;
    ASSERT_NE(second, std::string::npos) << err;
    EXPECT_LT(first, second);
    // The panic's own message stays out of the log.
    EXPECT_EQ(err.find("panik istendi"), std::string::npos) << err;
}

TEST(FakeAgentE2E, FourHungWorkersRecycleTheAgentWithoutWaitingForThem) {
    FakeAgent agent(fixture("hang_targets_list.json"));
    (void)agent.next();
    for (int i = 1; i <= 4; ++i) {
        const std::string id = "h" + std::to_string(i);
        EXPECT_EQ(agent.request(id, "targets.list", {{"timeoutMs", 100}}),
                  (json{{"id", id}, {"type", "error"}, {"payload", timeout_error(100)}}));
    }
    EXPECT_EQ(
        agent.next(),
        (json{{"id", nullptr}, {"type", "agent.recycle"}, {"payload", {{"abandoned", 4}, {"code", "INTERNAL"}}}}));
    // Its input is still open and four threads sleep for a minute: the agent ends by itself, long before them.
    EXPECT_EQ(agent.exit_code(30s), 75);
    EXPECT_NE(
        agent.stderr_text().find("çok sayıda asılı iş parçacığı bırakıldı, ajan yeniden başlatılmak üzere çıkıyor"),
        std::string::npos);
}

}  // namespace
