// The consultation commands through helvo-bridge and the stand-in engine: what the fetch sends and answers, how
// the list, read marks and counts follow, and what the HBYS probe says of loopback servers.

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge_session.h"
#include "stand_in_steps.h"
#include "loopback_server.h"

namespace helvo::e2e {
namespace {

json record(const std::string& id, const std::string& status = "pending") {
    return json{{"id", id},
                {"receivedAt", "2024-05-01T08:30:00+03:00"},
                {"department", "Kardiyoloji"},
                {"patientRef", "P-" + id},
                {"priority", "normal"},
                {"status", status},
                {"requestingDept", "Acil"},
                {"requestingBranch", "Dahiliye"},
                {"patientAge", 45},
                {"triage", "Yeşil"},
                {"istemSebebi", "Çarpıntı"}};
}

void script(BridgeSession& bridge, const std::string& type, const json& step) {
    configure(bridge, {{"handlers", {{type, step}}}});
}

json received(BridgeSession& bridge, const std::string& type) {
    auto got = bridge.standin("standin.requests", {{"type", type}});
    EXPECT_TRUE(got.ok) << got.value;
    return got.value;
}

std::vector<std::string> ids_of(const json& views) {
    std::vector<std::string> ids;
    for (const auto& v : views) ids.push_back(v["id"].get<std::string>());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::size_t count_events(BridgeSession& bridge, const std::string& name) {
    auto events = bridge.events();
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == name; }));
}

const json fetch_args = {{"accountId", "hesap-a"}, {"birimId", 12}};

TEST(ConsultationFetch, AnswersThePendingCountOfTheFetchedListAndAnnouncesTheStore) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "  http://hbys.test/  ");

    // An older pending record in the store does not count towards the answer.
    configure(bridge, {{"consultations", json::array({record("OLD", "accepted")})}});
    ASSERT_EQ(bridge.call("consultation_fetch_now", fetch_args).value, 0);

    configure(bridge, {{"consultations", json::array({record("K1"), record("K2"), record("K3", "accepted")})}});
    auto got = bridge.call("consultation_fetch_now", fetch_args);
    ASSERT_TRUE(got.ok) << got.value;
    EXPECT_EQ(got.value, 2);
    auto updated = bridge.wait_event("consultation:updated", [](const json& p) { return p.size() == 4; });
    ASSERT_TRUE(updated);
    EXPECT_EQ(ids_of(*updated), (std::vector<std::string>{"K1", "K2", "K3", "OLD"}));
    EXPECT_EQ((*updated)[0].size(), 14u);

    // The address travels untrimmed, the members in order.
    auto sent = received(bridge, "consultation.fetch");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()["payload"],
              (json{{"accountId", "hesap-a"}, {"baseUrl", "  http://hbys.test/  "}, {"birimId", 12}}));
    EXPECT_EQ(sent.back()["keys"], (json{"accountId", "baseUrl", "birimId"}));

    // Read marks survive the next fetch; the bare list form is read like the object form.
    EXPECT_EQ(bridge.call("consultation_mark_read", {{"id", "K1"}, {"read", true}}).value, true);
    EXPECT_EQ(bridge.call("consultation_mark_read", {{"id", "nope"}, {"read", true}}).value, false);
    script(bridge, "consultation.fetch", {{"reply", json::array({record("K1"), record("K4")})}});
    EXPECT_EQ(bridge.call("consultation_fetch_now", fetch_args).value, 2);
    auto all = bridge.call("consultation_get_all");
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(ids_of(all.value), (std::vector<std::string>{"K1", "K3", "K4", "OLD"}));
    for (const auto& v : all.value) EXPECT_EQ(v["notificationRead"], v["id"] == "K1") << v["id"];
    EXPECT_EQ(bridge.call("consultation_pending_count").value, 2);

    EXPECT_TRUE(bridge.call("consultation_clear").ok);
    EXPECT_EQ(bridge.call("consultation_pending_count").value, 0);
    EXPECT_EQ(bridge.call("consultation_get_all").value, json::array());
}

TEST(ConsultationFetch, ErrorsLeaveTheStoreAlone) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);

    for (const char* blank : {"", "   ", "\xE2\x80\x83\t"}) {  // an em space is white space too
        set_hbys_url(bridge, blank);
        EXPECT_EQ(bridge.call("consultation_fetch_now", fetch_args).value, "HBYS URL ayarlanmamış") << blank;
        EXPECT_EQ(bridge.call("hbys_check_reachable").value, "HBYS URL ayarlanmamış") << blank;
    }
    EXPECT_TRUE(received(bridge, "consultation.fetch").empty());

    set_hbys_url(bridge, "http://hbys.test/");
    configure(bridge, {{"consultations", json::array({record("K1")})}});
    ASSERT_EQ(bridge.call("consultation_fetch_now", fetch_args).value, 1);
    const std::size_t updates = count_events(bridge, "consultation:updated");

    struct Case {
        const char* what;
        json step;
        std::string error;
    };
    const Case cases[] = {
        {"object without the list",
         {{"reply", {{"items", json::array()}}}},
         "parse error: invalid type: map, expected a sequence (payload şekli: {items})"},
        {"null payload",
         {{"reply", nullptr}},
         "parse error: invalid type: null, expected a sequence (payload şekli: <null>)"},
        {"one bad element among good ones",
         {{"reply", {{"consultations", json::array({record("K2"), json{{"id", "K3"}}})}}}},
         "parse error: missing field `receivedAt` (payload şekli: {consultations})"},
        {"lost session is only reported",
         {{"error", {{"code", "AUTH_SESSION_LOST"}, {"message", "HBYS oturumu düştü (CORE-00012)"}}}},
         "Sidecar returned error: [AUTH_SESSION_LOST] HBYS oturumu düştü (CORE-00012)"},
    };
    for (const auto& c : cases) {
        script(bridge, "consultation.fetch", c.step);
        auto got = bridge.call("consultation_fetch_now", fetch_args);
        EXPECT_FALSE(got.ok) << c.what;
        EXPECT_EQ(got.value, c.error) << c.what;
    }
    EXPECT_EQ(ids_of(bridge.call("consultation_get_all").value), std::vector<std::string>{"K1"});
    EXPECT_EQ(count_events(bridge, "consultation:updated"), updates);
    EXPECT_EQ(count_events(bridge, "session:auth_lost"), 0u);
}

// Ayşe asks for her unit's requests and hands the workstation to Mehmet before the hospital system answers. Her
// list is nobody's once she has left: her call is told so without a word of it, and nothing of it reaches his list,
// his count, his page or his alarms, nor hers when she comes back.
TEST(ConsultationFetch, AListThatComesBackAfterItsClinicianLeftReachesNobody) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    serve_clinician(bridge, "ayse");
    hold_replies(bridge, "consultation.fetch");
    const int hers = bridge.send("consultation_fetch_now", fetch_args);
    const std::string asked = held_request(bridge, "consultation.fetch");
    ASSERT_FALSE(asked.empty());

    serve_clinician(bridge, "mehmet");
    ring_for_any_wait(bridge);
    const std::size_t seen = bridge.lines().size();
    answer_held(bridge, asked, {{"consultations", json::array({record("K-AYSE")})}});
    auto answer = bridge.answer(hers);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "Oturum açan kullanıcı değişti; konsültasyon listesi alınmadı.");
    EXPECT_TRUE(log_comes_to_hold(bridge, "kimseye verilmedi"));

    expect_reached_nobody(bridge, seen, "K-AYSE");
    serve_clinician(bridge, "ayse");
    EXPECT_EQ(bridge.call("consultation_get_all").value, json::array());
}

TEST(ConsultationFetch, StandInChecksThePayloadAndDropsSessions) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    set_hbys_url(bridge, "http://hbys.test/");

    // Four demo records: three pending, one urgent, one accepted.
    auto demo = bridge.call("consultation_fetch_now", fetch_args);
    ASSERT_TRUE(demo.ok) << demo.value;
    EXPECT_EQ(demo.value, 3);
    auto views = bridge.call("consultation_get_all").value;
    ASSERT_EQ(views.size(), 4u);
    std::vector<int> ages;
    for (const auto& v : views) ages.push_back(v["ageMinutes"].get<int>());
    std::sort(ages.begin(), ages.end());
    EXPECT_EQ(ages, (std::vector<int>{3, 20, 45, 120}));

    // The page cannot send the engine a fetch of its own: only the command's checked one goes.
    auto bad = bridge.call("sidecar_request", {{"msgType", "consultation.fetch"}, {"payload", {{"accountId", "a"}}}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "Bu motor mesajı doğrudan gönderilemez: consultation.fetch") << bad.value;

    ASSERT_TRUE(bridge.standin("standin.dropSession", {{"accountId", "hesap-a"}}).ok);
    EXPECT_EQ(bridge.call("consultation_fetch_now", fetch_args).value,
              "Sidecar returned error: [AUTH_SESSION_LOST] HBYS oturumu düştü (CORE-00012)");
    EXPECT_EQ(bridge.call("consultation_fetch_now", {{"accountId", "hesap-b"}, {"birimId", 1}}).value, 3);
    ASSERT_TRUE(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).ok);
    EXPECT_EQ(bridge.call("consultation_fetch_now", fetch_args).value, 3);
}

TEST(HbysProbe, AnyHttpResponseIsReachableAndEveryFailureIsNot) {
    test::LoopbackServer plain;
    plain.server().Get("/down", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("bakımda", "text/plain");
    });
    plain.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    plain.start();
    test::LoopbackServer tls(/*tls=*/true);
    tls.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    tls.start();
    test::SilentSocket silent;

    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    serve_clinician(bridge);
    struct Case {
        std::string url;
        bool reachable;
    };
    const Case cases[] = {
        {plain.url("/down"), true}, {tls.url("/"), true},  // self-signed: the probe does not check certificates
        {silent.url("/"), false},   {plain.url("/loop"), false}, {"ftp://127.0.0.1/", false}, {"not a url", false},
    };
    for (const auto& c : cases) {
        set_hbys_url(bridge, c.url);
        const auto start = std::chrono::steady_clock::now();
        auto got = bridge.call("hbys_check_reachable");
        ASSERT_TRUE(got.ok) << c.url << ": " << got.value;
        EXPECT_EQ(got.value, c.reachable) << c.url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.url;
    }
}

}  // namespace
}  // namespace helvo::e2e
