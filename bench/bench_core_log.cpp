// Lines per second through the log file writer, rotation included: the file is rotated every 5 MiB, so a run of
// this length rotates many times.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "services/diagnostics/log.h"

namespace {

namespace fs = std::filesystem;

void BM_AppendLogLine(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "helvo-bench-log-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    {
        helvo::services::diagnostics::LogFileWriter writer(dir / "helvo.log");
        const std::string message =
            "[consultation] 3 konsültasyon istemi alındı, servis Dahiliye, hasta TC 12345678901, öncelik acil";
        for (auto _ : state) writer.append("INFO", "app:services::consultation", message);
        state.SetItemsProcessed(state.iterations());
        // About 150 bytes a line: 200,000 lines are some 28 MiB, five or six rotations.
        state.counters["rotated"] = fs::exists(dir / "helvo.log.3") ? 1 : 0;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_AppendLogLine)->Iterations(200'000)->Unit(benchmark::kMicrosecond);

}  // namespace
