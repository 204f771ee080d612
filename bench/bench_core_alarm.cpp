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
namespace alarm = helvo::services::alarm;
namespace consultation = helvo::services::consultation;

std::vector<consultation::Consultation> make_records(std::size_t n, UtcTime now) {
    std::vector<consultation::Consultation> out;
    const char* departments[] = {"Kardiyoloji", "Nöroloji", "GÖĞÜS HASTALIKLARI", "Acil Servis"};
    for (std::size_t i = 0; i < n; ++i) {
        consultation::Consultation c;
        c.id = "K-" + std::to_string(i);
        c.received_at = UtcTime{now.unix_seconds - static_cast<std::int64_t>(i % 180) * 60, 0};
        c.department = departments[i % 4];
        c.priority =
            i % 5 == 0 ? consultation::ConsultationPriority::urgent : consultation::ConsultationPriority::normal;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<alarm::Rule> make_rules(std::size_t n) {
    std::vector<alarm::Rule> out;
    for (std::size_t i = 0; i < n; ++i) {
        alarm::Rule r{.id = "r" + std::to_string(i), .name = "Kural " + std::to_string(i)};
        r.conditions.push_back(
            {.kind = alarm::ConditionKind::max_wait, .op = alarm::ConditionOp::gt, .minutes = double(i * 3)});
        if (i % 2) {
            r.conditions.push_back({.kind = alarm::ConditionKind::department,
                                    .op = alarm::ConditionOp::in,
                                    .texts = {" kardiyoloji ", "NÖROLOJİ"}});
        }
        if (i % 3 == 0)
            r.conditions.push_back(
                {.kind = alarm::ConditionKind::priority, .op = alarm::ConditionOp::eq, .texts = {"Urgent"}});
        if (i % 4 == 0)
            r.conditions.push_back(
                {.kind = alarm::ConditionKind::accumulation, .op = alarm::ConditionOp::gte, .count = 10});
        if (i % 5 == 0) r.schedule = {alarm::ScheduleKind::time_range, "22:00", "06:00"};
        out.push_back(std::move(r));
    }
    return out;
}

// One pass as the ticker runs it: the store's copy, the rules' copy, the conditions and the comparison.
void BM_EvaluatePass50Rules2000Records(benchmark::State& state) {
    auto store = std::make_shared<consultation::ConsultationService>();
    const UtcTime now = utc_now();
    store->merge_consultations(make_records(2000, now));
    alarm::AlarmService alarm(store, make_rules(50));
    alarm.set_clock([now] { return now; });
    (void)alarm::evaluate_alarms(alarm);
    for (auto _ : state) benchmark::DoNotOptimize(alarm::evaluate_alarms(alarm));
    state.counters["active"] = static_cast<double>(alarm.state().active.size());
}
BENCHMARK(BM_EvaluatePass50Rules2000Records)->Unit(benchmark::kMicrosecond);

// A snooze and its cancel: each changes the state and runs a whole pass before answering.
void BM_SnoozeAndCancelCommands(benchmark::State& state) {
    auto store = std::make_shared<consultation::ConsultationService>();
    const UtcTime now = utc_now();
    store->merge_consultations(make_records(2000, now));
    alarm::AlarmService alarm(store, make_rules(50));
    (void)alarm::evaluate_alarms(alarm);
    for (auto _ : state) {
        benchmark::DoNotOptimize(alarm::alarm_snooze(alarm, "r1", 10));
        benchmark::DoNotOptimize(alarm::alarm_cancel_snooze(alarm, "r1"));
    }
}
BENCHMARK(BM_SnoozeAndCancelCommands)->Unit(benchmark::kMicrosecond);

}  // namespace
