// Steps both end-to-end suites of the consultation monitor take on helvo-bridge: scripting the stand-in engine,
// serving a clinician and setting the HBYS address.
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

}  // namespace helvo::e2e
