#pragma once
// The alarm service: the active user's alarm rules (from alarm-rules.json in the active data folder), the alarms
// now active or snoozed, and the consultation monitor whose consultations the rules are checked against.
//
// Threading: the rule list and the alarm state each sit behind a lock of their own; every member may be called
// from any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo {

class ConsultationService;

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

}  // namespace helvo
