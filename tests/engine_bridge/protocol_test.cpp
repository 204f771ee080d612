// The engine protocol's line format and the bridge's texts, without a process.
#include <gtest/gtest.h>

#include "services/engine/bridge.h"

namespace helvo {
namespace {

using Json = nlohmann::json;
namespace engine = services::engine;

TEST(RequestLine, KeysInProtocolOrderAndNoPayloadKeyWithoutPayload) {
    struct Case {
        std::optional<Json> payload;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, R"({"id":"abc","type":"automation.list"})"},
        {Json("pong"), R"({"id":"abc","type":"automation.list","payload":"pong"})"},
        {Json::parse(R"({"z":1,"a":{"y":[1,{"b":2,"a":1}],"x":null},"m":"ç\n"})"),
         R"({"id":"abc","type":"automation.list","payload":{"a":{"x":null,"y":[1,{"a":1,"b":2}]},"m":"ç\n","z":1}})"},
        {Json(nullptr), R"({"id":"abc","type":"automation.list","payload":null})"},
    };
    for (const auto& c : cases) {
        std::string line = engine::serialize_request("abc", "automation.list", c.payload);
        EXPECT_EQ(line, c.expected);
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST(SidecarMessageReading, AcceptsTheProtocolAndRefusesMalformedLines) {
    struct Case {
        std::string line;
        bool ok;
        std::optional<std::string> id;
        std::string type;
        std::optional<std::string> payload;  // dumped
    };
    const std::vector<Case> cases = {
        {R"({"id":"1","type":"result","payload":"pong"})", true, "1", "result", R"("pong")"},
        {R"({"type":"engine.ready"})", true, std::nullopt, "engine.ready", std::nullopt},
        {R"({"id":null,"type":"x","payload":null,"extra":[1]})", true, std::nullopt, "x", std::nullopt},
        {R"(  {"type":"x","payload":{"b":1,"a":2}}  )", true, std::nullopt, "x", R"({"a":2,"b":1})"},
        {R"({"id":"1"})", false},
        {R"({"type":5})", false},
        {R"({"id":7,"type":"result"})", false},
        {R"({"type":"x"} trailing)", false},
        {R"(["type","x"])", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        auto message = engine::parse_sidecar_message(c.line);
        ASSERT_EQ(message.has_value(), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_FALSE(message.error().empty());
            continue;
        }
        EXPECT_EQ(message->id, c.id) << c.line;
        EXPECT_EQ(message->type, c.type);
        EXPECT_EQ(message->payload ? std::optional(message->payload->dump()) : std::nullopt, c.payload) << c.line;
    }
}

TEST(SidecarErrorText, EveryVariantHasItsText) {
    EXPECT_EQ(engine::SidecarError::not_running().text(), "Sidecar not running");
    EXPECT_EQ(engine::SidecarError::spawn_failed("No such file or directory").text(),
              "Spawn failed: No such file or directory");
    EXPECT_EQ(engine::SidecarError::send_failed("Broken pipe").text(), "Send failed: Broken pipe");
    EXPECT_EQ(engine::SidecarError::engine_error("X", "Y").text(), "Sidecar returned error: [X] Y");
    EXPECT_EQ(engine::SidecarError::response_channel_closed().text(), "Response channel closed");
    EXPECT_EQ(engine::SidecarError::timed_out("ping", 5003).text(),
              "Sidecar request timed out: type=ping elapsed=5003ms");
}

TEST(EventNames, EveryDotBecomesAnUnderscore) {
    EXPECT_EQ(engine::sidecar_event_name("automation.lifecycle"), "sidecar:automation_lifecycle");
    EXPECT_EQ(engine::sidecar_event_name("a.b.c"), "sidecar:a_b_c");
    EXPECT_EQ(engine::sidecar_event_name("engine_ready"), "sidecar:engine_ready");
    EXPECT_EQ(engine::sidecar_event_name("bad type!"), "sidecar:bad type!");  // refused later by the emit path
}

TEST(ArgumentListForm, QuotesAndEscapesLikeTheLogExpects) {
    EXPECT_EQ(engine::debug_list({}), "[]");
    EXPECT_EQ(engine::debug_list({"/opt/helvo/engine.bundle.cjs"}), R"(["/opt/helvo/engine.bundle.cjs"])");
    EXPECT_EQ(engine::debug_list({"a\"b", "c\\d", "e\nf", "ç"}), R"(["a\"b", "c\\d", "e\nf", "ç"])");
}

}  // namespace
}  // namespace helvo
