#pragma once
// The alarm service: the active user's alarm rules (from alarm-rules.json in the active data folder), the alarms
// now active or snoozed, and the consultation monitor whose consultations the rules are checked against.
//
// Threading: the rule list and the alarm state each sit behind a lock of their own; every member may be called
// from any thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo {

class ConsultationService;
class EventEmitter;

inline constexpr std::string_view alarm_rules_file_name = "alarm-rules.json";

struct AlarmState {
    std::vector<nlohmann::json> active;
    std::vector<nlohmann::json> snoozed;
};

// The `rules` list of `<folder>/alarm-rules.json`: empty when the file is missing, unreadable or not an object
// with a `rules` array. Never logs, never writes.
std::vector<nlohmann::json> load_alarm_rules_from(const std::filesystem::path& folder);
// The same for the active data folder.
std::vector<nlohmann::json> load_alarm_rules();

class AlarmService {
public:
    AlarmService(std::shared_ptr<ConsultationService> consultation, std::vector<nlohmann::json> rules);

    std::vector<nlohmann::json> rules() const;
    void replace_rules(std::vector<nlohmann::json> rules);
    // A copy of the active and snoozed alarms.
    AlarmState state() const;
    // Changes the alarm state under its lock; `change` must not call back into the service.
    void update_state(const std::function<void(AlarmState&)>& change);
    // Empties the active and snoozed alarms (a change of user: the alarms belonged to the previous one).
    void clear_alarms();

    const std::shared_ptr<ConsultationService>& consultation() const { return consultation_; }

private:
    const std::shared_ptr<ConsultationService> consultation_;
    mutable std::mutex rules_mutex_;
    std::vector<nlohmann::json> rules_;
    mutable std::mutex state_mutex_;
    AlarmState state_;
};

// The state as the page receives it: {"active":[...],"snoozed":[...]}.
nlohmann::json alarm_state_json(const AlarmState& state);

// One evaluation pass; true when it changed the stored state. Matching the rules against the consultations is
// not part of this build yet, so a pass finds nothing to change.
bool evaluate_alarms(AlarmService& alarm);

inline constexpr std::chrono::milliseconds alarm_tick_period{2000};

struct AlarmTickerOptions {
    std::chrono::milliseconds period = alarm_tick_period;
    std::function<bool(AlarmService&)> pass = evaluate_alarms;
};

// The ticker that start-up runs once for the whole life of the program: a pass at once, then one on every point
// of a fixed grid of `period`. A slow pass drops the ticks it overran, so passes never pile up. After a pass that
// changed the state, `alarm:state` carries the state to the page. Returns only when `stop` is requested (tests).
void alarm_ticker(const std::shared_ptr<AlarmService>& alarm, const std::shared_ptr<EventEmitter>& events,
                  std::stop_token stop = {}, AlarmTickerOptions options = {});

}  // namespace helvo
