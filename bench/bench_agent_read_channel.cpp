// The read channels' own costs, in process:
//   - BM_CarefulValueOfWhole: one careful valueOf on a fake target whose main window holds 3000 elements (the shared
//     bench form with one more edit), no simulated read delays: settled screen read, resolution and the value read
//     with the fake backend's reads; counters: tree reads per channel and wall time per tree read;
//   - BM_CarefulValueOfAgentWorkPerRead: the agent's own work for one screen read of that channel from a tree read
//     taken beforehand (snapshot in read mode, the screen view's summary and key, the target's resolution);
//   - BM_ExportPass: one pass of the export-file wait over a folder of 10 000 entries (listing and choice).
// Goals: the agent's own work under 5 ms per tree read; one export pass well under the 250 ms between passes.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "agent_form_fixture.h"
#include "drive/channel.h"
#include "drive/export_wait.h"
#include "drive/resolve.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

constexpr std::string_view report_edit =
    R"({"controlType":"Edit","className":"TRaporEdit","name":"Rapor","hasHwnd":true,)"
    R"("bounds":[1100,760,120,30],"patterns":["Value"],"value":"Hemogram normal"},)";

// The bench form with the channel's target as the window's first child.
std::string channel_fixture() {
    std::string text = bench_form::form_fixture();
    const std::string marker = R"("children":[{"controlType":"ToolBar")";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) throw std::runtime_error("form layout changed");
    text.insert(at + std::string_view(R"("children":[)").size(), report_edit);
    return text;
}

struct ChannelBench {
    std::shared_ptr<SharedFakeWorld> world;
    std::unique_ptr<Backend> backend;
    CompiledProfile profile = bench_form::form_profile();
    ChannelRequest request;
};

ChannelBench& channel_bench() {
    static ChannelBench b = [] {
        ChannelBench made;
        auto fixture = read_fixture_text(channel_fixture());
        if (!fixture) throw std::runtime_error(fixture.error());
        made.world = make_shared_fake_world(std::move(*fixture));
        made.backend = std::make_unique<FakeBackend>(made.world);
        made.request.channel.value = Channel::ValueOf{Evidence{"TRaporEdit", "Edit"}};
        return made;
    }();
    return b;
}

uint32_t channel_tree_reads() {
    std::lock_guard lock(channel_bench().world->mutex);
    return channel_bench().world->world.snapshot_reads;
}

void BM_CarefulValueOfWhole(benchmark::State& state) {
    ChannelBench& b = channel_bench();
    uint64_t reads = 0;
    uint64_t channels = 0;
    const Evidence& target = *b.request.channel.target();
    for (auto _ : state) {
        DriveEnv env;
        env.pid = bench_form::pid;
        env.target = b.profile;
        env.drive = std::make_shared<DriveControl>();
        const uint32_t before = channel_tree_reads();
        StepRun run = new_step_run(*b.backend, std::move(env));
        auto located = locate_channel_target(run, b.request, target, nullptr);
        if (!located) {
            state.SkipWithError(located.error().detail.dump().c_str());
            break;
        }
        StepOutcome outcome = read_value_of(run, *located);
        if (!outcome) state.SkipWithError(outcome.error().detail.dump().c_str());
        reads += channel_tree_reads() - before;
        ++channels;
        b.backend->forget_refs();
    }
    state.counters["reads_per_channel"] = static_cast<double>(reads) / static_cast<double>(channels);
    state.counters["time_per_read"] =
        benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarefulValueOfWhole)->Unit(benchmark::kMillisecond);

void BM_CarefulValueOfAgentWorkPerRead(benchmark::State& state) {
    ChannelBench& b = channel_bench();
    auto read = b.backend->read_tree(bench_form::pid, TopWindowScope{0}, TreeLimits{4000, 10, true, false});
    if (!read) throw std::runtime_error(read.error().message);
    const Evidence& target = *b.request.channel.target();
    for (auto _ : state) {
        const Snapshot snapshot = build_snapshot(SnapshotOptions{b.profile, true}, *read);
        const SummaryResult summary = summarize_window(b.profile, snapshot.root);
        std::string key = state_key_hash(write_skeleton_json(summary.summary));
        const Resolution resolution = resolve_by_evidence(snapshot.root, target);
        if (resolution.status != ResolutionStatus::found) state.SkipWithError("target not found");
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_CarefulValueOfAgentWorkPerRead)->Unit(benchmark::kMillisecond);

// A folder of 10 000 small files, one of them the newest csv; made once, removed at exit.
struct ExportFolder {
    std::filesystem::path path;
    ExportFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "helvo-bench-export-XXXXXX").string();
        path = mkdtemp(pattern.data());
        for (int i = 0; i < 10000; ++i) {
            std::ofstream(path / ("kayit-" + std::to_string(i) + (i % 3 ? ".txt" : ".csv"))) << i;
        }
    }
    ~ExportFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void BM_ExportPass(benchmark::State& state) {
    static ExportFolder folder;
    const std::vector<std::string> accepted = normalise_extensions({".CSV"});
    const std::string dir = folder.path.string();
    for (auto _ : state) {
        auto candidate = choose_export_candidate(list_export_dir(dir), accepted, 0);
        if (!candidate) state.SkipWithError("no candidate");
        benchmark::DoNotOptimize(candidate);
    }
}
BENCHMARK(BM_ExportPass)->Unit(benchmark::kMillisecond);

}  // namespace
