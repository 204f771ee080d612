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
