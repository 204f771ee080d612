#pragma once
// The drive state every drive request shares: the stop flag, the one-job-at-a-time flag, the count of recorded
// outcomes and the latest outcome's summary.
//
// Threading: shared (std::shared_ptr) by the request loop, the stdin reader, the hotkey thread, the keep-awake
// stop probe and drive jobs on the worker thread. `stopped`, `busy` and `steps` are atomics; `last` is read and
// replaced only under its own mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <expected>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/errors.h"

namespace helvo::agent {

class DriveControl {
public:
    std::atomic<uint64_t> steps{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> busy{false};

    // Raises `stopped` and wakes every drive wait at once.
    void raise_stop();
    // Wakes the drive waits to look again at what they wait for: called after raising a job's `cancelled` or
    // user-input flag, and for each desktop event an arrival watch queues.
    void wake();
    // Waits until `woken` holds or `until` has passed. `woken` is tested under the wake lock, so a wake() that
    // follows its last false answer is never missed.
    void wait_until(std::chrono::steady_clock::time_point until, const std::function<bool()>& woken);

    // Adds one to `steps` and makes `summary` the latest outcome.
    void record(nlohmann::json summary);
    // A copy of the latest summary; none before the first outcome.
    std::optional<nlohmann::json> last() const;

private:
    std::mutex wake_mutex_;
    std::condition_variable wake_cv_;
    mutable std::mutex last_mutex_;
    std::optional<nlohmann::json> last_;
};

// The same STOPPED outcome every time: the answer of drive requests while the stop flag is up.
nlohmann::json stopped_outcome();

inline constexpr const char* emergency_stop_hotkey_text = "Ctrl+Alt+Shift+S";
// Whether the emergency-stop hotkey is registered system-wide at the moment; the hotkey thread sets it, any thread
// may read it.
bool hotkey_registered();
void set_hotkey_registered(bool on);

}  // namespace helvo::agent
