// The page's run list over the output roots, as artifact_run_list answers it (roots from the environment, every
// run read and written as JSON): 500 run folders, half giving `fileCount` in `_run.json` and half counted with 50
// files each; and one run of 100,005 files, whose count stops at 100,000. The 500-run listing should take well
// under 100 ms.
//
//   build/bench/bench_core --benchmark_filter='RunList500|RunListOneRun'
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/result.h"
#include "services/user_data/output_roots.h"

namespace {

namespace fs = std::filesystem;
using namespace helvo;

// An output root of its own, chosen through HELVO_OUTPUT_ROOT, removed at the end.
class OutputRoot {
public:
    OutputRoot() {
        std::string pattern = (fs::temp_directory_path() / "helvo-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        ::setenv("HELVO_OUTPUT_ROOT", dir_.c_str(), 1);
    }
    ~OutputRoot() {
        ::unsetenv("HELVO_OUTPUT_ROOT");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

void empty_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// What the command answers.
std::string run_list_answer() {
    auto runs = nlohmann::ordered_json::array();
    for (const services::user_data::RunFolderSummary& run : services::user_data::list_output_runs(
             services::user_data::output_roots(), services::user_data::dev_automations_dir())) {
        runs.push_back(services::user_data::to_ordered_json(run));
    }
    return commands::to_json_text(runs);
}

void BM_RunList500(benchmark::State& state) {
    OutputRoot root;
    constexpr int runs = 500;
    for (int r = 0; r < runs; ++r) {
        const fs::path run = root.path() / fmt::format("otomasyon-{}", r % 10) /
                             fmt::format("2026-03-{:02}T10-20-{:02}-{:03}Z__{}", 1 + r % 28, r % 60, r, r);
        fs::create_directories(run / "ekler");
        nlohmann::json meta = {
            {"automationName", "Liste"}, {"category", "Örnek"}, {"status", "completed"}, {"progress", 100}};
        if (r % 2 == 0) {
            meta["fileCount"] = 50;
        } else {
            for (int f = 0; f < 40; ++f) empty_file(run / fmt::format("rapor-{}.pdf", f));
            for (int f = 0; f < 10; ++f) empty_file(run / "ekler" / fmt::format("ek-{}.png", f));
        }
        std::ofstream(run / "_run.json") << meta.dump();
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = run_list_answer();
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetLabel(fmt::format("{} runs, {} bytes answered", runs, bytes));
}
BENCHMARK(BM_RunList500)->Unit(benchmark::kMillisecond);

void BM_RunListOneRunOf100005Files(benchmark::State& state) {
    OutputRoot root;
    const fs::path run = root.path() / "otomasyon" / "2026-03-04T10-20-30-456Z";
    fs::create_directories(run);
    for (int f = 0; f < 100'005; ++f) empty_file(run / fmt::format("f{}", f));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = run_list_answer();
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetLabel(fmt::format("1 run, {} bytes answered", bytes));
}
BENCHMARK(BM_RunListOneRunOf100005Files)->Unit(benchmark::kMillisecond);

}  // namespace
