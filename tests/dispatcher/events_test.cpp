#include "events.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RecordingSink : helvo::EventSink {
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> events;
    void deliver_event(std::string_view name, std::string payload_json) override {
        std::lock_guard l(m);
        events.emplace_back(std::string(name), std::move(payload_json));
    }
};

}  // namespace

TEST(EventEmitter, NameFilter) {
    struct Case {
        std::string name;
        bool delivered;
    };
    const Case cases[] = {
        {"sidecar:automation_progress", true},
        {"updater://progress", true},
        {"consultation:poll_error", true},
        {"session:reauth-success", true},
        {"Usage:Queued9", true},
        {"", false},
        {"sidecar:automation.log", false},  // a dot the forwarder failed to replace
        {"alarm state", false},
        {"alarm:state\n", false},
        {"x');alert(1);('", false},
        {"olay:şimdi", false},  // letters outside ASCII
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        auto sink = std::make_shared<RecordingSink>();
        helvo::EventEmitter emitter(sink);
        EXPECT_EQ(emitter.emit(c.name, nlohmann::json(nullptr)), c.delivered) << c.name;
        EXPECT_EQ(sink->events.size(), c.delivered ? 1u : 0u) << c.name;
    }
}

TEST(EventEmitter, PayloadTravelsAsCompactJson) {
    auto sink = std::make_shared<RecordingSink>();
    helvo::EventEmitter emitter;
    EXPECT_FALSE(emitter.emit("alarm:state", nlohmann::json::object())) << "no sink yet: dropped";
    emitter.set_sink(sink);

    emitter.emit("usage:queued", nlohmann::json{{"runId", "r1"}, {"count", 2}, {"a", "\"</script>\""}});
    nlohmann::ordered_json ordered;
    ordered["z"] = 1;
    ordered["a"] = 2;
    emitter.emit("alarm:state", ordered);
    emitter.emit("sidecar:engine_ready", nlohmann::json(nullptr));
    emitter.emit("bozuk", nlohmann::json(std::string("ab\xff")));

    ASSERT_EQ(sink->events.size(), 4u);
    EXPECT_EQ(sink->events[0].second, R"({"a":"\"</script>\"","count":2,"runId":"r1"})");
    EXPECT_EQ(sink->events[1].second, R"({"z":1,"a":2})");
    EXPECT_EQ(sink->events[2].second, "null");
    EXPECT_EQ(sink->events[3].second, "\"ab\xEF\xBF\xBD\"");
}
