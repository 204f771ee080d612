// Fast driving on the 3000-element fake form, without read delays:
//   - BM_FastTargetByPath: a toolbar button found by its window path and gated (resolve_and_gate_fast): the path
//     read of the fake backend, the snapshot, the search and the gate. The goal is under 5 ms per step;
//   - BM_FastTargetAgentWork: the same from a path read taken beforehand: the snapshot, the search and the gate,
//     the agent's own share;
//   - BM_ArrivalAfterWindowEvent: a window opened and its event published while the arrival wait sleeps; the time
//     from the event to the end of the wait (manual time): the event wakes the wait.

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "agent_form_fixture.h"
#include "backend/fake/effects.h"
#include "drive/arrival.h"
#include "drive/fast.h"
#include "drive/gate.h"
#include "drive/resolve.h"
#include "present/snapshot.h"

namespace {

using namespace bench_form;

CompiledProfile allow_profile() {
    auto profile = read_app_profile(nlohmann::json::parse(
        R"({"appProfile":{"knownTitles":["HBYS - Poliklinik"],"allowedButtons":[{"name":"Hasta Kabul","form":"TForm"}]}})"));
    if (!profile || !*profile) throw std::runtime_error("profile");
    return std::move(**profile);
}

// The first toolbar button ("Hasta Kabul"; every sixth button has that name, the sibling index tells them apart).
StepRequest toolbar_invoke() {
    StepRequest step;
    step.mode = DriveMode::fast;
    step.action.kind = ActionKind::invoke;
    Evidence& target = step.action.target;
    target.class_name = "TButton";
    target.control_type = "Button";
    target.name = "Hasta Kabul";
    target.sibling_index = 0;
    target.path = std::vector<EvidenceStep>{{"TForm", std::nullopt, true}, {"TToolBar", "ToolBar", false}};
    return step;
}

void apply(SharedFakeWorld& world, Effect effect) {
    std::lock_guard lock(world.mutex);
    apply_effect(world.world, std::move(effect), std::chrono::steady_clock::now());
}

FixtureNode report_window() {
    FixtureNode window;
    window.class_name = "TRapor";
    window.control_type = "Window";
    window.tag = "report";
    window.window_kind = WindowKind::window;
    window.bounds = PixelRect{0, 0, 800, 600};
    return window;
}

StepRun form_run(Backend& backend) {
    DriveEnv env;
    env.pid = pid;
    env.target = allow_profile();
    env.drive = std::make_shared<DriveControl>();
    return new_step_run(backend, std::move(env));
}

void BM_FastTargetByPath(benchmark::State& state) {
    Backend& backend = *form().backend;
    StepRun run = form_run(backend);
    const StepRequest step = toolbar_invoke();
    for (auto _ : state) {
        auto found = resolve_and_gate_fast(run, step.action, step.action.target);
        if (!found) throw std::runtime_error(found.error().detail.dump());
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FastTargetByPath)->Unit(benchmark::kMillisecond);

void BM_FastTargetAgentWork(benchmark::State& state) {
    const CompiledProfile profile = allow_profile();
    const StepRequest step = toolbar_invoke();
    auto reads = form().backend->read_tree_by_path(pid, {(*step.action.target.path)[0]},
                                                   evidence_read_options(step.action.target));
    if (!reads || reads->size() != 1) throw std::runtime_error("path read");
    Evidence search = step.action.target;
    for (auto _ : state) {
        Snapshot snapshot = build_snapshot(SnapshotOptions{profile, true}, reads->front());
        Resolution found = resolve_by_evidence(snapshot.root, search);
        if (found.status != ResolutionStatus::found) throw std::runtime_error("not found");
        std::vector<FastPathStep> steps{{"TForm", std::nullopt, true}, {"TToolBar", "ToolBar", false}};
        auto gated = gate_target_fast(step.action, *found.element, steps, profile);
        if (!gated) throw std::runtime_error("gate");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FastTargetAgentWork)->Unit(benchmark::kMillisecond);

// A new window of the target becomes visible in the middle of a wait slice; the event goes out at that instant.
void BM_ArrivalAfterWindowEvent(benchmark::State& state) {
    auto fixture = read_fixture_text(
        R"({"processes":[{"pid":1,"name":"hbys.exe","windows":[{"controlType":"Window","className":"TForm",)"
        R"("windowKind":"window","bounds":[0,0,1280,800]}]}]})");
    if (!fixture) throw std::runtime_error(fixture.error());
    auto world = make_shared_fake_world(std::move(*fixture));
    auto factory = std::make_shared<FakeBackendFactory>(world);
    auto backend = std::move(*factory->create_backend());
    for (auto _ : state) {
        DriveEnv env;
        env.pid = pid;
        env.drive = std::make_shared<DriveControl>();
        env.events = factory->event_source();
        StepRun run = new_step_run(*backend, std::move(env));
        Expect expect;
        expect.window = WindowExpect{"TRapor", std::nullopt};
        StepRequest step;
        auto watch = subscribe_arrival(run, expect);
        if (!watch || !*watch) throw std::runtime_error("subscribe");
        // The event arrives 7 ms into the wait, off the slice boundaries.
        SteadyClock::time_point published{};
        std::jthread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
            published = SteadyClock::now();
            apply(*world, Effect{effect::Open{pid, report_window()}});
        });
        auto arrived = wait_arrival(run, step, expect, **watch, SteadyClock::now());
        const SteadyClock::time_point done = SteadyClock::now();
        opener.join();
        if (!arrived || arrived->by != "event") throw std::runtime_error("not arrived by event");
        state.SetIterationTime(std::chrono::duration<double>(done - published).count());
        apply(*world, Effect{effect::Close{"report"}});
    }
}
BENCHMARK(BM_ArrivalAfterWindowEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
