// The agent's start-up on a fixture file: a file that cannot be read and a content that is not a fixture both end
// the agent with exit code 2 and one error line, before it writes anything on its standard output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "test_paths.h"
#include "common/process.h"

namespace {

struct AgentRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string drain(helvo::PipeEnd& pipe) {
    std::string text;
    char buffer[4096];
    for (;;) {
        auto n = pipe.read_some(buffer);
        if (!n || *n == 0) break;
        text.append(buffer, *n);
    }
    return text;
}

AgentRun run_agent(const std::vector<std::string>& args) {
    helvo::ProcessSpec spec;
    spec.program = helvo::testing::agent_program();
    spec.args = args;
    auto env = helvo::current_environment();
    env.erase("HELVO_AGENT_LOG");
    spec.environment = env;
    auto process = helvo::Process::spawn(spec);
    EXPECT_TRUE(process.has_value()) << process.error().message;
    if (!process) return {};
    auto in = process->take_stdin();
    auto out = process->take_stdout();
    auto err = process->take_stderr();
    in->close();
    AgentRun run;
    std::thread err_reader([&] { run.err = drain(*err); });
    run.out = drain(*out);
    err_reader.join();
    auto status = process->wait();
    EXPECT_TRUE(status.has_value());
    if (status) run.exit_code = status->code;
    return run;
}

TEST(FakeStart, UnreadableAndMalformedFixturesEndTheAgentWithCode2) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("helvo-fake-start-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    struct Case {
        std::string path;
        std::string error_line;
    };
    const std::vector<Case> cases = {
        {(dir / "absent.json").string(), "[desktop-agent ERROR] fikstür okunamadı: "},
        {write("utf16.json", std::string("\xFF\xFE{\0}\0", 6)), "[desktop-agent ERROR] fikstür okunamadı: "},
        {write("bom.json", "\xEF\xBB\xBF{\"processes\":[]}"),
         "[desktop-agent ERROR] Sahte arka uç fikstürü okunamadı: expected value at line 1 column 1\n"},
        {write("node.json", "{\"processes\":[{\"pid\":1,\"name\":\"a\",\n\"windows\":[{}]}]}"),
         "[desktop-agent ERROR] Sahte arka uç fikstürü okunamadı: missing field `controlType` at line 2 column 13\n"},
    };
    for (const Case& c : cases) {
        const AgentRun run = run_agent({"--allow-clipboard", "--fake", c.path});
        EXPECT_EQ(run.exit_code, 2) << c.path << "\n" << run.err;
        EXPECT_EQ(run.err.rfind(c.error_line, 0), 0u) << c.path << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.path;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
