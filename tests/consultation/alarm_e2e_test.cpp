// Alarm rules and alarms through helvo-bridge: a user's rules file, the rule commands' refusals, and an alarm
// raised by the ticker from requests the stand-in engine hands over, then snoozed, brought back (the new trigger
// reaches the page as an event) and dismissed.

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "bridge_session.h"
#include "stand_in_steps.h"

namespace helvo::e2e {
namespace {

std::string minutes_ago(int minutes) {
    const auto t = std::chrono::system_clock::now() - std::chrono::minutes(minutes);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&tt, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

json waiting_request(const std::string& id, int minutes) {
    return json{{"id", id},
                {"receivedAt", minutes_ago(minutes)},
                {"department", "Kardiyoloji"},
                {"patientRef", "P"},
                {"priority", "normal"},
                {"status", "pending"},
                {"requestingDept", "Acil"},
                {"requestingBranch", "Dahiliye"},
                {"patientAge", 45},
                {"triage", ""},
                {"istemSebebi", ""}};
}

fs::path rules_file(BridgeSession& bridge, const std::string& user) {
    return bridge.helvo_dir() / "data" / "users" / user / "alarm-rules.json";
}

TEST(AlarmRulesE2e, AUsersFileIsLoadedAndRefusedSetsChangeNothing) {
    TempHome home;
    BridgeSession bridge(home.path());
    write_text(rules_file(bridge, "ayse"),
               R"({"rules":[{"id":"a","name":"Varsayılan","ignored":1},)"
               R"({"id":"b","name":"Sessiz","playMode":{"silent":null},"periodicIntervalSec":2}]})");
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "ayse"}}).ok);
    auto rules = bridge.call("alarm_get_rules");
    ASSERT_TRUE(rules.ok) << rules.value;
    ASSERT_EQ(rules.value["rules"].size(), 2u);
    EXPECT_EQ(rules.value["rules"][0]["periodicIntervalSec"], 3.0);
    EXPECT_EQ(rules.value["rules"][1]["periodicIntervalSec"], 2.0);
    EXPECT_EQ(rules.value["rules"][1]["playMode"], "silent");
    EXPECT_FALSE(rules.value["rules"][0].contains("ignored"));

    const std::string before = read_text(rules_file(bridge, "ayse"));
    const std::pair<json, std::string> refusals[] = {
        {{{"volume", json::parse("70.0")}}, "invalid type: floating point `70.0`, expected u8"},
        {{{"volume", 256}}, "invalid value: integer `256`, expected u8"},
        {{{"playMode", "loud"}}, "unknown variant `loud`, expected one of `once`, `periodic`, `silent`"},
        {{{"conditions", {{{"type", "department"}, {"op", "in"}, {"value", "Acil"}}}}},
         "invalid type: string \"Acil\", expected a sequence"},
    };
    for (const auto& [extra, error] : refusals) {
        json rule = {{"id", "x"}, {"name", "x"}};
        rule.update(extra);
        auto refused = bridge.call("alarm_set_rules", {{"rules", {{"rules", {rule}}}}});
        EXPECT_FALSE(refused.ok) << error;
        EXPECT_EQ(refused.value, "invalid args `rules` for command `alarm_set_rules`: " + error);
    }
    EXPECT_EQ(read_text(rules_file(bridge, "ayse")), before);
    EXPECT_EQ(bridge.call("alarm_get_rules").value, rules.value);

    // Saving: a user without a folder yet gets one; a hand-broken file is first set aside; when the folder cannot be
    // made (a file stands in its place) the system's error comes back and the list stays as it was.
    const json one = {{"rules", {{{"id", "k"}, {"name", "Kaydedilen"}}}}};
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "yeni"}}).ok);
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", one}}).ok);
    EXPECT_NE(read_text(rules_file(bridge, "yeni")).find("\"name\": \"Kaydedilen\""), std::string::npos);

    write_text(rules_file(bridge, "ayse"), "{\"rules\": [ elle");
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "ayse"}}).ok);
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", one}}).ok);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(rules_file(bridge, "ayse").parent_path())) {
        if (entry.path().filename().string().starts_with("alarm-rules.json.bozuk-")) {
            ++kept;
            EXPECT_EQ(read_text(entry.path()), "{\"rules\": [ elle");
        }
    }
    EXPECT_EQ(kept, 1);

    fs::remove_all(rules_file(bridge, "ayse").parent_path());
    write_text(rules_file(bridge, "ayse").parent_path(), "x");
    auto failed = bridge.call("alarm_set_rules", {{"rules", {{"rules", json::array()}}}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, "Not a directory (os error 20)");
    EXPECT_EQ(bridge.call("alarm_get_rules").value["rules"][0]["id"], "k");
}

TEST(AlarmsE2e, TheTickerRaisesOnceAndTheCommandsSnoozeCancelAndDismiss) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    configure(bridge, {{"consultations", json::array({waiting_request("K45", 45), waiting_request("K10", 10)})}});
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "ayse"}}).ok);
    const json rule = {
        {"id", "r"}, {"name", "Uzun bekleyen"}, {"conditions", {{{"type", "maxWait"}, {"op", "gt"}, {"value", 30}}}}};
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", {{"rules", {rule}}}}}).ok);
    EXPECT_NE(read_text(rules_file(bridge, "ayse")).find("\"value\": 30.0"), std::string::npos);

    ASSERT_EQ(bridge.call("consultation_fetch_now", {{"accountId", "hesap-a"}, {"birimId", 7}}).value, 2);
    const auto fetched = std::chrono::steady_clock::now();
    ASSERT_TRUE(bridge.wait_event("alarm:state", {}, 5s));
    // The next tick comes within 2 s; the rest is room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - fetched, 4s);
    std::string raw;
    for (const auto& line : bridge.lines()) {
        if (line.event() == "alarm:state") raw = line.raw;
    }
    const auto first = bridge.wait_event("alarm:state");
    const std::string triggered = (*first)["active"][0]["triggeredAt"];
    EXPECT_NE(raw.find(R"("payload":{"active":[{"ruleId":"r","ruleName":"Uzun bekleyen","triggeredAt":")" + triggered +
                       R"(","consultationIds":["K45"]}],"snoozed":[]})"),
              std::string::npos)
        << raw;
    // Later passes find the same alarm and say nothing.
    EXPECT_FALSE(bridge.wait_event(
        "alarm:state", [&](const json& p) { return p != *first; }, 2200ms));

    auto snoozed = bridge.call("alarm_snooze", {{"ruleId", "r"}, {"minutes", 10}});
    ASSERT_TRUE(snoozed.ok) << snoozed.value;
    EXPECT_TRUE(snoozed.value["active"].empty());
    ASSERT_EQ(snoozed.value["snoozed"].size(), 1u);
    EXPECT_EQ(snoozed.value["snoozed"][0]["triggeredAt"], triggered);

    auto back = bridge.call("alarm_cancel_snooze", {{"ruleId", "r"}});
    ASSERT_EQ(back.value["active"].size(), 1u);
    EXPECT_NE(back.value["active"][0]["triggeredAt"], triggered) << "a new trigger";
    EXPECT_TRUE(back.value["snoozed"].empty());
    // The page hears of the new trigger as of any other, and sends its notification for it.
    EXPECT_TRUE(bridge.wait_event(
        "alarm:state", [&](const json& p) { return p == back.value; }, 5s));

    auto huge = bridge.call("alarm_snooze", {{"ruleId", "r"}, {"minutes", json::parse("9223372036854775807")}});
    ASSERT_EQ(huge.value["snoozed"].size(), 1u);
    EXPECT_EQ(huge.value["snoozed"][0]["snoozeUntil"], "9999-12-31T23:59:59.999999999Z");
    ASSERT_EQ(bridge.call("alarm_cancel_snooze", {{"ruleId", "r"}}).value["active"].size(), 1u);

    auto dismissed = bridge.call("alarm_dismiss", {{"ruleId", "r"}});
    EXPECT_EQ(dismissed.value, json::parse(R"({"active":[],"snoozed":[]})"));
    for (const auto& view : bridge.call("consultation_get_all").value) {
        EXPECT_EQ(view["notificationRead"], view["id"] == "K45") << view["id"];
    }
    EXPECT_EQ(bridge.call("alarm_get_state").value, dismissed.value) << "the rule stays quiet";
}

// Ayşe acknowledges one alarm and puts off another, hands the workstation to Mehmet and comes back: her HBYS
// session fetches the same requests again, and neither alarm rings for her again; a request that is new since does.
TEST(AlarmsE2e, WhatAClinicianAcknowledgedStaysSoWhenSheSignsBackIn) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    const json fetch = {{"accountId", "hesap-a"}, {"birimId", 7}};
    // A command that changes nothing runs one pass of the rules and answers the state it leaves.
    const auto pass = [&] { return bridge.call("alarm_cancel_snooze", {{"ruleId", "yok"}}).value; };
    const auto ids_of = [](const json& alarms) {
        std::map<std::string, json> out;
        for (const json& a : alarms) out[a["ruleId"].get<std::string>()] = a["consultationIds"];
        return out;
    };
    const auto hand_over_and_back = [&] {
        ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);
        ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "mehmet"}}).ok);
        EXPECT_EQ(bridge.call("consultation_get_all").value, json::array()) << "hers are not his";
        ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "ayse"}}).ok);
        ASSERT_TRUE(bridge.call("consultation_fetch_now", fetch).ok);
    };
    configure(bridge, {{"consultations", json::array({waiting_request("K45", 45), waiting_request("K10", 10)})}});
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "ayse"}}).ok);
    const json long_wait = {{"id", "uzun"},
                            {"name", "Uzun bekleyen"},
                            {"conditions", {{{"type", "maxWait"}, {"op", "gt"}, {"value", 30}}}}};
    const json any_wait = {
        {"id", "her"}, {"name", "Her bekleyen"}, {"conditions", {{{"type", "maxWait"}, {"op", "gt"}, {"value", 5}}}}};
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", {{"rules", {long_wait}}}}}).ok);
    ASSERT_TRUE(bridge.call("consultation_fetch_now", fetch).ok);
    EXPECT_EQ(ids_of(pass()["active"]), (std::map<std::string, json>{{"uzun", {"K45"}}}));
    // Acknowledged: K45 is read.
    EXPECT_EQ(bridge.call("alarm_dismiss", {{"ruleId", "uzun"}}).value, json::parse(R"({"active":[],"snoozed":[]})"));

    hand_over_and_back();
    for (const json& view : bridge.call("consultation_get_all").value) {
        EXPECT_EQ(view["notificationRead"], view["id"] == "K45") << view["id"];
    }
    EXPECT_EQ(pass(), json::parse(R"({"active":[],"snoozed":[]})")) << "her acknowledged alarm rang again";

    // A request new since rings; then the rule for every waiting request, put off for ten minutes.
    configure(bridge, {{"consultations", json::array({waiting_request("K45", 45), waiting_request("K10", 10),
                                                      waiting_request("K50", 50)})}});
    ASSERT_TRUE(bridge.call("consultation_fetch_now", fetch).ok);
    EXPECT_EQ(ids_of(pass()["active"]), (std::map<std::string, json>{{"uzun", {"K50"}}}));
    ASSERT_TRUE(bridge.call("alarm_dismiss", {{"ruleId", "uzun"}}).ok);
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", {{"rules", {long_wait, any_wait}}}}}).ok);
    EXPECT_EQ(ids_of(pass()["active"]), (std::map<std::string, json>{{"her", {"K10"}}}));
    const json snoozed = bridge.call("alarm_snooze", {{"ruleId", "her"}, {"minutes", 10}}).value;
    ASSERT_EQ(snoozed["snoozed"].size(), 1u) << snoozed;

    hand_over_and_back();
    const json after = pass();
    EXPECT_EQ(after["active"], json::array()) << after;
    EXPECT_EQ(after["snoozed"], snoozed["snoozed"]) << "her snooze did not last";
}

}  // namespace
}  // namespace helvo::e2e
