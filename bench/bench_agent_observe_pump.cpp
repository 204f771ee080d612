// The observation pump's work, on the 3000-element fake form of agent_form_fixture.h:
//   - BM_PumpSkeleton: one whole skeleton as the pump takes it when the timer fires: the tree read job and the
//     screen view job through the worker (the fake desktop's reads included), the snapshot, the event line and
//     the record line;
//   - BM_PumpSkeletonOwnWork: the same without the desktop's reads (they are made beforehand, outside the timed
//     part) and without the system's writes: the snapshot of the skeleton read, the screen view from its read
//     (snapshot, summary, keys, JSON), and both lines made and handed to their sinks, which drop them like the
//     output stream's. The goal: under 5 ms;
//   - BM_PumpSkeletonSnapshot, BM_PumpSkeletonScreenView: two parts of the own work;
//   - BM_PumpSkeletonLines: both lines of one skeleton, the record line written to a real file (the system's
//     copy into the file is most of it);
//   - BM_PumpEventLinesWithRecord: mark events through emit_observation_event with a record file open; items/s
//     counts lines.
// Output lines go to a sink that drops them, the record file to the temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "agent_form_fixture.h"
#include "core/filter.h"
#include "observe/pump.h"
#include "observe/record_file.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace {

using namespace bench_form;

class DropSink final : public ByteSink {
public:
    bool write_all(std::string_view) override { return true; }
    bool flush() override { return true; }
};

// A record sink that takes the line and writes it nowhere.
class DropRecord final : public RecordSink {
public:
    bool write_line(std::string_view) override { return true; }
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
        Status next(std::optional<PumpClock::time_point>, std::optional<PumpMessage>&) override {
            return Status::closed;
        }
    };
    pump.state.inbox = std::make_unique<Clock>();
    for (auto _ : bench) {
        if (take_skeleton(pump.state, true)) bench.SkipWithError("target gone");
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
}
BENCHMARK(BM_PumpSkeleton)->Unit(benchmark::kMillisecond);

// The reads of one skeleton, made once: the session's read of the foreground window, and the window list and the
// screen view's read of the form.
struct SkeletonReads {
    TreeRead skeleton = read_form();
    std::vector<TopWindow> windows = *form().backend->process_windows(pid);
    TreeRead screen = [] {
        auto read = form().backend->read_tree(pid, TopWindowScope{0}, screen_view_limits(form().profile));
        if (!read) throw std::runtime_error(read.error().message);
        return std::move(*read);
    }();
};

const SkeletonReads& skeleton_reads() {
    static const SkeletonReads reads;
    return reads;
}

// The screen view's work on a read of the form, as the pump's screen view job does it after the desktop's reads.
nlohmann::json screen_view_json(const CompiledProfile& profile, TreeRead read) {
    auto view = screen_view_of_windows(
        skeleton_reads().windows, [&](uint64_t) { return std::expected<TreeRead, AgentError>(std::move(read)); },
        profile);
    if (!view || !view->state) throw std::runtime_error("no screen view");
    return serialize_screen_view(*view);
}

// The same from a copy of the read: the copy stands in for the desktop's read and is not timed.
nlohmann::json timed_screen_view(benchmark::State& bench, const CompiledProfile& profile) {
    bench.PauseTiming();
    TreeRead copy = skeleton_reads().screen;
    bench.ResumeTiming();
    return screen_view_json(profile, std::move(copy));
}

void BM_PumpSkeletonOwnWork(benchmark::State& bench) {
    BenchPump pump;
    pump.state.record = std::make_unique<DropRecord>();
    const auto at = PumpClock::now();
    for (auto _ : bench) {
        const Snapshot snapshot = build_snapshot(SnapshotOptions{pump.state.profile, false}, skeleton_reads().skeleton);
        nlohmann::json screen = timed_screen_view(bench, pump.state.profile);
        emit_skeleton_snapshot(pump.state, snapshot, {{"screen", std::move(screen)}}, true, at);
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
}
BENCHMARK(BM_PumpSkeletonOwnWork)->Unit(benchmark::kMillisecond);

void BM_PumpSkeletonSnapshot(benchmark::State& bench) {
    const CompiledProfile& profile = form().profile;
    uint64_t nodes = 0;
    for (auto _ : bench) {
        const Snapshot snapshot = build_snapshot(SnapshotOptions{profile, false}, skeleton_reads().skeleton);
        nodes = snapshot.node_count;
        benchmark::DoNotOptimize(snapshot.root.children.data());
    }
    bench.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_PumpSkeletonSnapshot)->Unit(benchmark::kMillisecond);

void BM_PumpSkeletonScreenView(benchmark::State& bench) {
    for (auto _ : bench) {
        nlohmann::json screen = timed_screen_view(bench, form().profile);
        benchmark::DoNotOptimize(screen.is_null());
    }
}
BENCHMARK(BM_PumpSkeletonScreenView)->Unit(benchmark::kMillisecond);

void BM_PumpSkeletonLines(benchmark::State& bench) {
    BenchPump pump;
    const auto at = PumpClock::now();
    const Snapshot snapshot = build_snapshot(SnapshotOptions{pump.state.profile, false}, skeleton_reads().skeleton);
    const nlohmann::json screen = screen_view_json(pump.state.profile, skeleton_reads().screen);
    for (auto _ : bench) emit_skeleton_snapshot(pump.state, snapshot, {{"screen", screen}}, true, at);
    if (!pump.state.record) bench.SkipWithError("record closed");
    bench.counters["record_line_bytes"] =
        static_cast<double>(std::filesystem::file_size(pump.path)) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_PumpSkeletonLines)->Unit(benchmark::kMillisecond);

void BM_PumpEventLinesWithRecord(benchmark::State& bench) {
    BenchPump pump;
    const auto at = PumpClock::now();
    for (auto _ : bench) {
        emit_observation_event(pump.state, "mark", {{"label", mask_text("Kontrol 12.03.2024 hasta 12345678", true)}},
                               at);
    }
    if (!pump.state.record) bench.SkipWithError("record closed");
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
}
BENCHMARK(BM_PumpEventLinesWithRecord);

}  // namespace
