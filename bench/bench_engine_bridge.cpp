// The engine bridge's request round trip against the stand-in engine, beside a bare Node.js line echo over the
// same kind of pipes (the floor that the bridge's bookkeeping and the engine's JSON handling add to).
//
//   build/bench/bench_core --benchmark_filter='EnginePing|BareNodeEcho'
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "test_paths.h"
#include "services/engine/bridge.h"

namespace {

using namespace helvo;
namespace engine = helvo::services::engine;

// The bridge logs every spawn: keep those records out of the user's own log folder.
const bool private_log_folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "helvo-bench-engine-bridge";
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return true;
}();

const std::string node_program = helvo::testing::binary_path("/src/resources/node");
const std::string standin_script = helvo::testing::source_path("/engine-standin/engine.js");

std::shared_ptr<engine::SidecarManager> start_engine() {
    auto manager = engine::SidecarManager::create();
    if (!engine::spawn_engine(engine::SidecarHost{}, *manager, node_program, {standin_script}, {})) return nullptr;
    // The first reply also waits out Node's start-up.
    if (!engine::engine_request(*manager, "ping", std::nullopt, std::chrono::seconds(30))) return nullptr;
    return manager;
}

void BM_EnginePing(benchmark::State& state) {
    auto manager = start_engine();
    if (!manager) {
        state.SkipWithError("engine did not start");
        return;
    }
    const auto in_flight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (in_flight == 1) {
            auto reply = engine::engine_request(*manager, "ping", std::nullopt, engine::default_request_timeout);
            if (!reply) state.SkipWithError(reply.error().text().c_str());
            continue;
        }
        std::mutex mutex;
        std::condition_variable done_cv;
        int done = 0;
        for (int i = 0; i < in_flight; ++i) {
            engine::engine_request_async(*manager, "ping", std::nullopt, engine::default_request_timeout,
                                         [&](engine::EngineReply) {
                                             std::lock_guard lock(mutex);
                                             ++done;
                                             done_cv.notify_all();
                                         });
        }
        std::unique_lock lock(mutex);
        done_cv.wait(lock, [&] { return done == in_flight; });
    }
    state.SetItemsProcessed(state.iterations() * in_flight);
    manager->shutdown();
}
BENCHMARK(BM_EnginePing)->Arg(1)->Arg(16)->UseRealTime();

// The same line shapes echoed by a Node.js process that does nothing else.
void BM_BareNodeEcho(benchmark::State& state) {
    const char* echo =
        "let b='';process.stdin.setEncoding('utf8');"
        "process.stdin.on('data',c=>{b+=c;let i;while((i=b.indexOf('\\n'))>=0){process.stdout.write(b.slice(0,i+1));"
        "b=b.slice(i+1);}});process.stdin.on('end',()=>process.exit(0));";
    auto process = Process::spawn({.program = node_program, .args = {"-e", echo}, .stderr_mode = StdioMode::inherit});
    if (!process) {
        state.SkipWithError(process.error().message.c_str());
        return;
    }
    const auto in_flight = static_cast<int>(state.range(0));
    const std::string line =
        engine::serialize_request("0b7f5a52-8c1e-4e0b-9f3a-3f0c2b6a9d41", "ping", std::nullopt) + "\n";
    std::string batch;
    for (int i = 0; i < in_flight; ++i) batch += line;
    LineReader lines(*process->stdout_pipe());
    // Wait out Node's start-up before measuring.
    if (!process->stdin_pipe()->write_all(line) || !lines.next()) state.SkipWithError("echo did not start");
    for (auto _ : state) {
        if (!process->stdin_pipe()->write_all(batch)) state.SkipWithError("write failed");
        for (int i = 0; i < in_flight; ++i) {
            auto got = lines.next();
            if (!got || !got->has_value()) {
                state.SkipWithError("echo ended");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * in_flight);
    process->take_stdin();
    process->wait();
}
BENCHMARK(BM_BareNodeEcho)->Arg(1)->Arg(16)->UseRealTime();

}  // namespace
