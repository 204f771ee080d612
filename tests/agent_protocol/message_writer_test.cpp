#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "core/protocol.h"

namespace helvo::agent {
namespace {

// Two threads write long lines through one writer over one pipe; a reader on the other end must see only whole
// lines. Lines larger than the pipe's atomic write size would tear without the writer's lock.
TEST(MessageWriter, TwoThreadsOverOnePipeNeverMixLines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* out = fdopen(fds[1], "wb");
    ASSERT_NE(out, nullptr);
    MessageWriter writer(std::make_unique<FileSink>(out));

    constexpr int per_thread = 300;
    const std::string big_a(6000, 'a');
    const std::string big_b(7000, 'b');
    std::string received;
    std::thread reader([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            received.append(buf, static_cast<std::size_t>(n));
        }
    });
    auto writer_thread = [&](const std::string& text, const char* name) {
        MessageWriter copy = writer;  // every thread holds its own copy of the handle
        for (int i = 0; i < per_thread; ++i) {
            ASSERT_TRUE(write_message(copy, event_message(name, nlohmann::json{{"i", i}, {"text", text}})));
        }
    };
    std::thread a(writer_thread, std::cref(big_a), "a");
    std::thread b(writer_thread, std::cref(big_b), "b");
    a.join();
    b.join();
    std::fclose(out);
    reader.join();
    close(fds[0]);

    std::istringstream lines(received);
    std::string line;
    std::vector<int> next(2, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        auto v = helvo::json::parse(line);
        ASSERT_TRUE(v.has_value()) << line.substr(0, 80);
        const int who = (*v)["type"] == "a" ? 0 : 1;
        EXPECT_EQ((*v)["payload"]["text"], who == 0 ? big_a : big_b);
        EXPECT_EQ((*v)["payload"]["i"], next[who]++);  // each thread's lines arrive in its order
        ++count;
    }
    EXPECT_EQ(count, 2 * per_thread);
}

TEST(MessageWriter, ReportsAClosedOutput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    std::FILE* out = fdopen(fds[1], "wb");
    MessageWriter writer(std::make_unique<FileSink>(out));
    // SIGPIPE is ignored in the agent; the test process ignores it as well.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(write_message(writer, event_message("x", nullptr)));
    std::fclose(out);
}

}  // namespace
}  // namespace helvo::agent
