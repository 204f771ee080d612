// The alarm evaluation with a large unit: one pass of 50 rules over 2 000 pending records (copies, conditions,
// the comparison with the stored state), and the commands that run such a pass before they answer.
// Goal: every alarm command answers within 100 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "services/alarm/alarm.h"
#include "services/consultation/consultation.h"

namespace {

using namespace helvo;

std::vector<Consultation> make_records(std::size_t n, UtcTime now) {
    std::vector<Consultation> out;
    const char* departments[] = {"Kardiyoloji", "Nöroloji", "GÖĞÜS HASTALIKLARI", "Acil Servis"};
    for (std::size_t i = 0; i < n; ++i) {
        Consultation c;
        c.id = "K-" + std::to_string(i);
        c.received_at = UtcTime{now.unix_seconds - static_cast<std::int64_t>(i % 180) * 60, 0};
        c.department = departments[i % 4];
        c.priority = i % 5 == 0 ? ConsultationPriority::urgent : ConsultationPriority::normal;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Rule> make_rules(std::size_t n) {
    std::vector<Rule> out;
    for (std::size_t i = 0; i < n; ++i) {
        Rule r{.id = "r" + std::to_string(i), .name = "Kural " + std::to_string(i)};
        r.conditions.push_back({.kind = ConditionKind::max_wait, .op = ConditionOp::gt, .minutes = double(i * 3)});
        if (i % 2) {
            r.conditions.push_back(
                {.kind = ConditionKind::department, .op = ConditionOp::in, .texts = {" kardiyoloji ", "NÖROLOJİ"}});
        }
        if (i % 3 == 0) r.conditions.push_back({.kind = ConditionKind::priority, .op = ConditionOp::eq, .texts = {"Urgent"}});
        if (i % 4 == 0) r.conditions.push_back({.kind = ConditionKind::accumulation, .op = ConditionOp::gte, .count = 10});
        if (i % 5 == 0) r.schedule = {ScheduleKind::time_range, "22:00", "06:00"};
        out.push_back(std::move(r));
    }
    return out;
}

// One pass as the ticker runs it: the store's copy, the rules' copy, the conditions and the comparison.
void BM_EvaluatePass50Rules2000Records(benchmark::State& state) {
    auto store = std::make_shared<ConsultationService>();
    const UtcTime now = utc_now();
    store->merge_consultations(make_records(2000, now));
    AlarmService alarm(store, make_rules(50));
    alarm.set_clock([now] { return now; });
    (void)evaluate_alarms(alarm);
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_alarms(alarm));
    state.counters["active"] = static_cast<double>(alarm.state().active.size());
}
BENCHMARK(BM_EvaluatePass50Rules2000Records)->Unit(benchmark::kMicrosecond);

// A snooze and its cancel: each changes the state and runs a whole pass before answering.
void BM_SnoozeAndCancelCommands(benchmark::State& state) {
    auto store = std::make_shared<ConsultationService>();
    const UtcTime now = utc_now();
    store->merge_consultations(make_records(2000, now));
    AlarmService alarm(store, make_rules(50));
    (void)evaluate_alarms(alarm);
    for (auto _ : state) {
        benchmark::DoNotOptimize(alarm_snooze(alarm, "r1", 10));
        benchmark::DoNotOptimize(alarm_cancel_snooze(alarm, "r1"));
    }
}
BENCHMARK(BM_SnoozeAndCancelCommands)->Unit(benchmark::kMicrosecond);

}  // namespace
