// The agent's request path: hello lines per second through the request loop (read, parse, dispatch, write); and
// the round-trip time of one hello through the built agent over real pipes beside a bare pipe echo (cat).
//
// Run: build/bench/bench_agent --benchmark_filter='Hello|BarePipe'   (the round trips need the built agent and /bin/cat)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "test_paths.h"
#include "agent.h"
#include "backend/linux/no_desktop.h"
#include "common/process.h"
#include "requests/dispatch.h"

namespace {

using namespace helvo::agent;

class NullSink final : public ByteSink {
public:
    bool write_all(std::string_view bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        return true;
    }
    bool flush() override { return true; }
};

// Hello lines through the request loop itself, as the agent runs it: the loop reads its input (here a buffer of
// prepared lines handed out in 8 KiB reads), reads each line once, answers and writes into a sink.
class RepeatedLines final : public ByteSource {
public:
    RepeatedLines(std::string line, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) text_ += line;
    }
    long read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, text_.size() - at_);
        text_.copy(buffer, n, at_);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

void BM_HelloThroughParseDispatchWrite(benchmark::State& state) {
    auto agent = make_agent(make_no_desktop_factory("linux"), LaunchOptions{});
    MessageWriter writer(std::make_unique<NullSink>());
    constexpr std::size_t batch = 10000;
    const std::string raw = "{\"id\":\"smoke-agent\",\"type\":\"hello\"}\n";
    for (auto _ : state) {
        state.PauseTiming();
        RequestInput input(std::make_unique<RepeatedLines>(raw, batch), agent->drive);
        state.ResumeTiming();
        benchmark::DoNotOptimize(run_request_loop(*agent, input, writer));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_HelloThroughParseDispatchWrite)->Unit(benchmark::kMillisecond);

// One line out, one line back, per iteration.
void round_trips(benchmark::State& state, const helvo::ProcessSpec& spec, bool skip_first_line) {
    auto process = helvo::Process::spawn(spec);
    if (!process) {
        state.SkipWithError(process.error().message.c_str());
        return;
    }
    auto in = process->take_stdin();
    auto out = process->take_stdout();
    helvo::LineReader reader(*out);
    if (skip_first_line) (void)reader.next();  // agent.ready
    const std::string line = "{\"id\":\"smoke-agent\",\"type\":\"hello\"}\n";
    for (auto _ : state) {
        if (!in->write_all(line)) {
            state.SkipWithError("write failed");
            break;
        }
        auto reply = reader.next();
        if (!reply || !*reply) {
            state.SkipWithError("no reply");
            break;
        }
    }
    in->close();
    (void)process->wait();
}

void BM_HelloRoundTripThroughAgent(benchmark::State& state) {
    helvo::ProcessSpec spec;
    // HELVO_BENCH_AGENT: another build of the agent, to compare two builds in one run.
    const char* other = std::getenv("HELVO_BENCH_AGENT");
    spec.program = other ? std::string(other) : helvo::testing::binary_path("/desktop-agent/helvo-desktop-agent");
    auto env = helvo::current_environment();
    env["HELVO_AGENT_LOG"] = "off";
    spec.environment = env;
    spec.stderr_mode = helvo::StdioMode::null;
    round_trips(state, spec, true);
}
BENCHMARK(BM_HelloRoundTripThroughAgent)->UseRealTime();

void BM_BarePipeEchoRoundTrip(benchmark::State& state) {
    helvo::ProcessSpec spec;
    spec.program = "/bin/cat";
    spec.stderr_mode = helvo::StdioMode::null;
    round_trips(state, spec, false);
}
BENCHMARK(BM_BarePipeEchoRoundTrip)->UseRealTime();

}  // namespace
