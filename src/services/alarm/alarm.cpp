#include "services/alarm/alarm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <string>
#include <unordered_set>

#include "common/unicode.h"
#include "events.h"
#include "services/consultation/consultation.h"
#include "services/diagnostics/log.h"
#include "services/user_data/data_dir.h"

namespace helvo::services::alarm {

// --- AlarmService --------------------------------------------------------------------------------------------------

AlarmService::AlarmService(std::shared_ptr<consultation::ConsultationService> consultation, std::vector<Rule> rules)
    : consultation_(std::move(consultation)), rules_(std::move(rules)) {}

std::vector<Rule> AlarmService::rules() const {
    std::lock_guard lock(rules_mutex_);
    return rules_;
}

void AlarmService::replace_rules(std::vector<Rule> rules) {
    std::lock_guard lock(rules_mutex_);
    rules_ = std::move(rules);
}

AlarmState AlarmService::state() const {
    std::lock_guard lock(state_mutex_);
    return state_;
}

void AlarmService::store_state(AlarmState state) {
    std::lock_guard lock(state_mutex_);
    state_ = std::move(state);
}

void AlarmService::update_state(const std::function<void(AlarmState&)>& change) {
    std::lock_guard lock(state_mutex_);
    change(state_);
}

void AlarmService::clear_alarms() {
    std::lock_guard lock(state_mutex_);
    state_.active.clear();
    state_.snoozed.clear();
}

void AlarmService::reload_for_current_user(const std::optional<std::string>& leaving) {
    replace_rules(load_alarm_rules());
    const std::optional<std::string> coming = user_data::current_user_id();
    std::lock_guard lock(state_mutex_);
    if (leaving) kept_snoozes_[*leaving] = std::move(state_.snoozed);
    state_.active.clear();
    state_.snoozed.clear();
    if (!coming) return;
    if (auto kept = kept_snoozes_.find(*coming); kept != kept_snoozes_.end()) {
        state_.snoozed = std::move(kept->second);
        kept_snoozes_.erase(kept);
    }
}

void AlarmService::set_clock(AlarmClock clock) {
    std::lock_guard lock(clock_mutex_);
    clock_ = std::move(clock);
}

UtcTime AlarmService::now() const {
    AlarmClock clock;
    {
        std::lock_guard lock(clock_mutex_);
        clock = clock_;
    }
    return clock ? clock() : utc_now();
}

// --- Schedules -----------------------------------------------------------------------------------------------------

namespace {

// A whole decimal number with one optional sign, nothing else.
std::optional<long long> read_whole(std::string_view piece) {
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        const bool negative = piece.front() == '-';
        piece.remove_prefix(1);
        if (piece.empty() || piece.front() == '+' || piece.front() == '-') return std::nullopt;
        auto value = read_whole(piece);
        if (!value) return std::nullopt;
        return negative ? -*value : *value;
    }
    if (piece.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> parse_hh_mm(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view minute = text.substr(colon + 1);
    if (const auto second = minute.find(':'); second != std::string_view::npos) minute = minute.substr(0, second);
    const auto h = read_whole(text.substr(0, colon));
    const auto m = read_whole(minute);
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return std::nullopt;
    return static_cast<int>(*h * 60 + *m);
}

int local_minute_of_day(UtcTime instant) {
    const std::time_t t = static_cast<std::time_t>(instant.unix_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_hour * 60 + local.tm_min;
}

bool schedule_active_at(const Schedule& schedule, int m) {
    switch (schedule.kind) {
        case ScheduleKind::always: return true;
        case ScheduleKind::after: {
            const auto start = parse_hh_mm(schedule.start);
            return !start || m >= *start;
        }
        case ScheduleKind::before: {
            const auto end = parse_hh_mm(schedule.end);
            return !end || m < *end;
        }
        case ScheduleKind::time_range: {
            const auto start = parse_hh_mm(schedule.start);
            const auto end = parse_hh_mm(schedule.end);
            if (!start || !end || *start == *end) return true;
            if (*start < *end) return m >= *start && m < *end;
            return m >= *start || m < *end;  // over midnight
        }
    }
    return true;
}

bool schedule_active_now(const Schedule& schedule, UtcTime now) {
    if (schedule.kind == ScheduleKind::always) return true;
    return schedule_active_at(schedule, local_minute_of_day(now));
}

// --- Conditions ----------------------------------------------------------------------------------------------------

bool compare_number(double a, ConditionOp op, double b) {
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    switch (op) {
        case ConditionOp::gt: return a > b;
        case ConditionOp::gte: return a >= b;
        case ConditionOp::lt: return a < b;
        case ConditionOp::lte: return a <= b;
        case ConditionOp::eq: return std::fabs(a - b) < epsilon;
        case ConditionOp::neq: return std::fabs(a - b) >= epsilon;
        case ConditionOp::in:
        case ConditionOp::not_in: return false;
    }
    return false;
}

std::int64_t waited_minutes(UtcTime received, UtcTime now) {
    std::int64_t seconds = 0;
    if (__builtin_sub_overflow(now.unix_seconds, received.unix_seconds, &seconds)) {
        return now.unix_seconds > received.unix_seconds ? std::numeric_limits<std::int64_t>::max() / 60
                                                        : std::numeric_limits<std::int64_t>::min() / 60;
    }
    const std::int64_t nanos = static_cast<std::int64_t>(now.nanos) - static_cast<std::int64_t>(received.nanos);
    // With the fraction of the same sign as the whole seconds, dividing the seconds truncates the whole.
    if (seconds > 0 && nanos < 0) --seconds;
    if (seconds < 0 && nanos > 0) ++seconds;
    return seconds / 60;
}

namespace {

// A rule's conditions with their texts already in the form they are compared in.
struct PreparedCondition {
    const Condition* condition;
    std::vector<std::string> texts;  // department: trimmed, then lower case; priority: lower case
};

std::vector<PreparedCondition> prepare(const Rule& rule) {
    std::vector<PreparedCondition> out;
    for (const Condition& c : rule.conditions) {
        PreparedCondition p{&c, {}};
        if (c.kind == ConditionKind::department) {
            for (const auto& text : c.texts) p.texts.push_back(unicode::to_lower(unicode::trim_white_space(text)));
        } else if (c.kind == ConditionKind::priority) {
            for (const auto& text : c.texts) p.texts.push_back(unicode::to_lower(text));
        }
        out.push_back(std::move(p));
    }
    return out;
}

bool texts_test(ConditionOp op, const std::vector<std::string>& texts, std::string_view value, bool allow_negative) {
    const bool any = std::find(texts.begin(), texts.end(), value) != texts.end();
    switch (op) {
        case ConditionOp::eq: return !texts.empty() && texts.front() == value;
        case ConditionOp::in: return any;
        case ConditionOp::neq: return allow_negative && (texts.empty() || texts.front() != value);
        case ConditionOp::not_in: return allow_negative && !any;
        default: return false;
    }
}

std::string_view priority_name(consultation::ConsultationPriority priority) {
    return priority == consultation::ConsultationPriority::urgent ? "urgent" : "normal";
}

// `department` is the consultation's department in lower case (worked out once per pass).
bool matches(const std::vector<PreparedCondition>& conditions, UtcTime now,
             const consultation::Consultation& consultation, const std::string& department) {
    for (const PreparedCondition& p : conditions) {
        const Condition& c = *p.condition;
        switch (c.kind) {
            case ConditionKind::max_wait:
                if (!compare_number(static_cast<double>(waited_minutes(consultation.received_at, now)), c.op,
                                    c.minutes)) {
                    return false;
                }
                break;
            case ConditionKind::department:
                if (!texts_test(c.op, p.texts, department, true)) return false;
                break;
            case ConditionKind::priority:
                if (!texts_test(c.op, p.texts, priority_name(consultation.priority), false)) return false;
                break;
            case ConditionKind::accumulation: break;
        }
    }
    return true;
}

}  // namespace

bool consultation_matches_rule(const Rule& rule, UtcTime now, const consultation::Consultation& consultation) {
    return matches(prepare(rule), now, consultation, unicode::to_lower(consultation.department));
}

std::vector<const consultation::Consultation*> match_conditions(const std::vector<consultation::Consultation>& eligible,
                                                                const Rule& rule, UtcTime now) {
    const auto conditions = prepare(rule);
    std::vector<const consultation::Consultation*> out;
    for (const consultation::Consultation& c : eligible) {
        if (matches(conditions, now, c, unicode::to_lower(c.department))) out.push_back(&c);
    }
    return out;
}

bool accumulation_conditions_hold(const Rule& rule, std::uint64_t count) {
    for (const Condition& c : rule.conditions) {
        if (c.kind != ConditionKind::accumulation) continue;
        if (!compare_number(static_cast<double>(count), c.op, static_cast<double>(c.count))) return false;
    }
    return true;
}

// --- The pass ------------------------------------------------------------------------------------------------------

AlarmState compute_alarm_state(const std::vector<consultation::Consultation>& eligible, const std::vector<Rule>& rules,
                               const AlarmState& old, UtcTime now) {
    AlarmState next;
    std::unordered_set<std::string> snoozed_rules;
    for (const SnoozedAlarm& s : old.snoozed) {
        if (s.snooze_until > now) {
            next.snoozed.push_back(s);
            snoozed_rules.insert(s.rule_id);
        }
    }

    std::vector<std::string> departments;  // lower case, made on first need
    std::optional<int> local_minute;
    for (const Rule& rule : rules) {
        if (snoozed_rules.contains(rule.id) || !rule.enabled || eligible.empty() || rule.conditions.empty()) continue;
        if (rule.schedule.kind != ScheduleKind::always) {
            if (!local_minute) local_minute = local_minute_of_day(now);
            if (!schedule_active_at(rule.schedule, *local_minute)) continue;
        }
        const bool per_record = std::any_of(rule.conditions.begin(), rule.conditions.end(),
                                            [](const Condition& c) { return c.kind != ConditionKind::accumulation; });
        std::vector<std::string> ids;
        if (per_record) {
            if (departments.empty()) {
                departments.reserve(eligible.size());
                for (const consultation::Consultation& c : eligible)
                    departments.push_back(unicode::to_lower(c.department));
            }
            const auto conditions = prepare(rule);
            for (std::size_t i = 0; i < eligible.size(); ++i) {
                if (matches(conditions, now, eligible[i], departments[i])) ids.push_back(eligible[i].id);
            }
            if (ids.empty()) continue;
        } else {
            for (const consultation::Consultation& c : eligible) ids.push_back(c.id);
        }
        if (!accumulation_conditions_hold(rule, ids.size())) continue;

        UtcTime triggered_at = now;
        const auto previous = std::find_if(old.active.begin(), old.active.end(),
                                           [&](const ActiveAlarm& a) { return a.rule_id == rule.id; });
        if (previous != old.active.end()) {
            // A rule without the overlay announces again when a new request joins; with the overlay open, the
            // alarm keeps its first time.
            const bool joined = !rule.show_overlay && std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
                return std::find(previous->consultation_ids.begin(), previous->consultation_ids.end(), id) ==
                       previous->consultation_ids.end();
            });
            if (!joined) triggered_at = previous->triggered_at;
        }
        next.active.push_back(ActiveAlarm{rule.id, rule.name, triggered_at, std::move(ids)});
    }
    return next;
}

bool evaluate_alarms(AlarmService& alarm) {
    const UtcTime now = alarm.now();
    std::vector<consultation::Consultation> eligible;
    if (const auto& store = alarm.consultation()) {
        auto consultations = store->lock_consultations();
        for (const auto& [id, c] : *consultations) {
            if (c.status == consultation::ConsultationStatus::pending && !c.notification_read) eligible.push_back(c);
        }
    }
    const std::vector<Rule> rules = alarm.rules();
    const AlarmState old = alarm.state();
    AlarmState next = compute_alarm_state(eligible, rules, old, now);
    if (next == old) return false;
    alarm.store_state(std::move(next));
    return true;
}

// --- JSON form and commands ----------------------------------------------------------------------------------------

namespace {

std::string stamp(UtcTime t) { return format_rfc3339(t, FractionDigits::auto_, UtcSuffix::z); }

template <class Alarm>
nlohmann::ordered_json alarm_json(const Alarm& a) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["ruleId"] = a.rule_id;
    out["ruleName"] = a.rule_name;
    out["triggeredAt"] = stamp(a.triggered_at);
    out["consultationIds"] = a.consultation_ids;
    return out;
}

// The last instant the stamps can show (9999-12-31T23:59:59.999999999Z) and the first (0000-01-01T00:00:00Z).
constexpr std::int64_t last_stamp_second = 253402300799;
constexpr std::int64_t first_stamp_second = -62167219200;

template <class List>
List without_rule(const List& list, const std::string& rule_id) {
    List out;
    for (const auto& a : list) {
        if (a.rule_id != rule_id) out.push_back(a);
    }
    return out;
}

// Steps (d) to (f) of every command: store, evaluate once, answer the state as it then stands.
AlarmState store_evaluate_answer(AlarmService& alarm, AlarmState next) {
    alarm.store_state(std::move(next));
    (void)evaluate_alarms(alarm);
    return alarm.state();
}

}  // namespace

nlohmann::ordered_json alarm_state_json(const AlarmState& state) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    auto active = nlohmann::ordered_json::array();
    for (const ActiveAlarm& a : state.active) active.push_back(alarm_json(a));
    auto snoozed = nlohmann::ordered_json::array();
    for (const SnoozedAlarm& s : state.snoozed) {
        auto entry = alarm_json(s);
        entry["snoozeUntil"] = stamp(s.snooze_until);
        snoozed.push_back(std::move(entry));
    }
    out["active"] = std::move(active);
    out["snoozed"] = std::move(snoozed);
    return out;
}

UtcTime snooze_end(UtcTime now, std::int64_t minutes) {
    std::int64_t offset = 0;
    std::int64_t seconds = 0;
    if (__builtin_mul_overflow(minutes, std::int64_t{60}, &offset) ||
        __builtin_add_overflow(now.unix_seconds, offset, &seconds)) {
        seconds = minutes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    if (seconds > last_stamp_second) return UtcTime{last_stamp_second, 999'999'999};
    if (seconds < first_stamp_second) return UtcTime{first_stamp_second, 0};
    return UtcTime{seconds, now.nanos};
}

void mark_consultations_read(consultation::ConsultationService& store, const std::vector<std::string>& ids) {
    auto consultations = store.lock_consultations();
    for (const std::string& id : ids) {
        if (auto it = consultations->find(id); it != consultations->end()) it->second.notification_read = true;
    }
}

AlarmState alarm_dismiss(AlarmService& alarm, const std::string& rule_id) {
    const AlarmState copy = alarm.state();
    std::vector<std::string> ids;
    for (const ActiveAlarm& a : copy.active) {
        if (a.rule_id == rule_id) {
            ids = a.consultation_ids;
            break;
        }
    }
    AlarmState next{without_rule(copy.active, rule_id), copy.snoozed};
    if (!ids.empty() && alarm.consultation()) mark_consultations_read(*alarm.consultation(), ids);
    return store_evaluate_answer(alarm, std::move(next));
}

AlarmState alarm_dismiss_all(AlarmService& alarm) {
    const AlarmState copy = alarm.state();
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const ActiveAlarm& a : copy.active) {
        for (const std::string& id : a.consultation_ids) {
            if (seen.insert(id).second) ids.push_back(id);
        }
    }
    AlarmState next{{}, copy.snoozed};
    if (!ids.empty() && alarm.consultation()) mark_consultations_read(*alarm.consultation(), ids);
    return store_evaluate_answer(alarm, std::move(next));
}

AlarmState alarm_snooze(AlarmService& alarm, const std::string& rule_id, std::int64_t minutes) {
    const UtcTime until = snooze_end(alarm.now(), minutes);
    const AlarmState copy = alarm.state();
    AlarmState next{without_rule(copy.active, rule_id), without_rule(copy.snoozed, rule_id)};
    for (const ActiveAlarm& a : copy.active) {
        if (a.rule_id == rule_id) {
            next.snoozed.push_back(SnoozedAlarm{a.rule_id, a.rule_name, a.triggered_at, a.consultation_ids, until});
            break;
        }
    }
    return store_evaluate_answer(alarm, std::move(next));
}

AlarmState alarm_cancel_snooze(AlarmService& alarm, const std::string& rule_id) {
    const AlarmState copy = alarm.state();
    AlarmState next{copy.active, without_rule(copy.snoozed, rule_id)};
    return store_evaluate_answer(alarm, std::move(next));
}

// --- The ticker ----------------------------------------------------------------------------------------------------

namespace {

namespace log = services::diagnostics;

// What the ticker tells the log of its failed passes. A rule that fails on every pass would otherwise keep the
// alarms silent without a trace, or fill the log with a line every two seconds: while passes fail, each distinct
// error is written once (at most 32 of them); once passes work again a line says so, and a failure after that is
// a relapse that is written again. The log writer scrubs each line.
class FailedPassLog {
public:
    void failed(const std::string& error) {
        if (written_.contains(error)) return;
        if (written_.size() >= most_errors) {
            if (!told_of_more_) {
                log::error(alarm_log_target, "[alarm] başka değerlendirme hataları da var; bunlar yazılmayacak");
                told_of_more_ = true;
            }
            return;
        }
        written_.insert(error);
        log::error(alarm_log_target, "[alarm] alarm kuralları değerlendirilemedi, alarmlar çalmayabilir: {}", error);
    }

    void succeeded() {
        if (written_.empty()) return;
        written_.clear();
        told_of_more_ = false;
        log::info(alarm_log_target, "[alarm] alarm kuralları yeniden değerlendirilebiliyor");
    }

private:
    static constexpr std::size_t most_errors = 32;
    std::unordered_set<std::string> written_;  // since passes last worked
    bool told_of_more_ = false;
};

}  // namespace

void alarm_ticker(const std::shared_ptr<AlarmService>& alarm, const std::shared_ptr<EventEmitter>& events,
                  std::stop_token stop, AlarmTickerOptions options) {
    using clock = std::chrono::steady_clock;
    const auto period = std::max(options.period, std::chrono::milliseconds(1));
    std::mutex mutex;
    std::condition_variable_any wake;
    auto due = clock::now();
    // The commands change the state and run their own pass, so the ticker's pass finds nothing new after them:
    // what was last sent tells the page's view apart from the state as it stands.
    AlarmState sent;
    FailedPassLog failures;
    while (!stop.stop_requested()) {
        // The ticker never stops on its own: a pass that failed is the next tick's to redo.
        try {
            const bool changed = options.pass(*alarm);
            AlarmState current = alarm->state();
            if ((changed || current != sent) && events) {
                (void)events->emit("alarm:state", alarm_state_json(current));
                sent = std::move(current);
            }
            failures.succeeded();
        } catch (const std::exception& e) {
            failures.failed(e.what());
        } catch (...) {
            failures.failed("bilinmeyen hata");
        }
        due += period;
        if (const auto now = clock::now(); now > due) {
            // Overran: skip to the next point of the grid that is still ahead.
            due += period * ((now - due) / period + 1);
        }
        std::unique_lock lock(mutex);
        wake.wait_until(lock, stop, due, [] { return false; });
    }
}

}  // namespace helvo::services::alarm
