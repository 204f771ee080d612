// Polling and night duty through helvo-bridge and the stand-in engine, with the poller's seconds shortened
// (HELVO_BRIDGE_POLL_SECOND_MS) so that cycles follow each other quickly.

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge_session.h"
#include "stand_in_steps.h"
#include "fake_login1.h"

namespace helvo::e2e {
namespace {

json polled_record(const std::string& id, const std::string& status = "pending") {
    return json{{"id", id},
                {"receivedAt", "2024-05-01T05:30:00Z"},
                {"department", "Kardiyoloji"},
                {"patientRef", "P"},
                {"priority", "normal"},
                {"status", status},
                {"requestingDept", "Acil"},
                {"requestingBranch", "Dahiliye"},
                {"patientAge", 45},
                {"triage", ""},
                {"istemSebebi", ""}};
}

json received_events(BridgeSession& bridge) {
    auto got = bridge.standin("standin.requests", {{"type", "consultation.fetch"}});
    EXPECT_TRUE(got.ok) << got.value;
    return got.value;
}

std::vector<std::string> event_names(BridgeSession& bridge, const std::string& prefix_a, const std::string& prefix_b) {
    std::vector<std::string> out;
    for (const auto& [name, payload] : bridge.events()) {
        if (name.rfind(prefix_a, 0) == 0 || name.rfind(prefix_b, 0) == 0) out.push_back(name);
    }
    return out;
}

std::size_t count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// A poller second of 20 ms: the smallest interval (5 s) waits 100 to 120 ms.
std::map<std::string, std::string> fast_env(std::map<std::string, std::string> env = {}) {
    env["HELVO_BRIDGE_POLL_SECOND_MS"] = "20";
    return env;
}

const json start_args = {{"accountId", "hesap-a"}, {"birimId", 7}, {"intervalSecs", 0}};

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

TEST(ConsultationPolling, StartRequiresAnAddressAndPollsAtOnce) {
    TempHome home;
    BridgeSession bridge(home.path());  // real seconds: only the first cycle runs during this test
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, " \t ");
    EXPECT_EQ(bridge.call("consultation_start_polling", start_args).value, "HBYS URL ayarlanmamış");
    EXPECT_TRUE(received_events(bridge).empty());

    set_hbys_url(bridge, " http://hbys.test ");
    ASSERT_TRUE(bridge.call("consultation_start_polling", {{"accountId", "hesap-a"}, {"birimId", 7}}).ok);
    auto polled = bridge.wait_event("consultation:polled");
    ASSERT_TRUE(polled);
    EXPECT_EQ((*polled)["pendingCount"], 3);
    const std::string at = (*polled)["at"].get<std::string>();
    EXPECT_EQ(at.substr(at.size() - 6), "+00:00") << at;
    auto sent = received_events(bridge);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["payload"], (json{{"accountId", "hesap-a"}, {"baseUrl", " http://hbys.test "}, {"birimId", 7}}));

    // A read mark survives the next poll.
    auto views = bridge.call("consultation_get_all").value;
    const std::string first = views[0]["id"].get<std::string>();
    ASSERT_EQ(bridge.call("consultation_mark_read", {{"id", first}, {"read", true}}).value, true);
    ASSERT_EQ(bridge.call("consultation_fetch_now", {{"accountId", "hesap-a"}, {"birimId", 7}}).value, 3);
    for (const auto& v : bridge.call("consultation_get_all").value) {
        EXPECT_EQ(v["notificationRead"], v["id"] == first);
    }
    EXPECT_TRUE(bridge.call("consultation_stop_polling").ok);
}

TEST(ConsultationPolling, OutageIsAnnouncedOnceAndItsEndAfterTheNextGoodPoll) {
    TempHome home;
    BridgeSession bridge(home.path(), fast_env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");
    const json unreachable = {{"error", {{"code", "HBYS_UNREACHABLE"}, {"message", "HBYS yanıt vermiyor"}}}};
    configure(bridge, {{"handlers",
                        {{"consultation.fetch",
                          json::array({unreachable,
                                       unreachable,
                                       unreachable,
                                       {{"reply", {{"consultations", json::array({polled_record("K1")})}}}}})}}}});
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    ASSERT_TRUE(bridge.wait_event("session:connection_restored"));
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);

    auto names = event_names(bridge, "consultation:", "session:");
    const std::vector<std::string> expected = {
        "session:connection_lost", "consultation:poll_error", "consultation:poll_error",    "consultation:poll_error",
        "consultation:updated",    "consultation:polled",     "session:connection_restored"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
    for (const auto& [name, payload] : bridge.events()) {
        if (name == "session:connection_lost") {
            EXPECT_EQ(payload["accountId"], "hesap-a");
            EXPECT_EQ(payload["reason"], "HBYS yanıt vermiyor");
        }
        if (name == "consultation:poll_error") {
            EXPECT_EQ(payload["message"], "HBYS yanıt vermiyor");
        }
    }
    bridge.finish();
    const std::string log = read_text(bridge.log_file());
    const auto first = log.find("[consultation] HBYS unreachable — ağ bağlantısı koptu");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(first, log.rfind("[consultation] HBYS unreachable"));
}

TEST(ConsultationPolling, LostSessionAndOtherFailuresAreAnnouncedAndPollingGoesOn) {
    TempHome home;
    BridgeSession bridge(home.path(), fast_env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");
    configure(bridge, {{"handlers",
                        {{"consultation.fetch", json::array({{{"reply", {{"items", json::array()}}}},
                                                             {{"error", {{"code", "BOOM"}, {"message", "patladı"}}}},
                                                             nullptr})}}}});
    ASSERT_TRUE(bridge.standin("standin.dropSession", {{"accountId", "hesap-a"}}).ok);
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    auto lost = bridge.wait_event("session:auth_lost");
    ASSERT_TRUE(lost);
    EXPECT_EQ((*lost)["reason"], "HBYS oturumu düştü (CORE-00012)");
    ASSERT_TRUE(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).ok);
    ASSERT_TRUE(bridge.wait_event("consultation:polled"));
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);

    std::vector<std::string> messages;
    for (const auto& [name, payload] : bridge.events()) {
        if (name == "consultation:poll_error") messages.push_back(payload["message"].get<std::string>());
    }
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "invalid type: map, expected a sequence");
    EXPECT_EQ(messages[1], "Sidecar returned error: [BOOM] patladı");
    bridge.finish();
    const std::string log = read_text(bridge.log_file());
    EXPECT_NE(log.find("[consultation] parse error: invalid type: map, expected a sequence — payload şekli: {items}"),
              std::string::npos);
    EXPECT_NE(log.find("[consultation] fetch error: Sidecar returned error: [BOOM] patladı"), std::string::npos);
    // The log's scrubber masks runs of digits, so the code is left out of the search.
    EXPECT_NE(log.find("[consultation] HBYS session lost (CORE-"), std::string::npos);
    EXPECT_NE(log.find(") — silent re-auth tetikleniyor"), std::string::npos);
}

TEST(ConsultationPolling, DefersWhileARunIsUnderWay) {
    TempHome home;
    BridgeSession bridge(home.path(), fast_env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");
    // The run's request is answered after 1.5 s; until then the run counts as under way.
    configure(bridge, {{"handlers", {{"automation.run", {{"delayMs", 1500}, {"reply", {{"ok", true}}}}}}}});
    const int run = bridge.send("automation_run", {{"automationId", "demo"}, {"accountId", "hesap-a"}});
    ASSERT_TRUE(wait_for([&] {
        auto got = bridge.standin("standin.requests", {{"type", "automation.run"}});
        return got.ok && !got.value.empty();
    }));
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    auto deferred = bridge.wait_event("consultation:poll_deferred");
    ASSERT_TRUE(deferred);
    EXPECT_EQ((*deferred)["reason"], "automation_running");
    EXPECT_TRUE(received_events(bridge).empty());
    // Once the run's request has returned, the next cycle fetches.
    ASSERT_TRUE(bridge.answer(run));
    ASSERT_TRUE(bridge.wait_event("consultation:polled"));
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);
}

TEST(ConsultationPolling, StopAndRestartLeaveOneTaskFetching) {
    TempHome home;
    BridgeSession bridge(home.path(), fast_env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");

    // A reply that arrives after the stop is merged once; then nothing more is sent.
    configure(bridge, {{"handlers",
                        {{"consultation.fetch",
                          {{"delayMs", 300}, {"reply", {{"consultations", json::array({polled_record("K1")})}}}}}}}});
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    ASSERT_TRUE(wait_for([&] { return !received_events(bridge).empty(); }));
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);
    ASSERT_TRUE(bridge.wait_event("consultation:polled"));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(received_events(bridge).size(), 1u);
    EXPECT_EQ(count(event_names(bridge, "consultation:polled", "consultation:updated"), "consultation:updated"), 1u);

    // A restart with another account: only the new account keeps fetching.
    configure(bridge, {{"handlers", {{"consultation.fetch", nullptr}}}});
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    ASSERT_TRUE(
        bridge.call("consultation_start_polling", {{"accountId", "hesap-b"}, {"birimId", 7}, {"intervalSecs", 5}}).ok);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);
    std::this_thread::sleep_for(300ms);
    auto sent = received_events(bridge);
    std::size_t a = 0, b = 0;
    for (const auto& r : sent) (r["payload"]["accountId"] == "hesap-a" ? a : b)++;
    EXPECT_LE(a, 3u);  // the first request, the one before the stop, at most one the old task had in flight
    EXPECT_GE(b, 5u);  // 1.5 s of 100-120 ms waits
    EXPECT_LE(b, 16u);
}

// What the page was told of keeping the computer awake, in order.
std::vector<json> keep_awake_reports(BridgeSession& bridge) {
    std::vector<json> out;
    for (const auto& [name, payload] : bridge.events()) {
        if (name == "consultation:keep_awake") out.push_back(payload);
    }
    return out;
}

// Ayşe's poll is waiting for the hospital system when Mehmet is served (her polling stops with her). What it brings
// back afterwards is nobody's: it is dropped with a line in the log, and nothing of it reaches his list, his count,
// his page or his alarms.
TEST(ConsultationPolling, AReplyThatComesBackAfterItsClinicianLeftReachesNobody) {
    TempHome home;
    BridgeSession bridge(home.path(), fast_env());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test");
    serve_clinician(bridge, "ayse");
    hold_replies(bridge, "consultation.fetch");
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    const std::string asked = held_request(bridge, "consultation.fetch");
    ASSERT_FALSE(asked.empty());

    serve_clinician(bridge, "mehmet");
    ring_for_any_wait(bridge);
    const std::size_t seen = bridge.lines().size();
    answer_held(bridge, asked, {{"consultations", json::array({polled_record("K-AYSE")})}});
    EXPECT_TRUE(log_comes_to_hold(bridge, "takibin kullanıcısı ayrıldıktan sonra gelen yanıt bırakıldı"));

    expect_reached_nobody(bridge, seen, "K-AYSE");
    const auto lines = bridge.lines();
    for (std::size_t i = seen; i < lines.size(); ++i)
        EXPECT_NE(lines[i].event(), "consultation:polled") << lines[i].raw;
    EXPECT_EQ(received_events(bridge).size(), 1u) << "her stopped poll asked nothing more";
}

TEST(NightDuty, KeepAwakeIsHeldExactlyWhileNightDutyAndPollingAreOn) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    test::FakeLogin1 login1(bus.address());
    TempHome home;
    BridgeSession bridge(home.path(), fast_env({{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}));
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");
    auto night = [&](bool on) { ASSERT_TRUE(bridge.call("consultation_set_night_duty", {{"enabled", on}}).ok); };
    auto start = [&](const char* account) {
        ASSERT_TRUE(bridge.call("consultation_start_polling", {{"accountId", account}, {"birimId", 1}}).ok);
    };
    auto stop = [&] { ASSERT_TRUE(bridge.call("consultation_stop_polling").ok); };

    struct Step {
        const char* what;
        std::function<void()> act;
        std::size_t requests;  // made so far
        int held;
    };
    const Step steps[] = {
        {"night duty without polling", [&] { night(true); }, 0, 0},
        {"polling starts", [&] { start("hesap-a"); }, 1, 1},
        {"night duty on again", [&] { night(true); }, 1, 1},
        {"restart with another account", [&] { start("hesap-b"); }, 1, 1},
        {"polling stops", [&] { stop(); }, 1, 0},
        {"polling starts again", [&] { start("hesap-a"); }, 2, 1},
        {"night duty off", [&] { night(false); }, 2, 0},
        {"night duty off again", [&] { night(false); }, 2, 0},
        {"polling without night duty", [&] { start("hesap-a"); }, 2, 0},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_TRUE(wait_for([&] { return login1.held() == s.held; }, 3s)) << s.what;
        EXPECT_EQ(login1.calls().size(), s.requests) << s.what;
    }
    stop();
    const json held = {{"active", true}, {"error", nullptr}};
    const json given_back = {{"active", false}, {"error", nullptr}};
    EXPECT_EQ(keep_awake_reports(bridge), (std::vector<json>{held, given_back, held, given_back}));
    auto calls = login1.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].what, "sleep");
    EXPECT_EQ(calls[0].who, "Helvo");
    EXPECT_EQ(calls[0].why, "Helvo nöbet modu — konsültasyon polling aktif");
    EXPECT_EQ(calls[0].mode, "block");

    bridge.finish();
    const std::string log = read_text(bridge.log_file());
    auto occurrences = [&](const std::string& text) {
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(occurrences("[consultation] sistem uyku engelleme aktif (nöbet modu)"), 2u);
    EXPECT_EQ(occurrences("[consultation] sistem uyku engelleme bırakıldı"), 2u);
}

TEST(NightDuty, WithoutTheLoginManagerPollingGoesOn) {
    test::PrivateBus bus;  // a bus on which nobody owns the login manager's name
    ASSERT_FALSE(bus.address().empty());
    TempHome home;
    BridgeSession bridge(home.path(), fast_env({{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}));
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");
    ASSERT_TRUE(bridge.call("consultation_set_night_duty", {{"enabled", true}}).ok);
    ASSERT_TRUE(bridge.call("consultation_start_polling", start_args).ok);
    ASSERT_TRUE(bridge.wait_event("consultation:polled"));
    // The page is told of the refusal (it warns while night duty shows as on), and told again when it is over.
    auto refused = keep_awake_reports(bridge);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["active"], false);
    EXPECT_NE(refused[0]["error"].get<std::string>().find("org.freedesktop.login1"), std::string::npos);
    ASSERT_TRUE(bridge.call("consultation_stop_polling").ok);
    EXPECT_EQ(keep_awake_reports(bridge).back(), (json{{"active", false}, {"error", nullptr}}));
    bridge.finish();
    const std::string log = read_text(bridge.log_file());
    const auto at = log.find("[consultation] keepawake init başarısız (polling devam): ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("org.freedesktop.login1", at), std::string::npos);  // the bus's own text
    EXPECT_EQ(log.find("sistem uyku engelleme bırakıldı"), std::string::npos);
}

}  // namespace
}  // namespace helvo::e2e
