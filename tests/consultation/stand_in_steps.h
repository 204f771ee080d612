// Steps both end-to-end suites of the consultation monitor take on helvo-bridge: scripting the stand-in engine and
// setting the HBYS address.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bridge_session.h"

namespace helvo::e2e {

inline void configure(BridgeSession& bridge, const json& scenario) {
    auto done = bridge.standin("standin.configure", scenario);
    ASSERT_TRUE(done.ok) << done.value;
}

inline void set_hbys_url(BridgeSession& bridge, const std::string& url) {
    auto set = bridge.call("config_set", {{"key", "hbys"}, {"value", {{"url", url}}}});
    ASSERT_TRUE(set.ok) << set.value;
}

}  // namespace helvo::e2e
