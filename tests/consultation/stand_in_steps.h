// Steps both end-to-end suites of the consultation monitor take on helvo-bridge: scripting the stand-in engine,
// serving a clinician, setting the HBYS address, and showing that a list fetched for a clinician who left reached
// nobody.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bridge_session.h"

namespace helvo::e2e {

inline void configure(BridgeSession& bridge, const json& scenario) {
    auto done = bridge.standin("standin.configure", scenario);
    ASSERT_TRUE(done.ok) << done.value;
}

// Consultations, polling and night duty are the served clinician's: the tests serve one.
inline void serve_clinician(BridgeSession& bridge, const std::string& user = "u-nobet") {
    auto served = bridge.call("set_current_user", {{"userId", user}});
    ASSERT_TRUE(served.ok) << served.value;
}

inline void set_hbys_url(BridgeSession& bridge, const std::string& url) {
    auto set = bridge.call("config_set", {{"key", "hbys"}, {"value", {{"url", url}}}});
    ASSERT_TRUE(set.ok) << set.value;
}

// An alarm rule that rings for any consultation waiting longer than five minutes: a list that reached the served
// clinician would ring it.
inline void ring_for_any_wait(BridgeSession& bridge) {
    const json any_wait = {
        {"id", "her"}, {"name", "Her bekleyen"}, {"conditions", {{{"type", "maxWait"}, {"op", "gt"}, {"value", 5}}}}};
    ASSERT_TRUE(bridge.call("alarm_set_rules", {{"rules", {{"rules", {any_wait}}}}}).ok);
}

// Nothing of consultation `id` reached the clinician served now: not her list, not her count, no alarm of hers
// (a command that changes nothing runs one pass of the rules and answers the state it leaves), and no line the
// program sent since line `seen` names it.
inline void expect_reached_nobody(BridgeSession& bridge, std::size_t seen, const std::string& id) {
    EXPECT_EQ(bridge.call("consultation_get_all").value, json::array());
    EXPECT_EQ(bridge.call("consultation_pending_count").value, 0);
    EXPECT_EQ(bridge.call("alarm_cancel_snooze", {{"ruleId", "yok"}}).value,
              json::parse(R"({"active":[],"snoozed":[]})"));
    const auto lines = bridge.lines();
    for (std::size_t i = seen; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].raw.find(id), std::string::npos) << lines[i].raw;
}

}  // namespace helvo::e2e
