// The agent's smaller pieces: command line, log levels and lines, the stdin reader, field readers, drive control,
// the hotkey press and the dispatcher's own answers.

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "agent.h"
#include "backend/linux/no_desktop.h"
#include "common/json.h"
#include "requests/dispatch.h"
#include "requests/fields.h"
#include "hotkey.h"
#include "core/logging.h"
#include "test_sinks.h"

namespace helvo::agent {
namespace {

using nlohmann::json;

TEST(CommandLine, FlagsAnywhereThenNothingOrFakeWithAPath) {
    struct Case {
        std::vector<std::string> args;
        std::optional<LaunchOptions> options;  // none: usage error
    };
    const std::vector<Case> cases = {
        {{}, LaunchOptions{}},
        {{"--allow-input", "--allow-input"}, LaunchOptions{false, true, std::nullopt}},
        {{"--allow-clipboard", "--fake", "f.json"}, LaunchOptions{true, false, "f.json"}},
        {{"--fake", "--allow-clipboard", "f.json"}, LaunchOptions{true, false, "f.json"}},
        {{"--fake", "f.json", "--allow-clipboard", "--allow-input"}, LaunchOptions{true, true, "f.json"}},
        {{"--fake", "--allow-input"}, std::nullopt},  // the flag is taken as the flag, leaving --fake alone
        {{"f.json", "--fake"}, std::nullopt},
        {{"--fake"}, std::nullopt},
        {{"--fake", "a.json", "b.json"}, std::nullopt},
        {{"--Allow-Input"}, std::nullopt},
        {{"hello"}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = parse_command_line(c.args);
        if (c.options) {
            ASSERT_TRUE(r.has_value()) << ::testing::PrintToString(c.args);
            EXPECT_EQ(*r, *c.options) << ::testing::PrintToString(c.args);
        } else {
            ASSERT_FALSE(r.has_value()) << ::testing::PrintToString(c.args);
            EXPECT_EQ(r.error(), usage_message);
        }
    }
}

std::string read_all(std::FILE* f) {
    std::rewind(f);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

TEST(Logging, LevelsFromTheEnvironmentAndTheLineForm) {
    struct Case {
        const char* value;
        LogLevel level;
    };
    const std::vector<Case> cases = {
        {nullptr, LogLevel::info},  {"off", LogLevel::off},    {"error", LogLevel::error}, {"warn", LogLevel::warn},
        {"debug", LogLevel::debug}, {"Debug", LogLevel::info}, {"trace", LogLevel::info},  {"info", LogLevel::info},
        {"", LogLevel::info},       {" warn", LogLevel::info},
    };
    for (const auto& c : cases) EXPECT_EQ(log_level_from_env(c.value), c.level) << (c.value ? c.value : "(unset)");

    std::FILE* f = std::tmpfile();
    init_logging(LogLevel::warn, f);
    log_info("t", "gizli {}", 1);
    log_warn("t", "uyarı {}", "x");
    log_error("t", "hata");
    init_logging(LogLevel::off, f);
    log_error("t", "hiç");
    EXPECT_EQ(read_all(f), "[desktop-agent WARN] uyarı x\n[desktop-agent ERROR] hata\n");
    std::fclose(f);
    init_logging(LogLevel::info, stderr);
}

TEST(Logging, PanicsNameTheThreadAndThePlace) {
    std::FILE* f = std::tmpfile();
    init_logging(LogLevel::info, f);
    std::thread([] { run_thread_body("uia-3", [] { panic("iç hata"); }); }).join();
    std::thread([] { run_thread_body("?", [] { throw std::runtime_error("x"); }); }).join();
    const std::string text = read_all(f);
    EXPECT_NE(text.find("[desktop-agent ERROR] panik: iş parçacığı uia-3 konum agent_parts_test.cpp:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[desktop-agent ERROR] panik: iş parçacığı ? konum ?\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("iç hata"), std::string::npos);  // the panic's own message is not logged
    std::fclose(f);
    init_logging(LogLevel::info, stderr);
}

TEST(StdinReader, PreparesLinesAndSpotsDriveStop) {
    struct Case {
        std::string raw;
        std::string prepared;
    };
    const std::vector<Case> cases = {
        {"{\"a\":1}\r\n", "{\"a\":1}"},
        {" \t\xC2\xA0x\xE3\x80\x80\n", "x"},
        {" \t\r\n", ""},
        {"a\xFF"
         "b\n",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(prepare_line(c.raw), c.prepared);

    const std::vector<std::pair<std::string, bool>> stops = {
        {R"({"id":"1","type":"drive.stop"})", true},
        {R"({"type":"drive.stop"})", true},
        {R"({"type":"drive.stop","payload":5,"id":3})", true},
        {R"({"type":"Drive.Stop"})", false},
        {R"({"type":"drive.stop","type":"hello"})", false},  // the last member counts, as for the loop
        {R"({"type":"hello","type":"drive.stop"})", true},
        {R"({"type":"hello","payload":"drive.stop"})", false},
        {R"(["1","drive.stop"])", false},
        {R"({"type":"drive.stop"} x)", false},
        {"drive.stop", false},
        // a stop refused for the depth of its payload still stops
        {R"({"id":"1","type":"drive.stop","payload":)" + std::string(500, '[') + std::string(500, ']') + "}", true},
        {R"({"type":"drive.stop","payload":)" + std::string(500, '[') + "}", false},
    };
    for (const auto& [line, stop] : stops) EXPECT_EQ(is_drive_stop_line(line), stop) << line;
}

// What the loop gets from an input line: the request, or the error to answer it with.
std::string described(const std::optional<InputLine>& line) {
    if (!line) return "end";
    if (line->request) return "request " + line->request->id + " " + line->request->type;
    return "error " + line->request.error().id.value_or("null") + " " + line->request.error().error.message;
}

TEST(RequestInput, CutsReadsOnceAndEndsOnce) {
    auto drive = std::make_shared<DriveControl>();
    // Lines split across reads, blank lines, a long line, a stop without id, a last line without newline.
    const std::string long_value(20000, 'x');
    std::vector<std::string> chunks = {"{\"id\":\"1\",\"ty", "pe\":\"hello\"}\r\n\n   \n\t\r\n{\"v\":\"" + long_value,
                                       "\"}\n", " {\"type\":\"drive.stop\"} \n", "last"};
    RequestInput input(std::make_unique<testing::ChunkSource>(chunks), drive);
    auto first = input.next();
    EXPECT_EQ(described(first), "request 1 hello");
    EXPECT_FALSE(first->drive_stop);
    EXPECT_EQ(described(input.next()), "error null " + std::string(bad_envelope_message));
    auto stop = input.next();
    EXPECT_EQ(described(stop), "error null " + std::string(bad_envelope_message));
    EXPECT_TRUE(stop->drive_stop);
    EXPECT_TRUE(drive->stopped.load());
    EXPECT_EQ(described(input.next()), "error null " + std::string(not_json_line_message));
    EXPECT_EQ(described(input.next()), "end");
    EXPECT_EQ(described(input.next()), "end");  // and stays ended
}

TEST(RequestInput, AReadErrorDropsTheBegunLineAndAPanicInTheStandbyEndsTheInput) {
    auto drive = std::make_shared<DriveControl>();
    RequestInput failing(std::make_unique<testing::ChunkSource>(
                             std::vector<std::string>{"{\"id\":\"2\",\"type\":\"drive.stop\"}\npartial"}, true),
                         drive);
    EXPECT_EQ(described(failing.next()), "request 2 drive.stop");
    EXPECT_EQ(described(failing.next()), "end");

    class Throwing final : public ByteSource {
    public:
        long read(char*, std::size_t) override { throw std::runtime_error("okuma patladı"); }
    };
    RequestInput panicking(std::make_unique<Throwing>(), drive);
    panicking.hand_over();
    std::thread standby([&] { EXPECT_THROW(panicking.run_standby(), std::runtime_error); });
    standby.join();
    EXPECT_EQ(described(panicking.next()), "end");  // the loop is not left waiting
}

#ifndef _WIN32
// The loop reads for itself while it waits; once it hands the reading over for a request that may wait, the
// standby thread reads on and raises the stop flag for a drive.stop the loop has not taken yet.
TEST(RequestInput, TheStandbyRaisesTheStopFlagWhileTheLoopIsBusy) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto drive = std::make_shared<DriveControl>();
    auto input = std::make_shared<RequestInput>(std::make_unique<FdSource>(fds[0]), drive);
    ASSERT_TRUE(start_standby_reader(input));
    const auto send = [&](std::string_view text) {
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<long>(text.size()));
    };
    send("{\"id\":\"1\",\"type\":\"drive.step\"}\n");
    EXPECT_EQ(described(input->next()), "request 1 drive.step");
    input->hand_over();
    send("{\"id\":\"2\",\"type\":\"drive.stop\"}\n");
    // The loop is "busy": only the standby can have read the line.
    for (int i = 0; i < 5000 && !drive->stopped.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(drive->stopped.load());
    EXPECT_EQ(described(input->next()), "request 2 drive.stop");
    // Taken back by the loop: a quick request read by the loop itself, then the end of input.
    send("{\"id\":\"3\",\"type\":\"hello\"}\n");
    EXPECT_EQ(described(input->next()), "request 3 hello");
    ::close(fds[1]);
    EXPECT_EQ(described(input->next()), "end");
    input->close();
    ::close(fds[0]);
}
#endif

TEST(FieldReaders, KindsAndRanges) {
    const json payload = json::parse(R"({"s":"t","n":null,"u":4294967295,"big":4294967296,"neg":-1,"f":1.0,
        "e":1e4,"b":true,"arr":[]})");
    EXPECT_EQ(opt_string_field(payload, "s").value(), "t");
    EXPECT_EQ(opt_string_field(payload, "n").value(), std::nullopt);
    EXPECT_EQ(opt_string_field(payload, "missing").value(), std::nullopt);
    EXPECT_EQ(opt_string_field(payload, "b").error().message, "\"b\" alanının türü geçersiz.");
    EXPECT_EQ(required_string_field(payload, "n").error().message, "\"n\" alanı gerekli.");
    EXPECT_EQ(required_string_field(json::array(), "s").error().message, "\"s\" alanı gerekli.");

    EXPECT_EQ(opt_u32_field(payload, "u").value(), 4294967295u);
    for (const char* bad : {"big", "neg", "f", "e", "s", "arr"}) {
        EXPECT_FALSE(opt_u32_field(payload, bad).has_value()) << bad;
    }
    EXPECT_EQ(opt_u64_field(payload, "big").value(), 4294967296u);
    EXPECT_FALSE(opt_u64_field(payload, "neg").has_value());
    EXPECT_EQ(opt_bool_field(payload, "b").value(), true);
    EXPECT_FALSE(opt_bool_field(payload, "s").has_value());
}

class DispatchTest : public ::testing::Test {
protected:
    std::unique_ptr<Agent> agent =
        make_agent(make_no_desktop_factory("linux"), LaunchOptions{true, false, std::nullopt});
    std::expected<json, AgentError> send(const std::string& type, json payload = nullptr) {
        return dispatch_request(*agent, Request{"id", type, std::move(payload)});
    }
};

TEST_F(DispatchTest, HelloDescribesTheAgent) {
    EXPECT_EQ(helvo::json::write_compact(send("hello").value()).value(),
              R"({"agent":"helvo-desktop-agent","arch":"x86_64","capabilities":[],"clipboardAllowed":true,)"
              R"("emergencyStop":{"hotkey":"Ctrl+Alt+Shift+S","registered":false},"inputAllowed":false,)"
              R"("limits":{"defaultDepth":8,"defaultMaxNodes":3000,"defaultTimeoutMs":5000,"maxDepth":40,)"
              R"("maxNodes":20000,"maxTimeoutMs":120000},"platform":"linux","protocol":1,"version":"0.1.0"})");
}

TEST_F(DispatchTest, TypesAreMatchedExactly) {
    for (const char* type : {"Hello", "hello ", "drive.Stop", "", "shutdown"}) {
        auto r = send(type);
        ASSERT_FALSE(r.has_value()) << type;
        EXPECT_EQ(r.error().code, ErrorCode::UnknownType) << type;
        EXPECT_EQ(r.error().message, std::string("Bilinmeyen komut: ") + type);
    }
    auto desktop = send("whereAmI");
    EXPECT_EQ(desktop.error().code, ErrorCode::NotAttached);
}

TEST_F(DispatchTest, StopResumeAndStatus) {
    EXPECT_EQ(send("drive.status").value(),
              json::parse(R"({"busy":false,"clipboardAllowed":true,"hotkeyRegistered":false,"inputAllowed":false,
                  "last":null,"steps":0,"stopped":false})"));
    EXPECT_EQ(send("drive.resume").value(), json::parse(R"({"stopped":false})"));  // nothing stopped: still fine
    EXPECT_EQ(send("drive.stop").value(), json::parse(R"({"stopped":true})"));
    EXPECT_TRUE(send("drive.status").value()["stopped"]);

    agent->drive->busy = true;
    auto refused = send("drive.resume");
    EXPECT_EQ(refused.error(), AgentError::make(ErrorCode::BadRequest, "Sürüş adımı bitmeden devam edilemez."));
    EXPECT_TRUE(agent->drive->stopped.load());
    agent->drive->busy = false;

    agent->drive->record(json{{"ok", false}, {"reason", "TIMEOUT"}, {"rung", nullptr}});
    const json status = send("drive.status").value();
    EXPECT_EQ(status["steps"], 1);
    EXPECT_EQ(status["last"], json::parse(R"({"ok":false,"reason":"TIMEOUT","rung":null})"));
    EXPECT_EQ(send("drive.resume").value(), json::parse(R"({"stopped":false})"));
    EXPECT_FALSE(agent->drive->stopped.load());
}

TEST(DriveControl, StoppedOutcomeIsFixed) {
    EXPECT_EQ(
        helvo::json::write_compact(stopped_outcome()).value(),
        R"({"data":{"confirmations":[]},"detail":{},"elapsedMs":0,"interruptions":[],"message":"Sürüş durduruldu.",)"
        R"("ok":false,"reason":"STOPPED","system":true})");
}

TEST(Hotkey, EachPressRaisesTheFlagAndTellsTheEngine) {
    auto capture = std::make_shared<testing::CaptureSink::Shared>();
    MessageWriter writer(std::make_unique<testing::CaptureSink>(capture));
    DriveControl drive;
    on_hotkey_pressed(drive, writer);
    on_hotkey_pressed(drive, writer);  // also when the flag is already up
    EXPECT_TRUE(drive.stopped.load());
    EXPECT_EQ(capture->text,
              "{\"id\":null,\"type\":\"drive.stopped\",\"payload\":{\"source\":\"hotkey\"}}\n"
              "{\"id\":null,\"type\":\"drive.stopped\",\"payload\":{\"source\":\"hotkey\"}}\n");
}

}  // namespace
}  // namespace helvo::agent
