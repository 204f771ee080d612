#pragma once
// The alarm service: the active user's alarm rules (rules.h), the alarms now active or snoozed, and the
// consultation monitor whose requests the rules are checked against.
//
// An evaluation pass reads the clock once, copies the pending unread consultations, the rules and the state (each
// under its own lock, one after the other), works out which rules fire on the copies, and stores the new state
// when it differs from the old. The ticker runs a pass every 2 s; the alarm commands change the state and run a
// pass of their own. Two passes may overlap: the later store wins.
//
// Threading: the rule list and the alarm state each sit behind a lock of their own ("alarm rules mutex", "alarm
// state mutex"); no member ever holds two locks, or a lock and the consultation store's, at once. Every member
// and function here may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/rfc3339.h"
#include "services/alarm/rules.h"

namespace helvo {
class EventEmitter;
}
namespace helvo::services::consultation {
class ConsultationService;
struct Consultation;
}  // namespace helvo::services::consultation

namespace helvo::services::alarm {

struct ActiveAlarm {
    std::string rule_id;
    std::string rule_name;
    UtcTime triggered_at;
    std::vector<std::string> consultation_ids;
    bool operator==(const ActiveAlarm&) const = default;
};

struct SnoozedAlarm {
    std::string rule_id;
    std::string rule_name;
    UtcTime triggered_at;
    std::vector<std::string> consultation_ids;
    UtcTime snooze_until;  // the rule may fire again from this instant on
    bool operator==(const SnoozedAlarm&) const = default;
};

struct AlarmState {
    std::vector<ActiveAlarm> active;    // in the order the evaluation found them
    std::vector<SnoozedAlarm> snoozed;  // in the order they were snoozed
    bool operator==(const AlarmState&) const = default;
};

// Where a pass reads the time (tests fix it).
using AlarmClock = std::function<UtcTime()>;

class AlarmService {
public:
    AlarmService(std::shared_ptr<consultation::ConsultationService> consultation, std::vector<Rule> rules);

    std::vector<Rule> rules() const;
    void replace_rules(std::vector<Rule> rules);

    // A copy of the active and snoozed alarms.
    AlarmState state() const;
    void store_state(AlarmState state);
    // Changes the alarm state under its lock; `change` must not call back into the service.
    void update_state(const std::function<void(AlarmState&)>& change);
    // Empties the active and snoozed alarms (a change of user: the alarms belonged to the previous one).
    void clear_alarms();
    // A change of user: the rules are read again from the active data folder (outside every lock, so the file
    // read does not hold up the alarm checks), then the alarms are emptied. The alarms `leaving` snoozed are kept
    // for their return (for the program's run), and the current user's kept ones are snoozed again: an alarm its
    // clinician put off does not ring the moment they sign back in.
    void reload_for_current_user(const std::optional<std::string>& leaving = std::nullopt);

    void set_clock(AlarmClock clock);
    UtcTime now() const;

    const std::shared_ptr<consultation::ConsultationService>& consultation() const { return consultation_; }

private:
    const std::shared_ptr<consultation::ConsultationService> consultation_;
    mutable std::mutex rules_mutex_;
    std::vector<Rule> rules_;
    mutable std::mutex state_mutex_;
    AlarmState state_;
    std::map<std::string, std::vector<SnoozedAlarm>> kept_snoozes_;  // under state_mutex_
    mutable std::mutex clock_mutex_;
    AlarmClock clock_;
};

// --- The evaluation ----------------------------------------------------------------------------------------------

// "HH:MM" as minutes of the day (0..1439): digits with one optional sign per piece, at least one ":", anything after
// a second ":" ignored. "8:5" gives 485, "08:30:59" 510; "24:00", " 8:30", "8" and "8:" give nothing.
std::optional<int> parse_hh_mm(std::string_view text);

// The local hour * 60 + minute of an instant, in the computer's time zone with its daylight-saving rules.
int local_minute_of_day(UtcTime instant);

// Whether the schedule lets a rule fire at minute `m` of the local day; a time that does not parse never blocks.
bool schedule_active_at(const Schedule& schedule, int m);
bool schedule_active_now(const Schedule& schedule, UtcTime now);

bool compare_number(double a, ConditionOp op, double b);

// Whole minutes from `received` to `now`, toward zero (negative for a request from the future).
std::int64_t waited_minutes(UtcTime received, UtcTime now);

// Every maxWait, department and priority condition holds (accumulation is not looked at here).
bool consultation_matches_rule(const Rule& rule, UtcTime now, const consultation::Consultation& consultation);
std::vector<const consultation::Consultation*> match_conditions(const std::vector<consultation::Consultation>& eligible,
                                                                const Rule& rule, UtcTime now);
bool accumulation_conditions_hold(const Rule& rule, std::uint64_t count);

// One pass on copies: the new state from the eligible consultations (pending and unread, in store order), the rules
// and the old state, at `now`.
AlarmState compute_alarm_state(const std::vector<consultation::Consultation>& eligible, const std::vector<Rule>& rules,
                               const AlarmState& old, UtcTime now);

// One pass on the service; true when it stored a changed state.
bool evaluate_alarms(AlarmService& alarm);

// --- The state's JSON form and the commands' steps ---------------------------------------------------------------

// {"active":[{ruleId, ruleName, triggeredAt, consultationIds}],"snoozed":[{..., snoozeUntil}]}, stamps in UTC
// with "Z" and as many fraction digits (0, 3, 6, 9) as they need.
nlohmann::ordered_json alarm_state_json(const AlarmState& state);

// now + minutes, held within the stamps the text form can show (years 0 to 9999): a huge count snoozes until the
// last instant of 9999, a hugely negative one gives a snooze that is already over.
UtcTime snooze_end(UtcTime now, std::int64_t minutes);

// Marks the records read under the store's lock; unknown ids are skipped.
void mark_consultations_read(consultation::ConsultationService& store, const std::vector<std::string>& ids);

// The five commands' work: change the state from a copy, mark records read where the command does, store the new
// lists, run one pass, and answer the state as it then stands.
AlarmState alarm_dismiss(AlarmService& alarm, const std::string& rule_id);
AlarmState alarm_dismiss_all(AlarmService& alarm);
AlarmState alarm_snooze(AlarmService& alarm, const std::string& rule_id, std::int64_t minutes);
AlarmState alarm_cancel_snooze(AlarmService& alarm, const std::string& rule_id);

// --- The ticker --------------------------------------------------------------------------------------------------

inline constexpr std::chrono::milliseconds alarm_tick_period{2000};
inline constexpr std::string_view alarm_log_target = "helvo_lib::services::alarm";

struct AlarmTickerOptions {
    std::chrono::milliseconds period = alarm_tick_period;
    std::function<bool(AlarmService&)> pass = evaluate_alarms;
};

// The ticker that start-up runs once for the whole life of the program: a pass at once, then one on every point
// of a fixed grid of `period`. A slow pass drops the ticks it overran, so passes never pile up. After a pass that
// changed the state, and after a tick that finds the state other than the one it last sent (an alarm command
// changed it: a cancelled snooze's new trigger, a dismissal), `alarm:state` carries the state to the page. A pass
// that throws is logged (each distinct error once, and once the line that passes work again) and the ticker goes on.
// Returns only when `stop` is requested (tests).
void alarm_ticker(const std::shared_ptr<AlarmService>& alarm, const std::shared_ptr<EventEmitter>& events,
                  std::stop_token stop = {}, AlarmTickerOptions options = {});

}  // namespace helvo::services::alarm
