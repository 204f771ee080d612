// One snapshot request's work after the desktop answered, on a 3000-element fake window laid out as a form:
// labels, buttons, tabs and grid headers (shown through the filter), edits and grid cells (shaped), names mixed as
// in bench_agent_filter_tree. Reported apart:
//   - BM_SnapshotFakeRead: the fake backend's tree read, standing in for the desktop (not part of the agent's
//     budget; no read delay);
//   - BM_SnapshotBuild: build_snapshot (name disclosure, the privacy filter, bounds);
//   - BM_SnapshotWrite: the reply text as the request loop sends it;
//   - BM_SnapshotWriteThroughValues: the same bytes through JSON values, the way replies were written before.
// The goal is build and write under 5 ms together on such a tree; nodes/s counts elements.

#include <benchmark/benchmark.h>

#include <string>

#include "core/element.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "common/json.h"
#include "present/snapshot.h"
#include "present/snapshot_writer.h"
#include "agent_form_fixture.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

using namespace bench_form;

void count_tree_nodes(benchmark::State& state, uint64_t nodes) {
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SnapshotFakeRead(benchmark::State& state) {
    uint64_t nodes = 0;
    for (auto _ : state) {
        TreeRead read = read_form();
        benchmark::DoNotOptimize(read.root.children.data());
    }
    nodes = build_snapshot(SnapshotOptions{form().profile, true}, read_form()).node_count;
    count_tree_nodes(state, nodes);
}
BENCHMARK(BM_SnapshotFakeRead)->Unit(benchmark::kMillisecond);

void BM_SnapshotBuild(benchmark::State& state) {
    const TreeRead read = read_form();
    uint64_t nodes = 0;
    for (auto _ : state) {
        Snapshot snapshot = build_snapshot(SnapshotOptions{form().profile, true}, read);
        nodes = snapshot.node_count;
        benchmark::DoNotOptimize(snapshot.root.children.data());
    }
    count_tree_nodes(state, nodes);
}
BENCHMARK(BM_SnapshotBuild)->Unit(benchmark::kMillisecond);

void BM_SnapshotWrite(benchmark::State& state) {
    const Snapshot snapshot = build_snapshot(SnapshotOptions{form().profile, true}, read_form());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        if (!append_snapshot_json(text, snapshot)) state.SkipWithError("not written");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    count_tree_nodes(state, snapshot.node_count);
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

void BM_SnapshotWriteThroughValues(benchmark::State& state) {
    const Snapshot snapshot = build_snapshot(SnapshotOptions{form().profile, true}, read_form());
    for (auto _ : state) {
        std::string text;
        if (!helvo::json::append_compact(text, serialize_snapshot(snapshot))) state.SkipWithError("not written");
        benchmark::DoNotOptimize(text.data());
    }
    count_tree_nodes(state, snapshot.node_count);
}
BENCHMARK(BM_SnapshotWriteThroughValues)->Unit(benchmark::kMillisecond);

}  // namespace
