#pragma once
// The consultation monitor's shared object: the consultations fetched so far, the active polling settings, the
// count of automations running (polls wait while it is above zero) and the night-duty flag.
//
// Threading: the store is reached only through lock(); the counter and the flag are atomics read without a lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo {

// What a running poll asks the HBYS for.
struct PollConfig {
    std::string account_id;
    std::uint32_t birim_id = 0;
    std::uint64_t interval_secs = 60;
};

struct ConsultationStore {
    std::vector<nlohmann::json> consultations;
    std::optional<PollConfig> poll;  // set while polling runs
};

class ConsultationService {
public:
    ConsultationService() = default;

    std::unique_lock<std::mutex> lock_consultations(ConsultationStore*& store);

    // The monitor counts as busy while polling is configured or night duty is on.
    bool is_busy();

    std::atomic<std::uint64_t> running_automations{0};
    std::atomic<bool> night_duty{false};

private:
    std::mutex mutex_;
    ConsultationStore store_;
};

}  // namespace helvo
