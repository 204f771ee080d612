// The agent's request path: hello lines per second through the reader's checks, parse, dispatch and write; and
// the round-trip time of one hello through the built agent over real pipes beside a bare pipe echo (cat).
//
// Run: build/bench/bench_agent --benchmark_filter='Hello|BarePipe'   (the round trips need the built agent and /bin/cat)

#include <benchmark/benchmark.h>

#include "test_paths.h"
#include "agent.h"
#include "backend/no_desktop.h"
#include "common/process.h"
#include "dispatch.h"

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

void BM_HelloThroughParseDispatchWrite(benchmark::State& state) {
    auto agent = make_agent(make_no_desktop_factory("linux"), LaunchOptions{});
    MessageWriter writer(std::make_unique<NullSink>());
    const std::string raw = "{\"id\":\"smoke-agent\",\"type\":\"hello\"}\n";
    for (auto _ : state) {
        // What the stdin thread does with a line, then what the loop does with it.
        const std::string line = prepare_line(raw);
        benchmark::DoNotOptimize(is_drive_stop_line(line));
        auto request = parse_request_line(line);
        auto result = dispatch_request(*agent, *request);
        benchmark::DoNotOptimize(write_message(writer, result_message(request->id, std::move(*result))));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HelloThroughParseDispatchWrite);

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
    spec.program = helvo::testing::binary_path("/desktop-agent/helvo-desktop-agent");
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
