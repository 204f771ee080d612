#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/protocol.h"

namespace helvo::agent {
namespace {

using nlohmann::json;

TEST(RequestLine, ReadsObjectsAndArrays) {
    struct Case {
        std::string line;
        std::string id;
        std::string type;
        json payload;
    };
    const std::vector<Case> cases = {
        {R"({"id":"a","type":"hello"})", "a", "hello", nullptr},
        {R"({"id":"a","type":"hello","payload":null})", "a", "hello", nullptr},
        {R"({"type":"x","id":"","payload":{"n":1},"extra":[1]})", "", "x", json{{"n", 1}}},
        {R"({"id":"a","id":"b","type":"hello"})", "b", "hello", nullptr},  // the last occurrence counts
        {R"(["a","hello"])", "a", "hello", nullptr},
        {R"(["a","hello",[1,2]])", "a", "hello", json{1, 2}},
        {R"({"id":"ç\u0131","type":"Hello","payload":"p"})", "çı", "Hello", "p"},
    };
    for (const auto& c : cases) {
        auto r = parse_request_line(c.line);
        ASSERT_TRUE(r.has_value()) << c.line;
        EXPECT_EQ(r->id, c.id) << c.line;
        EXPECT_EQ(r->type, c.type) << c.line;
        EXPECT_EQ(r->payload, c.payload) << c.line;
    }
}

TEST(RequestLine, RefusalsCarryTheIdOnlyWhenItIsText) {
    struct Case {
        std::string line;
        std::string_view message;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases = {
        {"not json", not_json_line_message, std::nullopt},
        {R"({"id":"a","type":"hello"} x)", not_json_line_message, std::nullopt},  // text after the value
        {R"({"id":"a","type":"hello"}{})", not_json_line_message, std::nullopt},
        {std::string(129, '[') + std::string(129, ']'), not_json_line_message, std::nullopt},
        {R"({"id":7,"type":"hello"})", bad_envelope_message, std::nullopt},
        {R"({"id":"7","type":7})", bad_envelope_message, "7"},
        {R"({"id":"x"})", bad_envelope_message, "x"},
        {R"({"type":"hello"})", bad_envelope_message, std::nullopt},
        {R"(["a"])", bad_envelope_message, std::nullopt},
        {R"(["a","hello",null,4])", bad_envelope_message, std::nullopt},
        {R"([1,"hello"])", bad_envelope_message, std::nullopt},
        {R"("hello")", bad_envelope_message, std::nullopt},
        {"42", bad_envelope_message, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = parse_request_line(c.line);
        ASSERT_FALSE(r.has_value()) << c.line;
        EXPECT_EQ(r.error().error.code, ErrorCode::BadRequest) << c.line;
        EXPECT_EQ(r.error().error.message, c.message) << c.line;
        EXPECT_EQ(r.error().id, c.id) << c.line;
    }
    // 128 levels are still a request line (an array of the wrong length, but readable).
    auto deep = parse_request_line(std::string(128, '[') + std::string(128, ']'));
    EXPECT_EQ(deep.error().error.message, bad_envelope_message);
}

std::string nested(std::size_t levels, std::string_view inside = "") {
    return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
}

// A line refused for nesting past 128 levels is answered under the id it gives, wherever the id stands and however
// deep the rest goes: the id is read before the depth is held against the line. A line that is not JSON besides,
// or whose id is itself too deep, gives none.
TEST(RequestLine, ATooDeepRequestIsRefusedUnderItsOwnId) {
    struct Case {
        std::string line;
        std::optional<std::string> id;
    };
    const std::string deep = nested(200'000);
    const std::vector<Case> cases = {
        {R"({"id":"r1","type":"snapshot","payload":)" + deep + "}", "r1"},
        {R"({"payload":{"a":)" + deep + R"(},"type":"snapshot","id":"r2"})", "r2"},  // the id after the depth
        {R"(["r3","snapshot",)" + deep + "]", "r3"},                                 // a request by position
        {R"({"id":"r4","payload":)" + deep + "}", "r4"},                             // no type: still its id
        {R"({"id":"r5","id":"r6","type":"x","payload":)" + deep + "}", "r6"},        // the last id counts
        {R"({"id":"r7","type":"x","payload":)" + nested(129) + "}", "r7"},           // just past the limit
        {R"({"id":"r8","type":"x","payload":)" + nested(129, R"({"k":[true,false,null,-0.5e3,"ç"]})") + "}", "r8"},
        {R"({"id":7,"type":"x","payload":)" + deep + "}", std::nullopt},
        {R"({"id":)" + deep + R"(,"type":"x"})", std::nullopt},
        {deep, std::nullopt},
        // not JSON past the limit: a trailing comma, a bad number, an unclosed array, text after the value
        {R"({"id":"r9","type":"x","payload":)" + nested(300, "1,") + "}", std::nullopt},
        {R"({"id":"r9","type":"x","payload":)" + nested(300, "01") + "}", std::nullopt},
        {R"({"id":"r9","type":"x","payload":)" + nested(300, "1e999") + "}", std::nullopt},
        {R"({"id":"r9","type":"x","payload":)" + std::string(300, '[') + "}", std::nullopt},
        {R"({"id":"r9","type":"x","payload":)" + deep.substr(1) + "}", std::nullopt},  // a bracket too many
        {R"({"id":"r9","type":"x","payload":)" + deep + "} x", std::nullopt},
        {R"({"id":"r9","type":"x","payload":)" + nested(300, R"({"a" 1})") + "}", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = parse_request_line(c.line);
        ASSERT_FALSE(r.has_value()) << c.line.substr(0, 60);
        EXPECT_EQ(r.error().error.code, ErrorCode::BadRequest) << c.line.substr(0, 60);
        EXPECT_EQ(r.error().error.message, not_json_line_message) << c.line.substr(0, 60);
        EXPECT_EQ(r.error().id, c.id) << c.line.substr(0, 60);
    }
}

TEST(ErrorCodes, WireTextsAndDebugForm) {
    EXPECT_EQ(error_code_str(ErrorCode::BadRequest), "BAD_REQUEST");
    EXPECT_EQ(error_code_str(ErrorCode::Backend), "BACKEND_ERROR");
    EXPECT_EQ(error_code_str(ErrorCode::Panic), "AGENT_PANIC");
    EXPECT_EQ(error_code_str(ErrorCode::ElementDisabled), "ELEMENT_DISABLED");
    EXPECT_EQ(error_code_name(ErrorCode::Backend), "Backend");
    EXPECT_EQ(AgentError::make(ErrorCode::Timeout, "süre \"doldu\"").debug_string(),
              R"(AgentError { code: Timeout, message: "süre \"doldu\"" })");
}

TEST(OutputLine, EnvelopeOrderAndByteOrderedPayload) {
    json payload = json::object();
    payload["b"] = 1;
    payload["a"] = json{{"y", 2.5}, {"x", "\n\x01\x7f"}};
    EXPECT_EQ(serialize_message(result_message("r1", payload)),
              "{\"id\":\"r1\",\"type\":\"result\",\"payload\":{\"a\":{\"x\":\"\\n\\u0001\x7f\",\"y\":2.5},\"b\":1}}\n");
    EXPECT_EQ(
        serialize_message(error_message(std::nullopt, AgentError::make(ErrorCode::BadRequest, not_json_line_message))),
        "{\"id\":null,\"type\":\"error\",\"payload\":{\"code\":\"BAD_REQUEST\",\"message\":\"İstek geçerli bir "
        "JSON satırı değil.\"}}\n");
    EXPECT_EQ(serialize_message(
                  event_message("agent.ready", json{{"version", "0.1.0"}, {"protocol", 1}, {"platform", "fake"}})),
              "{\"id\":null,\"type\":\"agent.ready\",\"payload\":{\"platform\":\"fake\",\"protocol\":1,\"version\":\"0."
              "1.0\"}}\n");
    // Text that cannot be written as JSON gives the fixed INTERNAL line instead of a broken one.
    EXPECT_EQ(
        serialize_message(result_message("r", json("\xff"))),
        "{\"id\":null,\"type\":\"error\",\"payload\":{\"code\":\"INTERNAL\",\"message\":\"Yanıt yazılamadı.\"}}\n");
}

// The writer sends a payload written beforehand in pieces; what reaches the stream is still the one line.
TEST(OutputLine, WriterSendsSplicedPayloadsAsTheSameLine) {
    struct Collect final : ByteSink {
        explicit Collect(std::string& text) : text(text) {}
        bool write_all(std::string_view bytes) override {
            text.append(bytes);
            return true;
        }
        bool flush() override { return true; }
        std::string& text;
    };
    std::string written;
    MessageWriter writer(std::make_unique<Collect>(written));
    const std::vector<AgentMessage> messages = {
        result_message_text("r1", R"({"nodeCount":1,"root":{}})"),
        event_message("skeleton", nullptr),
        result_message_text("\xff", "{}"),  // an id that is not UTF-8: the fixed INTERNAL line
        result_message("r2", json{{"a", 1}}),
    };
    std::string expected;
    for (AgentMessage message : messages) {
        if (message.type == "skeleton") message.payload_text = R"({"seq":1})";
        expected += serialize_message(message);
        EXPECT_TRUE(writer.write_line(message));
    }
    EXPECT_EQ(written, expected);
    EXPECT_NE(expected.find("\"payload\":{\"nodeCount\":1,\"root\":{}}}\n"), std::string::npos);
    EXPECT_NE(expected.find("Yanıt yazılamadı."), std::string::npos);
}

}  // namespace
}  // namespace helvo::agent
