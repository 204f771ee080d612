// The run-report queue at its cap: every finished run appends one report and rewrites the whole file, and every
// fetch of the page walks the whole queue. These show what that costs with 5,000 waiting reports.
//
//   build/bench/bench_core --benchmark_filter=FullQueue
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "services/user_data/usage.h"

namespace {

namespace fs = std::filesystem;
using namespace helvo;
namespace user_data = helvo::services::user_data;

std::string nth_uuid(std::uint64_t n) { return fmt::format("00000000-0000-4000-8000-{:012x}", n); }

std::vector<user_data::QueuedRun> full_queue() {
    std::vector<user_data::QueuedRun> queue;
    for (std::uint64_t i = 0; i < user_data::usage_queue_cap; ++i) {
        user_data::UsageRun run{nth_uuid(i),
                                "yerel",
                                std::nullopt,
                                "0.8.3",
                                "windows-x86_64",
                                "22222222-2222-4222-8222-222222222222",
                                12,
                                83'250,
                                "completed",
                                "2099-03-04T10:20:30.456Z",
                                "2099-03-04T10:21:53.706Z"};
        queue.push_back(user_data::QueuedRun{fmt::format("user-{}", i % 7), std::move(run)});
    }
    return queue;
}

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "helvo-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// One terminal lifecycle event against a full queue: build, duplicate scan, cap, compact write and rename.
void BM_FinishedRunIntoFullQueue(benchmark::State& state) {
    Folder folder;
    user_data::UsageTrackerSeams seams;
    seams.current_user = [] { return std::optional<std::string>("user-1"); };
    user_data::UsageTracker tracker(folder.path / "usage-queue.json", "0.8.3", std::string(user_data::usage_platform),
                                    {}, full_queue(), nullptr, seams);
    std::uint64_t n = 1'000'000;
    for (auto _ : state) {
        nlohmann::json payload{{"runId", nth_uuid(++n)}, {"automationId", "a"}, {"phase", "completed"}};
        tracker.record_lifecycle_event("automation.lifecycle", payload);
    }
    state.SetLabel(fmt::format("{} bytes per save", fs::file_size(folder.path / "usage-queue.json")));
}
BENCHMARK(BM_FinishedRunIntoFullQueue)->Unit(benchmark::kMillisecond);

// The page's fetch of one user's reports from a full queue with nothing to drop.
void BM_PendingFromFullQueue(benchmark::State& state) {
    Folder folder;
    user_data::UsageTracker tracker(folder.path / "usage-queue.json", "0.8.3", std::string(user_data::usage_platform),
                                    {}, full_queue());
    for (auto _ : state) benchmark::DoNotOptimize(tracker.usage_pending("user-3"));
}
BENCHMARK(BM_PendingFromFullQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
