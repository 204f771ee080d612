// One careful invoke on a fake target whose main window holds 3000 elements (the shared bench form with one more
// button), no simulated read delays. Reported apart:
//   - BM_CarefulStepWhole: the whole step (settled screen read, precondition, resolution, gate, box check, ladder,
//     postcondition) with the fake backend's reads; counters: tree reads per step and time per read;
//   - BM_CarefulStepAgentWorkPerRead: the agent's own work for one screen read from a tree read taken beforehand:
//     the snapshot in read mode, the screen view's summary and keys, and the resolution of the step's target.
// The goal is the agent's own work under 5 ms per screen read of a step.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "agent_form_fixture.h"
#include "drive/outcomes.h"
#include "drive/resolve.h"
#include "drive/step.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

constexpr std::string_view finish_button =
    R"({"controlType":"Button","className":"TButton","name":"Muayeneyi Bitir","hasHwnd":true,)"
    R"("bounds":[1100,760,120,30],"patterns":["Invoke"]},)";

// The bench form with the step's target as the window's first child.
std::string step_fixture() {
    std::string text = bench_form::form_fixture();
    const std::string marker = R"("children":[{"controlType":"ToolBar")";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) throw std::runtime_error("form layout changed");
    text.insert(at + std::string_view(R"("children":[)").size(), finish_button);
    return text;
}

struct StepBench {
    std::shared_ptr<SharedFakeWorld> world;
    std::unique_ptr<Backend> backend;
    CompiledProfile profile = bench_form::form_profile();
    StepRequest request;
};

StepBench& bench() {
    static StepBench b = [] {
        StepBench made;
        auto fixture = read_fixture_text(step_fixture());
        if (!fixture) throw std::runtime_error(fixture.error());
        made.world = make_shared_fake_world(std::move(*fixture));
        made.backend = std::make_unique<FakeBackend>(made.world);
        made.profile.profile.allowed_buttons = {{"TForm", "Muayeneyi Bitir"}};
        made.request.action.kind = ActionKind::invoke;
        made.request.action.target.class_name = "TButton";
        made.request.action.target.control_type = "Button";
        made.request.action.target.name = "Muayeneyi Bitir";
        made.request.settle_ms = 0;
        return made;
    }();
    return b;
}

uint32_t tree_reads() {
    std::lock_guard lock(bench().world->mutex);
    return bench().world->world.snapshot_reads;
}

void BM_CarefulStepWhole(benchmark::State& state) {
    StepBench& b = bench();
    uint64_t reads = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        DriveEnv env;
        env.pid = bench_form::pid;
        env.target = b.profile;
        env.drive = std::make_shared<DriveControl>();
        const uint32_t before = tree_reads();
        StepRun run = new_step_run(*b.backend, std::move(env));
        StepOutcome outcome = run_step(run, b.request);
        if (!outcome) state.SkipWithError(outcome.error().detail.dump().c_str());
        reads += tree_reads() - before;
        ++steps;
        b.backend->forget_refs();
    }
    state.counters["reads_per_step"] = static_cast<double>(reads) / static_cast<double>(steps);
    // Wall time per tree read of the step, the fake backend's reads included.
    state.counters["time_per_read"] =
        benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarefulStepWhole)->Unit(benchmark::kMillisecond);

void BM_CarefulStepAgentWorkPerRead(benchmark::State& state) {
    StepBench& b = bench();
    auto read = b.backend->read_tree(bench_form::pid, TopWindowScope{0}, TreeLimits{4000, 10, true, false});
    if (!read) throw std::runtime_error(read.error().message);
    for (auto _ : state) {
        const Snapshot snapshot = build_snapshot(SnapshotOptions{b.profile, true}, *read);
        const SummaryResult summary = summarize_window(b.profile, snapshot.root);
        std::string key = state_key_hash(write_skeleton_json(summary.summary));
        const Resolution resolution = resolve_by_evidence(snapshot.root, b.request.action.target);
        if (resolution.status != ResolutionStatus::found) state.SkipWithError("target not found");
        benchmark::DoNotOptimize(key.data());
    }
    state.counters["nodes"] = static_cast<double>(build_snapshot(SnapshotOptions{b.profile, true}, *read).node_count);
}
BENCHMARK(BM_CarefulStepAgentWorkPerRead)->Unit(benchmark::kMillisecond);

}  // namespace
