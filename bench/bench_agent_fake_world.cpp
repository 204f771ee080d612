// Costs of the scripted desktop: reading a fixture, building a world with a long generated list, and the linear
// tag lookup that every tagged effect runs over the whole arena.

#include <benchmark/benchmark.h>

#include <string>

#include "backend/fake/effects.h"
#include "backend/fake/fake_world.h"
#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent::fake;

// One window holding `rows` explicit rows of three cells each.
std::string wide_fixture(int rows) {
    std::string text = R"({"processes":[{"pid":1,"name":"his.exe","windows":[{"controlType":"Window","tag":"w",)"
                       R"("children":[{"controlType":"DataGrid","tag":"grid","children":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0) text += ",";
        text +=
            R"({"controlType":"DataItem","name":"Satır )" + std::to_string(i) +
            R"(","patterns":["SelectionItem"],"bounds":[0,0,100,20],"children":[)"
            R"({"controlType":"Text","name":"a"},{"controlType":"Text","name":"b"},{"controlType":"Text","name":"c"}]})";
    }
    return text + "]}]}]}]}";
}

Fixture heavy_fixture(std::uint32_t items) {
    FixtureNode list;
    list.control_type = "List";
    list.tag = "list";
    list.heavy_items = items;
    Fixture fixture;
    fixture.processes.push_back(FixtureProcess{1, "his.exe", {}, false, {list}});
    return fixture;
}

void BM_ReadFixture(benchmark::State& state) {
    const std::string text = wide_fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto fixture = read_fixture_text(text);
        benchmark::DoNotOptimize(fixture);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFixture)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildHeavyWorld(benchmark::State& state) {
    const Fixture fixture = heavy_fixture(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        FakeWorld world = build_fake_world(fixture);
        benchmark::DoNotOptimize(world.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * (1 + 4 * state.range(0)));
}
BENCHMARK(BM_BuildHeavyWorld)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindAbsentTag(benchmark::State& state) {
    const FakeWorld world = build_fake_world(heavy_fixture(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(find_node_by_tag(world.nodes, "absent"));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(world.nodes.size()));
}
BENCHMARK(BM_FindAbsentTag)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
