#include "services/alarm/alarm.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <string>

#include "common/json.h"
#include "events.h"
#include "services/data_dir.h"

namespace helvo {

std::vector<nlohmann::json> load_alarm_rules_from(const std::filesystem::path& folder) {
    std::ifstream in(folder / std::string(alarm_rules_file_name), std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto value = json::parse(text);
    if (!value || !value->is_object()) return {};
    auto rules = value->find("rules");
    if (rules == value->end() || !rules->is_array()) return {};
    return std::vector<nlohmann::json>(rules->begin(), rules->end());
}

std::vector<nlohmann::json> load_alarm_rules() { return load_alarm_rules_from(services::active_data_dir()); }

AlarmService::AlarmService(std::shared_ptr<ConsultationService> consultation, std::vector<nlohmann::json> rules)
    : consultation_(std::move(consultation)), rules_(std::move(rules)) {}

std::vector<nlohmann::json> AlarmService::rules() const {
    std::lock_guard lock(rules_mutex_);
    return rules_;
}

void AlarmService::replace_rules(std::vector<nlohmann::json> rules) {
    std::lock_guard lock(rules_mutex_);
    rules_ = std::move(rules);
}

AlarmState AlarmService::state() const {
    std::lock_guard lock(state_mutex_);
    return state_;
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

nlohmann::json alarm_state_json(const AlarmState& state) {
    return {{"active", state.active}, {"snoozed", state.snoozed}};
}

bool evaluate_alarms(AlarmService&) { return false; }

void alarm_ticker(const std::shared_ptr<AlarmService>& alarm, const std::shared_ptr<EventEmitter>& events,
                  std::stop_token stop, AlarmTickerOptions options) {
    using clock = std::chrono::steady_clock;
    const auto period = std::max(options.period, std::chrono::milliseconds(1));
    std::mutex mutex;
    std::condition_variable_any wake;
    auto due = clock::now();
    while (!stop.stop_requested()) {
        if (options.pass(*alarm) && events) (void)events->emit("alarm:state", alarm_state_json(alarm->state()));
        due += period;
        if (const auto now = clock::now(); now > due) {
            // Overran: skip to the next point of the grid that is still ahead.
            due += period * ((now - due) / period + 1);
        }
        std::unique_lock lock(mutex);
        wake.wait_until(lock, stop, due, [] { return false; });
    }
}

}  // namespace helvo
