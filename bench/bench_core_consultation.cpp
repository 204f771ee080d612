// The consultation store with a large unit: one poll's merge, listing and "consultation:updated" event of 2 000
// records, and the page's full list read (consultation_get_all's work). Goal: each within 100 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/result.h"
#include "events.h"
#include "services/consultation/consultation.h"
#include "services/consultation/fetch.h"

namespace {

using helvo::services::consultation::Consultation;

// Serialises what it receives, as the bridge and the window host do.
class CountingSink : public helvo::EventSink {
public:
    void deliver_event(std::string_view, std::string payload_json) override { bytes += payload_json.size(); }
    std::size_t bytes = 0;
};

std::vector<Consultation> make_consultations(std::size_t n, int round) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back({{"id", "K-" + std::to_string(i)},
                        {"receivedAt", "2024-05-01T08:30:00.250+03:00"},
                        {"department", "Kardiyoloji"},
                        {"patientRef", "P-" + std::to_string(i * 7 + round)},
                        {"priority", i % 5 == 0 ? "urgent" : "normal"},
                        {"status", i % 3 == 0 ? "accepted" : "pending"},
                        {"requestingDept", "Acil Servis"},
                        {"requestingBranch", "Dahiliye"},
                        {"patientAge", 20 + i % 70},
                        {"triage", "Sarı"},
                        {"istemSebebi", round % 2 ? "" : "Göğüs ağrısı, nefes darlığı"}});
    }
    return *helvo::services::consultation::parse_consultation_list(list);
}

void BM_PollMergeListAndEvent(benchmark::State& state) {
    helvo::services::consultation::ConsultationService service;
    auto sink = std::make_shared<CountingSink>();
    service.set_events(std::make_shared<helvo::EventEmitter>(sink));
    const auto first = make_consultations(2000, 0);
    const auto second = make_consultations(2000, 1);
    service.merge_consultations(first);
    int round = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            helvo::services::consultation::apply_fetched(service, ++round % 2 ? second : first, [] { return true; }));
    }
    state.counters["event_bytes"] = static_cast<double>(sink->bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PollMergeListAndEvent)->Unit(benchmark::kMillisecond);

void BM_GetAll(benchmark::State& state) {
    helvo::services::consultation::ConsultationService service;
    service.merge_consultations(make_consultations(2000, 0));
    for (auto _ : state) {
        auto text =
            helvo::commands::to_json_text(helvo::services::consultation::views_json(service.list_consultations()));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetAll)->Unit(benchmark::kMillisecond);

}  // namespace
