// One whereAmI view on a fake target: a main window of 3000 elements laid out as a form (toolbar, tabs, groups of
// labels and edits, a grid with a header and rows) and a message box in front of it. No read delay. Reported apart:
//   - BM_ScreenViewFakeReads: the window list and the two tree reads of the fake backend, standing in for the
//     desktop (not part of the agent's budget);
//   - BM_ScreenViewWhole: build_screen_view with those reads, then the reply text;
//   - BM_ScreenViewAgentWork: the same view from reads taken beforehand: snapshots without read mode, the box's
//     verdict, the summaries, the keys and the reply text.
// The goal is the agent's own work under 5 ms on such a screen.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "common/json.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

constexpr std::uint32_t view_pid = 1;
constexpr TreeLimits view_limits{4000, 10, true, false};

std::string item(std::string_view control_type, std::string_view class_name, std::string_view name, int top,
                 std::string_view extra = "") {
    return fmt::format(R"({{"controlType":"{}","className":"{}","name":"{}","bounds":[10,{},100,18]{}}})", control_type,
                       class_name, name, top, extra);
}

// 20 toolbar buttons, 10 tabs, 20 groups of 30 labels and 30 edits, a grid of 10 header items and 157 rows of
// 10 cells: 3002 elements with the window.
std::string main_window() {
    std::string children = R"({"controlType":"ToolBar","className":"TToolBar","children":[)";
    for (int i = 0; i < 20; ++i) children += (i ? "," : "") + item("Button", "TButton", fmt::format("Düğme {}", i), 0);
    children += R"(]},{"controlType":"Tab","className":"TPageControl","children":[)";
    for (int i = 0; i < 10; ++i)
        children += (i ? "," : "") + item("TabItem", "TTabSheet", fmt::format("Sekme {}", i), 30);
    children += "]}";
    for (int g = 0; g < 20; ++g) {
        children += R"(,{"controlType":"Pane","className":"TGroupPanel","children":[)";
        for (int i = 0; i < 30; ++i) {
            children += (i ? "," : "") + item("Text", "TStaticText", fmt::format("Alan {}:", i), 60 + i);
            children += "," + item("Edit", "TFieldBox", fmt::format("Hasta {} {}", g, i), 60 + i,
                                   fmt::format(R"(,"value":"12.03.2024 {}")", i));
        }
        children += "]}";
    }
    children += R"(,{"controlType":"DataGrid","className":"TcxGrid","children":[{"controlType":"Header","children":[)";
    for (int i = 0; i < 10; ++i) children += (i ? "," : "") + item("HeaderItem", "", fmt::format("Sütun {}", i), 300);
    children += "]}";
    for (int r = 0; r < 157; ++r) {
        children += R"(,{"controlType":"DataItem","name":"Satır","children":[)";
        for (int c = 0; c < 10; ++c) children += (c ? "," : "") + item("Text", "", fmt::format("Hücre {}", c), 320);
        children += "]}";
    }
    children += "]}";
    return R"({"controlType":"Window","className":"TAnaForm","windowKind":"window","bounds":[0,0,1280,1024],)"
           R"("children":[)" +
           children + "]}";
}

std::string fixture_text() {
    const std::string box =
        R"({"controlType":"Window","className":"#32770","windowKind":"dialog","bounds":[490,412,300,200],"children":[)"
        R"({"controlType":"Text","name":"Kayıt silinsin mi?"},{"controlType":"Button","className":"Button","name":"Evet"},)"
        R"({"controlType":"Button","className":"Button","name":"Hayır"}]})";
    return R"({"processes":[{"pid":1,"name":"hbys.exe","windows":[)" + box + "," + main_window() + "]}]}";
}

struct Screen {
    std::unique_ptr<Backend> backend;
    std::shared_ptr<FakeBackendFactory> factory;
    CompiledProfile profile = compile_empty_profile();
};

Screen& screen() {
    static Screen s = [] {
        Screen made;
        auto fixture = read_fixture_text(fixture_text());
        if (!fixture) throw std::runtime_error(fixture.error());
        made.factory = std::make_shared<FakeBackendFactory>(make_shared_fake_world(std::move(*fixture)));
        made.backend = std::move(*made.factory->create_backend());
        return made;
    }();
    return s;
}

TreeRead read_window(uint64_t index) {
    auto read = screen().backend->read_tree(view_pid, TopWindowScope{index}, view_limits);
    if (!read) throw std::runtime_error(read.error().message);
    return std::move(*read);
}

std::string reply_text(const ScreenView& view) {
    std::string text;
    if (!helvo::json::append_compact(text, serialize_screen_view(view))) throw std::runtime_error("not written");
    return text;
}

void BM_ScreenViewFakeReads(benchmark::State& state) {
    uint64_t nodes = 0;
    for (auto _ : state) {
        auto windows = screen().backend->process_windows(view_pid);
        benchmark::DoNotOptimize(windows->data());
        TreeRead box = read_window(0);
        TreeRead main = read_window(1);
        benchmark::DoNotOptimize(main.root.children.data());
    }
    nodes = build_snapshot(SnapshotOptions{screen().profile, false}, read_window(1)).node_count;
    state.counters["main_nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ScreenViewFakeReads)->Unit(benchmark::kMillisecond);

void BM_ScreenViewWhole(benchmark::State& state) {
    for (auto _ : state) {
        auto view = build_screen_view(*screen().backend, view_pid, screen().profile, view_limits);
        if (!view || !view->state || view->interruptions.size() != 1) state.SkipWithError("unexpected view");
        std::string text = reply_text(*view);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ScreenViewWhole)->Unit(benchmark::kMillisecond);

void BM_ScreenViewAgentWork(benchmark::State& state) {
    const TreeRead box_read = read_window(0);
    const TreeRead main_read = read_window(1);
    const CompiledProfile& profile = screen().profile;
    size_t bytes = 0;
    for (auto _ : state) {
        const SnapshotOptions options{profile, false};
        ScreenView view;
        const Snapshot box = build_snapshot(options, box_read);
        view.interruptions.push_back(classify_dialog(box.root, WindowKind::dialog, profile));
        const Snapshot main = build_snapshot(options, main_read);
        SummaryResult summary = summarize_window(profile, main.root);
        ScreenState s;
        s.window = main.root.info.class_name;
        s.summary = std::move(summary.summary);
        s.regions = std::move(summary.regions);
        s.state_key =
            state_key_hash(fmt::format("{}|{}||{}", screen_view_version, s.window, write_skeleton_json(s.summary)));
        if (!s.regions.empty()) view.sub_state_key = state_key_hash(write_region_text(s.regions));
        view.state = std::move(s);
        std::string text = reply_text(view);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenViewAgentWork)->Unit(benchmark::kMillisecond);

}  // namespace
