// The page's two list commands over a full data folder, as the signed-in user with the key lookup of a real
// command (key files, in-memory credential store): patient_list over 1,000 patients with 5 visits each, and
// run_list over 500 runs, each with its files plain or sealed. A user action should take well under 100 ms.
//
//   build/bench/bench_core --benchmark_filter='PatientList|RunList/'
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/crypto.h"
#include "commands/result.h"
#include "common/base64.h"
#include "platform/memory_credential_store.h"
#include "services/keys/crypto.h"
#include "services/user_data/data_dir.h"
#include "services/keys/keyring.h"
#include "services/user_data/storage.h"

namespace {

namespace fs = std::filesystem;
using namespace helvo;
namespace user_data = helvo::services::user_data;
using nlohmann::json;

constexpr int patients = 1000;
constexpr int visits_per_patient = 5;
constexpr int runs = 500;

// A data root and roaming folder of their own, the user's key provisioned, the user signed in.
class Machine {
public:
    explicit Machine(bool sealed) : sealed_(sealed) {
        std::string pattern = (fs::temp_directory_path() / "helvo-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (root_ / "roaming").c_str(), 1);
        ::setenv("HELVO_DATA_DIR", (root_ / "data").c_str(), 1);
        services::keys::init_keyring(
            std::make_shared<services::keys::OsKeyring>(std::make_shared<platform::MemoryCredentialStore>()));
        auto key = commands::crypto_provision_master_key(std::string("hekim"));
        if (key) key_ = base64_decode(*key).value_or(std::vector<std::uint8_t>{});
        (void)user_data::set_current_user(std::string("hekim"), nullptr);
        folder_ = user_data::active_data_dir();
    }
    ~Machine() {
        (void)user_data::set_current_user(std::nullopt, nullptr);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool ready() const { return key_.size() == 32; }

    void put(const fs::path& relative, const json& value) {
        const fs::path path = folder_ / relative;
        fs::create_directories(path.parent_path());
        std::string bytes = value.dump();
        if (sealed_) {
            auto blob = services::keys::encrypt_engine_blob(key_, services::keys::bytes_of(bytes));
            bytes.assign(blob->begin(), blob->end());
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    bool sealed_;
    fs::path root_;
    fs::path folder_;
    std::vector<std::uint8_t> key_;
};

std::string stamp(int n) {
    return fmt::format("2026-{:02}-{:02}T{:02}:{:02}:00Z", 1 + n % 12, 1 + n % 28, n % 24, n % 60);
}

void BM_PatientList(benchmark::State& state) {
    Machine machine(state.range(0) != 0);
    if (!machine.ready()) {
        state.SkipWithError("no key");
        return;
    }
    json index = json::object();
    for (int p = 0; p < patients; ++p) {
        const std::string id = fmt::format("{:08}", 10'000'000 + p);
        index[id] = {{"ad", fmt::format("Hasta {}", p)}, {"lastVisit", "3 Mart"}, {"lastVisitTs", stamp(p)}};
        machine.put(fs::path("patients") / id / "meta.json", {{"ad", fmt::format("Hasta {}", p)}});
        for (int v = 0; v < visits_per_patient; ++v) {
            machine.put(fs::path("patients") / id / "visits" / fmt::format("run-{}.json", v),
                        {{"automationId", "liste"}, {"ts", stamp(p + v)}});
        }
    }
    machine.put(".index/patients.json", index);
    std::size_t bytes = 0;
    for (auto _ : state) {
        user_data::UserStore store;
        const std::string answer = commands::to_json_text(user_data::patient_list(store));
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetLabel(fmt::format("{} patients, {} bytes answered", patients, bytes));
}
BENCHMARK(BM_PatientList)->ArgName("sealed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RunList(benchmark::State& state) {
    Machine machine(state.range(0) != 0);
    if (!machine.ready()) {
        state.SkipWithError("no key");
        return;
    }
    for (int r = 0; r < runs; ++r) {
        std::vector<std::string> ids;
        for (int p = 0; p < 20; ++p) ids.push_back(fmt::format("{:08}", 10'000'000 + r + p));
        machine.put(fs::path("runs") / fmt::format("run-{:04}", r) / "run.json", {{"meta",
                                                                                   {{"automationId", "liste"},
                                                                                    {"category", "Örnek"},
                                                                                    {"startedAt", stamp(r)},
                                                                                    {"finishedAt", stamp(r + 1)},
                                                                                    {"hastaSayisi", 20}}},
                                                                                  {"patientIds", ids}});
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        user_data::UserStore store;
        auto answer = user_data::run_list(store);
        const std::string text = answer ? commands::to_json_text(*answer) : std::string();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(fmt::format("{} runs, {} bytes answered", runs, bytes));
}
BENCHMARK(BM_RunList)->ArgName("sealed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
