// The engine restart after a package change, against the stand-in engine with scripted replies and shortened
// waits: what the engine's answer and the consultation monitor decide, one restart for two asked at once, the
// deferred task, an old engine that ignores its closed input and a new one that never announces itself.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <set>
#include <thread>

#include "../engine_bridge/engine_test_support.h"
#include "services/consultation/consultation.h"
#include "services/engine/restart.h"

namespace helvo::test {
namespace {

using Json = nlohmann::json;
namespace engine = services::engine;

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class RestartTest : public EngineTest {
protected:
    RestartTest() {
        manager = engine::SidecarManager::create(engine::SidecarOptions{.slow_request_threshold = 150ms,
                                                                        .restart = {.request_timeout = 2s,
                                                                                    .deferred_interval = 50ms,
                                                                                    .exit_wait = 500ms,
                                                                                    .ready_wait = 400ms,
                                                                                    .poll = 10ms}});
    }

    // The stand-in's next answers to one request type.
    void script(const std::string& type, const Json& steps) {
        auto done = standin("standin.configure", Json{{"handlers", {{type, steps}}}});
        ASSERT_TRUE(done.ok) << done.value;
    }

    long engine_pid() {
        auto info = standin("standin.info");
        return info.ok ? info.value["pid"].get<long>() : -1;
    }

    int count_event(const std::string& name) {
        int n = 0;
        for (const auto& e : recorder->events()) n += e.name == name;
        return n;
    }

    void set_polling(bool on) {
        auto poll = consultation->lock_active_poll();
        if (on)
            *poll = services::consultation::PollConfig{"hesap", "http://hbys.test/", 60, 7};
        else
            poll->reset();
    }

    const Json restartable = {{"restartNeeded", true}, {"sessionKind", "desktop-app"}, {"hbysSessionOpen", false}};
    std::shared_ptr<services::consultation::ConsultationService> consultation =
        std::make_shared<services::consultation::ConsultationService>();
};

TEST_F(RestartTest, EngineNotReadyIsNotAsked) {
    start(R"({"ready":false})", false);
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "p"), "none");
    auto asked = standin("standin.requests", Json{{"type", "automation.packageChanged"}});
    ASSERT_TRUE(asked.ok);
    EXPECT_EQ(asked.value, Json::array());
}

TEST_F(RestartTest, DecisionFollowsTheReplyAndTheConsultationMonitor) {
    start();
    struct Case {
        Json reply;
        bool polling;
        bool night_duty;
        engine::RestartDecision decision;
        const char* what;
    };
    Json with_running_true = restartable, with_running_text = restartable, with_running_false = restartable;
    with_running_true["running"] = true;
    with_running_text["running"] = "true";
    with_running_false["running"] = false;
    Json capital = restartable, no_session_flag = restartable, session_open = restartable, text_needed = restartable;
    capital["sessionKind"] = "DESKTOP-APP";
    no_session_flag.erase("hbysSessionOpen");
    session_open["hbysSessionOpen"] = true;
    text_needed["restartNeeded"] = "true";
    const std::vector<Case> cases = {
        {restartable, false, false, engine::RestartDecision::restart_now, "idle"},
        {restartable, true, false, engine::RestartDecision::nothing, "polling"},
        {restartable, false, true, engine::RestartDecision::nothing, "night duty"},
        {no_session_flag, false, false, engine::RestartDecision::nothing, "no hbysSessionOpen"},
        {session_open, false, false, engine::RestartDecision::nothing, "session open"},
        {capital, false, false, engine::RestartDecision::nothing, "DESKTOP-APP"},
        {text_needed, false, false, engine::RestartDecision::nothing, "restartNeeded as text"},
        {with_running_true, false, false, engine::RestartDecision::restart_after_run, "running"},
        {with_running_text, false, false, engine::RestartDecision::restart_now, "running as text"},
        {with_running_false, false, false, engine::RestartDecision::restart_now, "not running"},
        {Json("evet"), false, false, engine::RestartDecision::nothing, "not an object"},
    };
    for (const auto& c : cases) {
        script("automation.packageChanged", {{"reply", c.reply}});
        set_polling(c.polling);
        consultation->night_duty.store(c.night_duty);
        EXPECT_EQ(engine::check_package_change(*manager, consultation.get(), "p"), c.decision) << c.what;
    }
    script("automation.packageChanged", {{"error", {{"code", "X"}, {"message", "olmadı"}}}});
    set_polling(false);
    consultation->night_duty.store(false);
    EXPECT_EQ(engine::check_package_change(*manager, consultation.get(), "p"), engine::RestartDecision::nothing);
    EXPECT_TRUE(log_contains("paket değişimi sorulamadı: Sidecar returned error: [X] olmadı"));

    auto asked = standin("standin.requests", Json{{"type", "automation.packageChanged"}});
    ASSERT_TRUE(asked.ok);
    EXPECT_EQ(asked.value[0]["payload"], (Json{{"automationId", "p"}}));
}

TEST_F(RestartTest, TheStandInAnswersFromThePackageFolders) {
    const auto store = private_home() / ".config/helvo/automations";
    std::filesystem::create_directories(store / "masaustu");
    std::ofstream(store / "masaustu" / "manifest.json") << R"({"id":"masaustu"})";
    std::filesystem::create_directories(store / "tarayici");
    std::ofstream(store / "tarayici" / "manifest.json") << R"({"id":"tarayici","sessionKind":"browser"})";
    start();
    struct Case {
        const char* id;
        engine::RestartDecision decision;
    };
    for (const Case& c :
         {Case{"masaustu", engine::RestartDecision::restart_now}, Case{"tarayici", engine::RestartDecision::nothing},
          Case{"hic-kurulmamis", engine::RestartDecision::nothing},
          Case{"../masaustu", engine::RestartDecision::nothing}}) {
        EXPECT_EQ(engine::check_package_change(*manager, consultation.get(), c.id), c.decision) << c.id;
    }
    ASSERT_TRUE(request("session.attach", Json{{"accountId", "hesap"}, {"url", "http://hbys/"}}).has_value());
    EXPECT_EQ(engine::check_package_change(*manager, consultation.get(), "masaustu"), engine::RestartDecision::nothing);
    std::filesystem::remove_all(store);
}

TEST_F(RestartTest, ARestartReplacesTheEngineAndTellsThePageFirst) {
    start();
    const long old_pid = engine_pid();
    script("automation.packageChanged", {{"reply", restartable}});
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "yeni-paket"), "restarted");
    EXPECT_EQ(manager->restart_epoch.load(), 1u);
    ASSERT_TRUE(control.wait_connected(2)) << "the new engine connects to the test too";
    const long new_pid = engine_pid();
    EXPECT_NE(new_pid, old_pid);
    EXPECT_GT(new_pid, 0);
    EXPECT_NE(::kill(static_cast<pid_t>(old_pid), 0), 0) << "the old engine is still there";
    // (the new engine may connect to the test before the program has heard it is ready)
    ASSERT_TRUE(eventually([&] { return count_event("sidecar:engine_ready") == 2; }));

    std::vector<std::string> order;
    for (const auto& e : recorder->events()) {
        if (e.name == "sidecar:restarting" || e.name == "sidecar:engine_ready") order.push_back(e.name + e.payload);
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], "sidecar:restartingnull");
    EXPECT_TRUE(order[2].starts_with("sidecar:engine_ready"));
    EXPECT_TRUE(log_contains("paket değişti: yeni-paket → RestartNow"));
    EXPECT_TRUE(log_contains("engine yeniden başlatıldı"));
}

TEST_F(RestartTest, TwoRestartsAtOnceReplaceTheEngineOnce) {
    start();
    manager->restart_lock.acquire();  // both callers read the epoch, then wait for the lock
    std::expected<engine::RestartOutcome, engine::SidecarError> first, second;
    std::thread a([&] { first = engine::restart_engine(*manager); });
    std::thread b([&] { second = engine::restart_engine(*manager); });
    std::this_thread::sleep_for(200ms);
    manager->restart_lock.release();
    a.join();
    b.join();
    ASSERT_TRUE(first.has_value() && second.has_value());
    std::multiset<engine::RestartOutcome> outcomes{*first, *second};
    EXPECT_EQ(outcomes, (std::multiset<engine::RestartOutcome>{engine::RestartOutcome::restarted,
                                                               engine::RestartOutcome::already_restarted}));
    EXPECT_EQ(manager->restart_epoch.load(), 1u);
    EXPECT_EQ(count_event("sidecar:restarting"), 1);
}

TEST_F(RestartTest, ARunInFlightDefersTheRestartToOneTask) {
    start();
    script("automation.packageChanged", {{"reply", restartable}});
    script("automation.status", {{"reply", {{"inFlight", true}}}});
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "p"), "deferred");
    EXPECT_TRUE(manager->restart_pending.load());
    Json running = restartable;
    running["running"] = true;
    script("automation.packageChanged", {{"reply", running}});
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "ikinci"), "deferred");
    std::this_thread::sleep_for(200ms);  // a few rounds of the one task

    // The engine stops needing it: the task ends with its record, once.
    script("automation.packageChanged", {{"reply", {{"restartNeeded", false}}}});
    ASSERT_TRUE(eventually([&] { return !manager->restart_pending.load(); }));
    EXPECT_EQ(occurrences(log_text(), "ertelenmiş yeniden başlatma bırakıldı: koşullar artık tutmuyor"), 1u);
    EXPECT_EQ(manager->restart_epoch.load(), 0u);
    // The second change was asked about once, by its own call; the one task kept asking about the first.
    auto asked = standin("standin.requests", Json{{"type", "automation.packageChanged"}});
    int second_asked = 0;
    for (const auto& r : asked.value) second_asked += r["payload"]["automationId"] == "ikinci";
    EXPECT_EQ(second_asked, 1);
    EXPECT_GT(asked.value.size(), 3u);
}

TEST_F(RestartTest, TheDeferredTaskRestartsOnceTheRunIsOver) {
    start();
    Json running = restartable;
    running["running"] = true;
    script("automation.packageChanged",
           Json::array({{{"reply", running}}, {{"reply", running}}, {{"reply", restartable}}}));
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "p"), "deferred");
    ASSERT_TRUE(eventually([&] { return manager->restart_epoch.load() == 1 && !manager->restart_pending.load(); }));
    EXPECT_EQ(count_event("sidecar:restarting"), 1);
}

TEST_F(RestartTest, AnEngineIgnoringItsClosedInputIsKilled) {
    start(R"({"ignoreStdinClose":true})");
    const long old_pid = engine_pid();
    auto outcome = engine::restart_engine(*manager);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, engine::RestartOutcome::restarted);
    EXPECT_NE(::kill(static_cast<pid_t>(old_pid), 0), 0);
    EXPECT_EQ(occurrences(log_text(), "eski engine kapanmadı, sonlandırılıyor"), 1u);
}

TEST_F(RestartTest, AnEngineNeverReadyStillCountsAsRestarted) {
    start(R"({"ready":false})", false);
    auto outcome = engine::restart_engine(*manager);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, engine::RestartOutcome::restarted);
    const std::string log = log_text();
    const auto warned = log.rfind("yeni engine 400ms içinde hazır olmadı");
    ASSERT_NE(warned, std::string::npos);
    EXPECT_NE(log.find("engine yeniden başlatıldı", warned), std::string::npos);
}

TEST_F(RestartTest, FailuresToStartTheNewEngine) {
    EXPECT_EQ(engine::restart_engine(*manager).error(), engine::SidecarError::not_running());
    start();
    script("automation.packageChanged", {{"reply", restartable}});
    {
        std::lock_guard lock(manager->spawn_spec_mutex);
        manager->spawn_spec->program = "/yok/node";
    }
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "p"), "failed");
    EXPECT_TRUE(log_contains("yeniden başlatma başarısız: "));
    EXPECT_FALSE(engine::sidecar_status(*manager).get<bool>());
    EXPECT_EQ(engine::apply_package_change(manager, consultation, "p"), "none");
}

}  // namespace
}  // namespace helvo::test
