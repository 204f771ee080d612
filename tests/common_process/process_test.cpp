#include "common/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace helvo {
namespace {

using namespace std::chrono_literals;

std::string read_all(PipeEnd& pipe) {
    std::string out;
    char buffer[256];
    for (;;) {
        auto got = pipe.read_some(buffer);
        if (!got || *got == 0) return out;
        out.append(buffer, *got);
    }
}

std::pair<PipeEnd, PipeEnd> make_pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {PipeEnd(fds[0]), PipeEnd(fds[1])};
}

Process spawn_ok(ProcessSpec spec) {
    auto process = Process::spawn(spec);
    EXPECT_TRUE(process.has_value()) << (process ? "" : process.error().message);
    return std::move(*process);
}

TEST(ProcessSpawn, ArgumentsReachTheChildUnchangedWithoutAShell) {
    const std::vector<std::string> args = {"%s\n", "a b", "$HOME", "x;echo injected", "\"q\" 'r'", "", "ç ğ ş"};
    auto child = spawn_ok({.program = "/usr/bin/printf", .args = args, .stdin_mode = StdioMode::null});
    std::string out = read_all(*child.stdout_pipe());
    EXPECT_EQ(out, "a b\n$HOME\nx;echo injected\n\"q\" 'r'\n\nç ğ ş\n");
    EXPECT_TRUE(child.wait()->success());
}

TEST(ProcessSpawn, ExplicitEnvironmentReplacesTheInheritedOne) {
    Environment env = {{"B_VAR", "two words"}, {"A_VAR", "1"}, {"EMPTY", ""}};
    auto child = spawn_ok({.program = "/usr/bin/env", .environment = env, .stdin_mode = StdioMode::null});
    EXPECT_EQ(read_all(*child.stdout_pipe()), "A_VAR=1\nB_VAR=two words\nEMPTY=\n");
    child.wait();
}

TEST(ProcessSpawn, InheritedEnvironmentIsPassedWhenNoneIsGiven) {
    ::setenv("HELVO_PROCESS_TEST_MARK", "inherited", 1);
    EXPECT_EQ(current_environment().at("HELVO_PROCESS_TEST_MARK"), "inherited");
    auto child = spawn_ok({.program = "/usr/bin/env", .stdin_mode = StdioMode::null});
    EXPECT_NE(read_all(*child.stdout_pipe()).find("HELVO_PROCESS_TEST_MARK=inherited\n"), std::string::npos);
    child.wait();
    ::unsetenv("HELVO_PROCESS_TEST_MARK");
}

TEST(ProcessSpawn, WorkingFolderIsTheGivenOne) {
    auto dir = std::filesystem::canonical(std::filesystem::temp_directory_path());
    auto child = spawn_ok({.program = "/bin/pwd", .working_dir = dir.string(), .stdin_mode = StdioMode::null});
    EXPECT_EQ(read_all(*child.stdout_pipe()), dir.string() + "\n");
    child.wait();
}

TEST(ProcessSpawn, FailuresCarryTheSystemReason) {
    auto missing = Process::spawn({.program = "/nonexistent/helvo-no-such-program"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().message, "No such file or directory");

    // Without search_path a bare name is not looked up in PATH.
    EXPECT_FALSE(Process::spawn({.program = "true"}).has_value());
    auto found = Process::spawn({.program = "true", .search_path = true});
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->wait()->success());

    auto bad_dir = Process::spawn({.program = "/bin/true", .working_dir = "/nonexistent/folder"});
    ASSERT_FALSE(bad_dir.has_value());
    EXPECT_EQ(bad_dir.error().code, ENOENT);
}

TEST(ProcessLifetime, ExitCodesSignalsAndTimedWaits) {
    auto exits = spawn_ok({.program = "/bin/sh", .args = {"-c", "exit 3"}, .stdin_mode = StdioMode::null});
    auto status = exits.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
    EXPECT_FALSE(status->success());
    EXPECT_EQ(status->describe(), "exit code 3");

    auto sleeper = spawn_ok({.program = "/bin/sleep", .args = {"30"}, .stdin_mode = StdioMode::null});
    EXPECT_FALSE(sleeper.try_wait().has_value());
    EXPECT_FALSE(sleeper.wait_for(20ms).has_value());
    ASSERT_TRUE(sleeper.kill().has_value());
    auto killed = sleeper.wait_for(10s);
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->signal, SIGKILL);
    // Killing or waiting again after the end is harmless.
    EXPECT_TRUE(sleeper.kill().has_value());
    EXPECT_EQ(sleeper.wait()->signal, SIGKILL);
}

TEST(ProcessLifetime, ReleasingKeepsTheChildRunningAndReapsItLater) {
    auto sleeper = spawn_ok({.program = "/bin/sleep", .args = {"30"}, .stdin_mode = StdioMode::null});
    pid_t pid = static_cast<pid_t>(sleeper.id());
    sleeper.release();
    EXPECT_EQ(::kill(pid, 0), 0) << "release must not kill the child";
    ::kill(pid, SIGKILL);
    // The background reaper collects it: the pid stops existing instead of staying a zombie.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ProcessPipes, StdinClosingEndsAChildEvenWhenAnotherChildIsRunning) {
    // The second child must not inherit the first child's stdin writer; if it did, `cat` would never see its end.
    auto cat = spawn_ok({.program = "/bin/cat", .stderr_mode = StdioMode::null});
    auto bystander = spawn_ok({.program = "/bin/sleep",
                               .args = {"30"},
                               .stdin_mode = StdioMode::null,
                               .stdout_mode = StdioMode::null,
                               .stderr_mode = StdioMode::null});
    ASSERT_TRUE(cat.stdin_pipe()->write_all("one\r\ntwo\n").has_value());
    LineReader lines(*cat.stdout_pipe());
    EXPECT_EQ(lines.next()->value_or("<end>"), "one");
    EXPECT_EQ(lines.next()->value_or("<end>"), "two");
    cat.take_stdin()->close();
    EXPECT_FALSE(lines.next()->has_value());
    auto status = cat.wait_for(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->success());
    bystander.kill();
    bystander.wait();
}

TEST(ProcessPipes, ChildInheritsNoDescriptorBeyondItsStandardStreams) {
    // A descriptor opened elsewhere without close-on-exec must not leak into the child.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int leaked = ::fcntl(fds[1], F_DUPFD, 50);
    ASSERT_GE(leaked, 50);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(leaked);
    auto child = spawn_ok({.program = "/bin/sh", .args = {"-c", probe}, .stdin_mode = StdioMode::null});
    auto status = child.wait();
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(leaked);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 1) << "descriptor " << leaked << " reached the child";
}

TEST(ProcessPipes, WritingToAVanishedReaderIsAnErrorNotASignal) {
    auto child = spawn_ok({.program = "/bin/true"});
    child.wait();
    std::string big(1 << 20, 'x');
    auto written = child.stdin_pipe()->write_all(big);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, EPIPE);
}

TEST(ProcessPipes, NonBlockingDescriptorIsWaitedOn) {
    auto [reader, writer] = make_pipe();
    ::fcntl(reader.native(), F_SETFL, O_NONBLOCK);
    std::jthread late([&writer] {
        std::this_thread::sleep_for(20ms);
        writer.write_all("late\n");
        writer.close();
    });
    LineReader lines(reader);
    EXPECT_EQ(lines.next()->value_or("<end>"), "late");
    EXPECT_FALSE(lines.next()->has_value());
}

TEST(LineReaderTest, SplitsLinesLikeTheEngineProtocolExpects) {
    struct Case {
        std::string input;
        std::size_t buffer;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a\nb\r\n\nc", 8192, {"a", "b", "", "c"}},
        {"only one CR goes\r\r\n", 8192, {"only one CR goes\r"}},
        {"last line keeps its CR\r", 8192, {"last line keeps its CR\r"}},
        {"", 8192, {}},
        {"\n", 8192, {""}},
        {"a line longer than the buffer\r\nnext", 4, {"a line longer than the buffer", "next"}},
        {"split CR\r\n", 9, {"split CR"}},
    };
    for (const auto& c : cases) {
        auto [reader, writer] = make_pipe();
        ASSERT_TRUE(writer.write_all(c.input).has_value());
        writer.close();
        LineReader lines(reader, c.buffer);
        std::vector<std::string> got;
        while (auto line = lines.next()) {
            if (!line->has_value()) break;
            got.push_back(**line);
        }
        EXPECT_EQ(got, c.lines) << "input: " << c.input;
    }
}

TEST(WindowsCommandLine, QuotesOnlyWhatTheRuntimeParserWouldSplit) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"plain"}, R"(C:\p\node.exe plain)"},           {{""}, R"(C:\p\node.exe "")"},
        {{"two words"}, R"(C:\p\node.exe "two words")"}, {{R"(a"b)"}, R"(C:\p\node.exe "a\"b")"},
        {{R"(C:\dir\)"}, R"(C:\p\node.exe C:\dir\)"},    {{R"(C:\my dir\)"}, R"(C:\p\node.exe "C:\my dir\\")"},
        {{R"(x\"y)"}, R"(C:\p\node.exe "x\\\"y")"},
    };
    for (const auto& c : cases) EXPECT_EQ(windows_command_line(R"(C:\p\node.exe)", c.args), c.expected);
    EXPECT_EQ(windows_command_line(R"(C:\Program Files\h\node.exe)", {"x"}), R"("C:\Program Files\h\node.exe" x)");
}

}  // namespace
}  // namespace helvo
