// Reading and checking drive requests on the request loop: a go-home of 20 steps, each with a full expectation
// (screen and arrival conditions, eight alternatives), a policy and a ladder, from the parsed payload through the
// reader and every step check; and the same from the request's JSON text. Both must stay negligible beside the
// 100 ms answer goal of a request.
//
// Run: build/bench/bench_agent --benchmark_filter=GoHome

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "common/json.h"
#include "requests/drive_requests.h"

namespace {

using namespace helvo::agent;
using nlohmann::json;

json evidence(const std::string& name, bool with_ref) {
    json e = {{"className", "HbysGrid"},
              {"controlType", "Table"},
              {"name", name},
              {"automationId", "grd" + name},
              {"path",
               {{{"controlType", "Window"}, {"className", "HbysMainFrame"}, {"hasHwnd", true}},
                {{"controlType", "Pane"}, {"className", "HbysPanel"}, {"hasHwnd", true}}}},
              {"siblingIndex", 2},
              {"parentName", "Hasta listesi"},
              {"point", {{"x", 410.5}, {"y", 220.0}}}};
    if (with_ref) e["ref"] = "w42";
    return e;
}

json full_step(int i) {
    json region = evidence("Sonuçlar", true);
    region["changed"] = true;
    json any_of = json::array();
    for (int k = 0; k < 8; ++k) {
        any_of.push_back({{"window", {{"opened", "#32770"}}},
                          {"mdiChild", "HbysChild" + std::to_string(k)},
                          {"focus", {{"className", "HbysEdit"}, {"controlType", "Edit"}}},
                          {"region", region}});
    }
    return {{"state", {"ekran-1", "ekran-2"}},
            {"action",
             {{"kind", "click"},
              {"target", evidence("Hasta " + std::to_string(i), false)},
              {"offsetPx", {{"x", 4}, {"y", 3}}}}},
            {"expect",
             {{"stateKey", {"ekran-3"}},
              {"subStateKey", "alt"},
              {"changed", true},
              {"present", evidence("Kaydet", false)},
              {"absent", evidence("Hata", false)},
              {"window", {{"opened", "#32770"}, {"closed", "HbysWait"}}},
              {"mdiChild", "HbysChild"},
              {"focus", {{"className", "HbysEdit"}, {"controlType", "Edit"}}},
              {"region", region},
              {"anyOf", any_of}}},
            {"timeoutMs", 8000},
            {"allowInput", i % 2 == 0},
            {"ladder", {1, 2, 3, 4}},
            {"policy", {{"interruptions", {{{"className", "#32770"}, {"action", "press"}, {"button", "Tamam"}}}}}},
            {"instruction", "Hasta kaydını açın ve Kaydet'e basın."},
            {"manualTimeoutMs", 60000},
            {"settleMs", 300},
            {"stepIndex", i}};
}

json go_home_payload() {
    json path = json::array();
    for (int i = 0; i < 20; ++i) path.push_back(full_step(i));
    return {{"homeState", {"ana-ekran"}},
            {"mode", "careful"},
            {"path", path},
            {"policy", {{"interruptions", {{{"className", "*"}, {"action", "close"}}}}}},
            {"allowInput", false}};
}

void read_and_check(const json& payload) {
    auto request = read_go_home_request(payload);
    if (!request) throw std::runtime_error(request.error());
    auto checked = check_go_home_request(*request);
    if (!checked) throw std::runtime_error(checked.error().message);
    benchmark::DoNotOptimize(*checked);
}

void BM_GoHomeTwentyStepsReadAndCheck(benchmark::State& state) {
    const json payload = go_home_payload();
    for (auto _ : state) read_and_check(payload);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GoHomeTwentyStepsReadAndCheck)->Unit(benchmark::kMicrosecond);

void BM_GoHomeTwentyStepsFromText(benchmark::State& state) {
    const std::string text = go_home_payload().dump();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        auto payload = helvo::json::parse(text);
        if (!payload) throw std::runtime_error("unreadable");
        read_and_check(*payload);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GoHomeTwentyStepsFromText)->Unit(benchmark::kMicrosecond);

}  // namespace
