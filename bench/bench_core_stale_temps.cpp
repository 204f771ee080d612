// The start-up's sweep of temporaries left by killed saves, over a workstation's worth of data: three clinicians with
// 1,000 patients each (a note and five visits a patient) and 500 runs each, 20 automations' state folders, and 1,500
// run folders of five files each in the output root. Every start looks through the few folders of the device, the
// users' and the automations'; a start after a crash through every patient and run folder too. Warm caches.
//
//   build/bench/bench_core --benchmark_filter='StaleSweep'
#include <stdlib.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "startup.h"

namespace {

namespace fs = std::filesystem;

class Workstation {
public:
    Workstation() {
        std::string pattern = (fs::temp_directory_path() / "helvo-bench-sweep-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TMPDIR", "HELVO_OUTPUT_ROOT", "HELVO_DATA_DIR"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        ::setenv("HELVO_OUTPUT_ROOT", (root_ / "outputs").c_str(), 1);
        ::unsetenv("HELVO_DATA_DIR");
        const fs::path helvo = root_ / "home/.config/helvo";
        fs::create_directories(root_ / "tmp");
        for (const char* user : {"u-ayse", "u-mehmet", "u-zeynep"}) {
            const fs::path folder = helvo / "data/users" / user;
            touch(folder / "alarm-rules.json");
            for (int p = 0; p < 1000; ++p) {
                const fs::path patient = folder / "patients" / fmt::format("p{}", p);
                touch(patient / "notes.enc");
                for (int v = 0; v < 5; ++v) touch(patient / fmt::format("visit-{}.json", v));
            }
            for (int r = 0; r < 500; ++r) touch(folder / "runs" / fmt::format("r{}", r) / "run.json");
        }
        for (int a = 0; a < 20; ++a) touch(helvo / "dev-state" / fmt::format("otomasyon-{}", a) / "checkpoint.json");
        for (int r = 0; r < 1500; ++r) {
            const fs::path run = root_ / "outputs" / fmt::format("otomasyon-{}", r % 20) / fmt::format("kosu-{}", r);
            for (int f = 0; f < 5; ++f) touch(run / fmt::format("hasta-{}.json", f));
        }
        fs::create_directories(helvo / "logs");
    }
    ~Workstation() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path marker() const { return root_ / "home/.config/helvo/logs/.running"; }

private:
    static void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "{}";
    }
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

void sweep(benchmark::State& state, bool after_crash) {
    Workstation workstation;
    std::error_code ignored;
    if (after_crash) {
        std::ofstream(workstation.marker()) << "";
    } else {
        fs::remove(workstation.marker(), ignored);
    }
    for (auto _ : state) benchmark::DoNotOptimize(helvo::remove_stale_temporaries());
}

void StaleSweepEveryStart(benchmark::State& state) { sweep(state, false); }
void StaleSweepAfterCrash(benchmark::State& state) { sweep(state, true); }

BENCHMARK(StaleSweepEveryStart)->Unit(benchmark::kMillisecond);
BENCHMARK(StaleSweepAfterCrash)->Unit(benchmark::kMillisecond);

}  // namespace
