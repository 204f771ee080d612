// A full-tree read of a 3000-element fake window through the fake backend: the agent's own cost of one screen
// read (locking, walking, property records, reference issue), with no simulated per-node delay. The goal is a
// read well under 5 ms on such a tree; items per second are elements read.

#include <benchmark/benchmark.h>

#include <string>

#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

constexpr std::uint32_t pid = 1;

// A window with two toolbar buttons and a pane of `rows` rows, each row with three cells: 4 + 4 * rows elements.
// The rows are plain panes, so list pruning leaves them alone and every element is read.
std::string window_fixture(int rows) {
    std::string text = R"({"processes":[{"pid":1,"name":"his.exe","windows":[{"controlType":"Window",)"
                       R"("className":"HbysMainFrame","name":"HBYS","bounds":[0,0,1280,800],"children":[)"
                       R"({"controlType":"Button","className":"Button","name":"Kaydet","hasHwnd":true,)"
                       R"("bounds":[0,0,80,24],"patterns":["Invoke"]},)"
                       R"({"controlType":"Button","className":"Button","name":"Yazdır","hasHwnd":true,)"
                       R"("bounds":[80,0,80,24],"patterns":["Invoke"]},)"
                       R"({"controlType":"Pane","className":"HbysRows","children":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0) text += ",";
        text += R"({"controlType":"Custom","className":"HbysRow","name":"Satır )" + std::to_string(i) +
                R"(","bounds":[0,)" + std::to_string(24 + i) +
                R"(,1280,20],"children":[)"
                R"({"controlType":"Text","name":"1001","bounds":[0,0,100,20]},)"
                R"({"controlType":"Edit","name":"Ad","value":"Ayşe","patterns":["Value"],"bounds":[100,0,300,20]},)"
                R"({"controlType":"Text","name":"Kardiyoloji","bounds":[400,0,300,20]}]})";
    }
    return text + "]}]}]}]}";
}

std::uint64_t count_nodes(const UiNode& node) {
    std::uint64_t count = 1;
    for (const UiNode& child : node.children) count += count_nodes(child);
    return count;
}

void BM_FakeFullTreeRead(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto fixture = read_fixture_text(window_fixture(rows));
    if (!fixture) {
        state.SkipWithError(fixture.error().c_str());
        return;
    }
    FakeBackendFactory factory(make_shared_fake_world(std::move(*fixture)));
    auto backend = factory.create_backend();
    const TreeLimits limits{20000, 40, state.range(1) != 0, false};
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        auto read = (*backend)->read_tree(pid, ForegroundScope{}, limits);
        if (!read) {
            state.SkipWithError(read.error().message.c_str());
            return;
        }
        nodes = count_nodes(read->root);
        benchmark::DoNotOptimize(read->root.children.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes));
}
// 749 rows: 3000 elements. Second argument: list pruning on (it finds no lists here, so the cost of the test).
BENCHMARK(BM_FakeFullTreeRead)->Args({749, 0})->Args({749, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
