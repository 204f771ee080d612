// Steps both end-to-end suites of the consultation monitor take on helvo-bridge: scripting the stand-in engine,
// serving a clinician and setting the HBYS address.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bridge_session.h"

namespace helvo::e2e {

inline void configure(BridgeSession& bridge, const json& scenario) {
    auto done = bridge.call("sidecar_request", {{"msgType", "standin.configure"}, {"payload", scenario}});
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

// Holds the engine's answers to requests of `type` back: each stays open until answer_held answers it.
inline void hold_replies(BridgeSession& bridge, const std::string& type) {
    configure(bridge, {{"handlers", {{type, {{"noReply", true}}}}}});
}

// The engine's own id of the `index`th request of `type` it has received, once it has (empty when it never came).
inline std::string held_request(BridgeSession& bridge, const std::string& type, std::size_t index = 0) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        auto got = bridge.call("sidecar_request", {{"msgType", "standin.requests"}, {"payload", {{"type", type}}}});
        if (got.ok && got.value.size() > index) return got.value[index]["id"].get<std::string>();
        if (std::chrono::steady_clock::now() > limit) return {};
        std::this_thread::sleep_for(20ms);
    }
}

// The engine answers a held request now, with `payload`.
inline void answer_held(BridgeSession& bridge, const std::string& engine_id, const json& payload) {
    const std::string line = json{{"id", engine_id}, {"type", "result"}, {"payload", payload}}.dump();
    auto sent = bridge.call("sidecar_request", {{"msgType", "standin.emit"}, {"payload", {{"raw", {line}}}}});
    ASSERT_TRUE(sent.ok) << sent.value;
}

// Whether helvo's log comes to hold `text` (waits for it).
inline bool log_comes_to_hold(BridgeSession& bridge, const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (read_text(bridge.log_file()).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace helvo::e2e
