// The observation pump's work, on the 3000-element fake form of agent_form_fixture.h:
//   - BM_PumpSkeleton: one whole skeleton as the pump takes it when the timer fires: the tree read job and the
//     screen view job through the worker (the fake desktop's reads included), the snapshot, the event line and
//     the record line;
//   - BM_PumpSkeletonOwnWork: the same without the desktop's read: the snapshot built from a read already made,
//     and both lines written (the goal: under 5 ms);
//   - BM_PumpEventLinesWithRecord: mark events through emit_observation_event with a record file open; items/s
//     counts lines.
// Output lines go to a sink that drops them, the record file to the temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "agent_form_fixture.h"
#include "filter.h"
#include "observe/pump.h"
#include "observe/record_file.h"
#include "present/snapshot.h"

namespace {

using namespace bench_form;

class DropSink final : public ByteSink {
public:
    bool write_all(std::string_view) override { return true; }
    bool flush() override { return true; }
};

// A pump state on the form's process, with a record file that is removed when the state goes.
struct BenchPump {
    BenchPump() : state(MessageWriter(std::make_unique<DropSink>())) {
        path = std::filesystem::temp_directory_path() / ("helvo-bench-pump-" + std::to_string(::getpid()) + ".jsonl");
        std::filesystem::remove(path);
        state.profile = form_profile();
        state.worker = std::make_shared<Worker>(form().factory);
        state.pid = pid;
        state.record = std::move(*RecordFile::create_new(path.string()));
        state.skeleton = Form::limits;
        state.start = PumpClock::now();
    }
    ~BenchPump() { std::filesystem::remove(path); }

    std::filesystem::path path;
    PumpState state;
};

void BM_PumpSkeleton(benchmark::State& bench) {
    BenchPump pump;
    // A stand-in inbox: the skeleton only asks it for the time.
    struct Clock final : PumpInbox {
        PumpClock::time_point now() override { return PumpClock::now(); }
        Status next(std::optional<PumpClock::time_point>, std::optional<PumpMessage>&) override { return Status::closed; }
    };
    pump.state.inbox = std::make_unique<Clock>();
    for (auto _ : bench) {
        if (take_skeleton(pump.state, true)) bench.SkipWithError("target gone");
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
}
BENCHMARK(BM_PumpSkeleton)->Unit(benchmark::kMillisecond);

void BM_PumpSkeletonOwnWork(benchmark::State& bench) {
    BenchPump pump;
    const TreeRead read = read_form();
    const auto at = PumpClock::now();
    for (auto _ : bench) {
        const Snapshot snapshot = build_snapshot(SnapshotOptions{pump.state.profile, false}, read);
        emit_skeleton_snapshot(pump.state, snapshot, {{"screen", nullptr}}, true, at);
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
}
BENCHMARK(BM_PumpSkeletonOwnWork)->Unit(benchmark::kMillisecond);

void BM_PumpEventLinesWithRecord(benchmark::State& bench) {
    BenchPump pump;
    const auto at = PumpClock::now();
    for (auto _ : bench) {
        emit_observation_event(pump.state, "mark", {{"label", mask_text("Kontrol 12.03.2024 hasta 12345678", true)}}, at);
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
}
BENCHMARK(BM_PumpEventLinesWithRecord);

}  // namespace
