// Privacy filter and element writing over a snapshot-sized tree: 3000 elements, each name masked, then the
// whole tree written as compact JSON by the writer the snapshot reply uses (records written straight as text).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/element.h"
#include "core/filter.h"
#include "present/snapshot_writer.h"

namespace {

using namespace helvo::agent;

constexpr int kNodes = 3000;

// Names of the kind a hospital application shows: plain labels, dates, identity and file numbers, long texts.
std::string name_for(int i) {
    switch (i % 6) {
        case 0: return "Hasta Kabul";
        case 1: return "Randevu " + std::to_string(1 + i % 28) + ".03.2024 14:30";
        case 2: return "TC 10000000146 - Ayşe Demir";
        case 3: return "Protokol No: " + std::to_string(100000 + i);
        case 4: return "Tahlil sonuçları\tHemoglobin 13,5 g/dL\r\nLökosit 7.200";
        default:
            return "Açıklama: hasta " + std::to_string(i % 90) +
                   " yaşında, 12 Mart 2023 tarihinde başvurdu, "
                   "kontrol randevusu verildi ve ilaçları düzenlendi.";
    }
}

ElementNode node_for(int i, const std::string& name) {
    ElementNode node;
    auto& info = node.info;
    info.ref = "w" + std::to_string(i);
    info.class_name = i % 3 ? "TcxGridSite" : "TEdit";
    info.control_type = i % 3 ? "DataItem" : "Edit";
    info.name = name;
    info.enabled = true;
    info.visible = i % 10 != 0;
    info.bounds = Bounds{0.125 + (i % 7) * 0.01, 0.25, 0.333, 0.05};
    info.child_count = 0;
    info.patterns = {"Value", "SelectionItem"};
    return node;
}

// A tree of kNodes elements: a root with 30 panels of 99 leaves each plus the root and the panels.
ElementNode build_tree(const std::vector<std::string>& names) {
    int next = 0;
    ElementNode root = node_for(next, names[next]);
    ++next;
    while (next < kNodes) {
        ElementNode panel = node_for(next, names[next]);
        ++next;
        for (int j = 0; j < 99 && next < kNodes; ++j, ++next) panel.children.push_back(node_for(next, names[next]));
        panel.info.child_count = panel.children.size();
        root.children.push_back(std::move(panel));
    }
    root.info.child_count = root.children.size();
    return root;
}

std::vector<std::string> raw_names() {
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i) names.push_back(name_for(i));
    return names;
}

void BM_MaskText3000(benchmark::State& state) {
    const auto names = raw_names();
    int64_t bytes = 0;
    for (const auto& n : names) bytes += static_cast<int64_t>(n.size());
    for (auto _ : state)
        for (const auto& n : names) benchmark::DoNotOptimize(mask_text(n, true));
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(kNodes), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MaskText3000)->Unit(benchmark::kMillisecond);

void BM_ElementNodeWrite3000(benchmark::State& state) {
    std::vector<std::string> masked;
    for (const auto& n : raw_names()) masked.push_back(mask_text(n, true));
    const ElementNode tree = build_tree(masked);
    int64_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        if (!append_element_node_json(text, tree)) state.SkipWithError("not written");
        bytes = static_cast<int64_t>(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(kNodes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["json_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ElementNodeWrite3000)->Unit(benchmark::kMillisecond);

// Both together: what one snapshot of 3000 elements costs the agent after the backend read.
void BM_MaskAndWrite3000(benchmark::State& state) {
    const auto names = raw_names();
    int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::string> masked;
        masked.reserve(names.size());
        for (const auto& n : names) masked.push_back(mask_text(n, true));
        std::string text;
        if (!append_element_node_json(text, build_tree(masked))) state.SkipWithError("not written");
        bytes = static_cast<int64_t>(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(kNodes), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MaskAndWrite3000)->Unit(benchmark::kMillisecond);

}  // namespace
