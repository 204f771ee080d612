// The self-test against small resource folders whose "node" and agent are shell scripts playing the parts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "services/diagnostics/pii_scrub.h"
#include "smoke.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using services::diagnostics::scrub_pii;

constexpr const char* agent_ok = R"(#!/bin/sh
echo '{"id":null,"type":"agent.ready","payload":{"pid":1}}'
read line
echo '{"id":"smoke-agent","type":"result","payload":{"agent":"helvo-desktop-agent","protocol":1}}'
while read l; do :; done
)";
constexpr const char* agent_without_protocol = R"(#!/bin/sh
read line
echo '{"id":"smoke-agent","type":"result","payload":{}}'
while read l; do :; done
)";
constexpr const char* agent_silent = "#!/bin/sh\nwhile read l; do :; done\n";

// Writes noise on both streams, a "result" before it is ready (which must not count), then answers the ping.
constexpr const char* engine_ok = R"(#!/bin/sh
echo "starting $1" >&2
echo "" >&2
echo ""
echo '{"id":"smoke-1","type":"result","payload":"pong"}'
echo '{"id":null,"type":"engine.ready","payload":{}}'
read line
echo "got $line agent=${HELVO_DESKTOP_AGENT:-none} modules=$NODE_PATH" >&2
echo '{"id":"smoke-1","type":"result","payload":"pong"}'
while read l; do :; done
)";
constexpr const char* engine_exits = R"(#!/bin/sh
echo '{"id":null,"type":"engine.ready","payload":{}}'
exit 0
)";
constexpr const char* engine_wrong_answer = R"(#!/bin/sh
echo '{"id":null,"type":"engine.ready","payload":{}}'
read line
echo '{"id":"smoke-1","type":"result","payload":"nope"}'
while read l; do :; done
)";

struct SmokeFixture : ::testing::Test {
    fs::path root;
    fs::path resources;
    SmokeSettings settings;

    void SetUp() override {
        root = fs::temp_directory_path() / ("helvo-smoke-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        resources = root / "resources";
        fs::create_directories(resources);
        settings.log_path = root / "helvo-smoke.log";
        settings.find_resource_dir = [this]() -> std::optional<fs::path> { return resources; };
        settings.agent_path = [](const fs::path& dir) -> std::optional<std::string> {
            fs::path agent = dir / "helvo-desktop-agent";
            if (!fs::is_regular_file(agent)) return std::nullopt;
            return agent.string();
        };
        settings.environment = current_environment();
        settings.environment["HELVO_DESKTOP_AGENT"] = "/somewhere/else/agent";
        settings.agent_limit = 2s;
        settings.engine_limit = 5s;
    }
    void TearDown() override { fs::remove_all(root); }

    void script(const std::string& name, const char* text) {
        fs::path p = resources / name;
        std::ofstream(p) << text;
        fs::permissions(p, fs::perms::owner_all);
    }

    std::string log_text() const {
        std::ifstream in(settings.log_path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

bool has_line(const std::string& log, const std::string& line) {
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(SmokeFixture, PassesWithAnAgentThatGreetsAndAnEngineThatAnswersThePing) {
    script("helvo-desktop-agent", agent_ok);
    script("node", engine_ok);
    EXPECT_EQ(smoke_test(settings), 0);

    std::string log = log_text();
    const std::string agent = (resources / "helvo-desktop-agent").string();
    for (const std::string& line : {
             "[smoke] log dosyası → " + settings.log_path.string(),
             "[smoke] resource dir = " + resources.string(),
             "[smoke] node = " + (resources / "node").string(),
             "[smoke] engine = " + (resources / "engine.bundle.cjs").string(),
             "[smoke] masaüstü ajanı = " + agent,
             std::string("[smoke] masaüstü ajanı hello yanıtı verdi"),
             std::string("[smoke] engine.ready alındı; ping gönderiliyor"),
             // (the engine's lines as the program's log writes them: scrubbed, the test folder's number too)
             "[smoke stderr] " + scrub_pii("starting " + (resources / "engine.bundle.cjs").string()),
             std::string("[smoke stderr] "),
             "[smoke stderr] " + scrub_pii("got {\"id\":\"smoke-1\",\"type\":\"ping\"} agent=" + agent +
                                           " modules=" + (resources / "node_modules").string()),
             std::string("[smoke] PASS — engine.ready + ping/pong"),
         }) {
        EXPECT_TRUE(has_line(log, line)) << "missing: " << line << "\n" << log;
    }
    // Blank output lines are not logged; the early "result" is logged but does not decide.
    EXPECT_FALSE(has_line(log, "[smoke <--] ")) << log;
    EXPECT_LT(log.find("[smoke <--] {\"id\":\"smoke-1\""), log.find("engine.ready alındı")) << log;

    struct stat st {};
    ASSERT_EQ(::stat(settings.log_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SmokeFixture, WithoutAnAgentTheEngineRunsWithoutOne) {
    script("node", engine_ok);
    EXPECT_EQ(smoke_test(settings), 0);
    std::string log = log_text();
    EXPECT_TRUE(has_line(log, "[smoke] masaüstü ajanı yok (bu derlemede bundle edilmemiş)")) << log;
    // The caller's own HELVO_DESKTOP_AGENT does not leak through to the engine.
    EXPECT_NE(log.find(" agent=none modules="), std::string::npos) << log;
}

// An agent that ends without answering fails the same whether it ends before the greeting is written (the write
// meets a closed pipe) or after (its output ends unanswered).
TEST_F(SmokeFixture, AgentFailuresStopTheTestBeforeTheEngine) {
    enum class Order { as_it_comes, agent_ends_first, greeting_first };
    struct Case {
        const char* agent;
        Order order;
        const char* reason;
    };
    const Case cases[] = {
        {agent_without_protocol, Order::as_it_comes, "hello yanıtı gelmedi ya da hata döndü"},
        {agent_silent, Order::as_it_comes, "15 sn içinde yanıt yok"},
        {"#!/bin/sh\nexit 3\n", Order::agent_ends_first, "hello yanıtı gelmedi ya da hata döndü"},
        {"#!/bin/sh\nread line\nexit 3\n", Order::greeting_first, "hello yanıtı gelmedi ya da hata döndü"},
        {"#!/bin/sh\nexit 3\n", Order::as_it_comes, "hello yanıtı gelmedi ya da hata döndü"},
    };
    settings.agent_limit = 300ms;
    script("node", engine_ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent);
        script("helvo-desktop-agent", c.agent);
        settings.on_agent_started = [&](Process& agent) {
            // The agent's end is awaited before the greeting goes out, so the write finds the pipe closed.
            if (c.order == Order::agent_ends_first) {
                ASSERT_EQ(agent.wait()->code, 3);
            }
        };
        EXPECT_EQ(smoke_test(settings), 1) << c.reason;
        std::string log = log_text();
        EXPECT_TRUE(has_line(log, std::string("[smoke] FAIL: masaüstü ajanı: ") + c.reason)) << log;
        EXPECT_EQ(log.find("engine.ready"), std::string::npos) << log;
    }
    settings.on_agent_started = nullptr;

    fs::path agent = resources / "helvo-desktop-agent";
    std::ofstream(agent) << "not a program";
    fs::permissions(agent, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(smoke_test(settings), 1);
    EXPECT_NE(log_text().find("[smoke] FAIL: masaüstü ajanı: başlatılamadı: "), std::string::npos) << log_text();
}

TEST_F(SmokeFixture, EngineOutcomesGiveTheirFinalLines) {
    struct Case {
        const char* engine;
        const char* final_line;
    };
    const Case cases[] = {
        {engine_exits, "[smoke] FAIL — pipe kapandı, engine.ready veya pong gelmedi"},
        {engine_wrong_answer, "[smoke] FAIL — 30s timeout (engine başlamadı / hung)"},
        {agent_silent, "[smoke] FAIL — 30s timeout (engine başlamadı / hung)"},
    };
    settings.engine_limit = 300ms;
    for (const Case& c : cases) {
        script("node", c.engine);
        EXPECT_EQ(smoke_test(settings), 1) << c.final_line;
        std::string log = log_text();
        EXPECT_TRUE(has_line(log, c.final_line)) << log;
    }
}

TEST_F(SmokeFixture, MissingResourcesOrNodeFailEarly) {
    EXPECT_EQ(smoke_test(settings), 1);  // no node file: it cannot be started
    EXPECT_NE(log_text().find("[smoke] FAIL: spawn: "), std::string::npos) << log_text();

    settings.find_resource_dir = [] { return std::optional<fs::path>(); };
    EXPECT_EQ(smoke_test(settings), 1);
    EXPECT_TRUE(has_line(log_text(), "[smoke] FAIL: resource dir not found (looked at exe parent)")) << log_text();
}

TEST_F(SmokeFixture, NonAsciiNodePathIsNotedAndTheTestGoesOn) {
    resources = root / "kaynaklar-çalışma";
    fs::create_directories(resources);
    script("node", engine_ok);
    EXPECT_EQ(smoke_test(settings), 0);
    EXPECT_TRUE(has_line(log_text(), "[smoke] non-ASCII char in node path — Türkçe karakter testi")) << log_text();
}

TEST_F(SmokeFixture, LogFileIsNeverOpenedThroughALinkOrLeftReadableByOthers) {
    fs::path target = root / "elsewhere.txt";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, settings.log_path);
    auto log = open_smoke_log(settings.log_path);
    EXPECT_EQ(log->fd, -1);
    smoke_log(*log, "[smoke] line");  // still goes to standard error; the file behind the link is untouched
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep me");

    fs::remove(settings.log_path);
    std::ofstream(settings.log_path) << "old run\n";
    fs::permissions(settings.log_path, fs::perms::all);
    auto fresh = open_smoke_log(settings.log_path);
    ASSERT_GE(fresh->fd, 0);
    smoke_log(*fresh, "new");
    struct stat st {};
    ASSERT_EQ(::stat(settings.log_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(log_text(), "new\n");
}

}  // namespace
}  // namespace helvo
