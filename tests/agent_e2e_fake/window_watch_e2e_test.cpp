// watchWindows on the built agent over scripted fake desktops: which windows a watch lists and with what, the
// cut at 500 windows, and the target ending in the middle of a watch. The times in a reply depend on the machine;
// a scripted window is never seen before its script time, so those are checked as lower bounds.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_agent.h"

namespace {

using namespace fake_agent_test;

const json target_gone = error_payload("TARGET_GONE", "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.");

// The windows of a watch reply without their times, and the times apart.
struct Listed {
    json windows = json::array();
    std::vector<std::uint64_t> times;
};

Listed listed(const json& payload) {
    Listed out;
    for (json window : payload.at("windows")) {
        out.times.push_back(window.at("t").get<std::uint64_t>());
        window.erase("t");
        out.windows.push_back(std::move(window));
    }
    return out;
}

json window(const std::string& class_name, const std::string& hwnd, const std::string& kind) {
    return {{"className", class_name}, {"hwnd", hwnd}, {"kind", kind}};
}

TEST(WindowWatchE2E, ListsTheTargetsOpenedWindowsLeavingOutTheRest) {
    FakeAgent agent(fixture("window_watch.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("1", "target.attach",
                            {{"pid", 6100}, {"appProfile", {{"ignoredClasses", {"HbysTooltip"}}}}})["type"],
              "result");

    // Each watch replays the script from its own start, so a second watch sees the same windows.
    for (const std::string id : {"2", "3"}) {
        const json reply = agent.request(id, "watchWindows", {{"ms", 400}});
        ASSERT_EQ(reply["type"], "result") << reply;
        EXPECT_EQ(reply["payload"]["ms"], 400);
        EXPECT_EQ(reply["payload"]["truncated"], false);
        // Not listed: the other process's window, the ignored tooltip, the closing, the foreground change.
        const Listed seen = listed(reply["payload"]);
        EXPECT_EQ(seen.windows, (json{window("#32770", "0x1A2B", "dialog"), window("HbysReport", "0xFF", "owned")}));
        ASSERT_EQ(seen.times.size(), 2u);
        EXPECT_GE(seen.times[0], 30u);
        EXPECT_GE(seen.times[1], 80u);
        EXPECT_LE(seen.times[0], seen.times[1]);
    }

    // The ignored classes are those of the profile attached with; without one the tooltip is listed too.
    ASSERT_EQ(agent.request("4", "target.attach", {{"pid", 6100}})["type"], "result");
    const json reply = agent.request("5", "watchWindows", {{"ms", 300}});
    EXPECT_EQ(listed(reply["payload"]).windows,
              (json{window("#32770", "0x1A2B", "dialog"), window("HbysTooltip", "0x12C", "tool"),
                    window("HbysReport", "0xFF", "owned")}));
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

TEST(WindowWatchE2E, FiveHundredWindowsAreListedAndTheRestOnlyCounted) {
    FakeAgent agent(fixture("window_watch_many.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("1", "target.attach", {{"pid", 6200}})["type"], "result");
    const json reply = agent.request("2", "watchWindows", {{"ms", 1000}});
    ASSERT_EQ(reply["type"], "result") << reply;
    EXPECT_EQ(reply["payload"]["truncated"], true);
    const json& windows = reply["payload"]["windows"];
    ASSERT_EQ(windows.size(), 500u);
    EXPECT_EQ(windows.front()["hwnd"], "0x1");
    EXPECT_EQ(windows.back()["hwnd"], "0x1F4");
    EXPECT_EQ(windows.back()["kind"], "owned");
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

TEST(WindowWatchE2E, TheTargetEndingMidWatchAnswersAtOnceAndForLaterRequests) {
    // The script opens a dialog at 50 ms and ends the target at 120 ms.
    FakeAgent agent(fixture("scripted_events.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("1", "target.attach", {{"pid", 4900}})["type"], "result");
    const auto before = std::chrono::steady_clock::now();
    const json reply = agent.request("2", "watchWindows", {{"ms", 60000}});
    EXPECT_EQ(reply["type"], "error");
    EXPECT_EQ(reply["payload"], target_gone);
    // Well before the minute the watch was asked for.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);

    EXPECT_EQ(agent.request("3", "watchWindows", {{"ms", 100}})["payload"], target_gone);
    EXPECT_EQ(agent.request("4", "integrityLevel")["payload"], target_gone);
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

}  // namespace
