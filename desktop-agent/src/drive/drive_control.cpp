#include "drive/drive_control.h"

#include <atomic>

namespace helvo::agent {

void DriveControl::record(nlohmann::json summary) {
    steps.fetch_add(1);
    std::lock_guard lock(last_mutex_);
    last_ = std::move(summary);
}

std::optional<nlohmann::json> DriveControl::last() const {
    std::lock_guard lock(last_mutex_);
    return last_;
}

nlohmann::json stopped_outcome() {
    return {
        {"ok", false},
        {"reason", "STOPPED"},
        {"system", true},
        {"message", "Sürüş durduruldu."},
        {"detail", nlohmann::json::object()},
        {"interruptions", nlohmann::json::array()},
        {"elapsedMs", 0},
        {"data", {{"confirmations", nlohmann::json::array()}}},
    };
}

void DriveControl::raise_stop() {
    stopped.store(true, std::memory_order_seq_cst);
    wake();
}

void DriveControl::wake() {
    // Taken and released: a waiter between its test and its sleep holds the lock, so the notification finds it
    // asleep.
    { std::lock_guard lock(wake_mutex_); }
    wake_cv_.notify_all();
}

void DriveControl::wait_until(std::chrono::steady_clock::time_point until, const std::function<bool()>& woken) {
    std::unique_lock lock(wake_mutex_);
    wake_cv_.wait_until(lock, until, woken);
}

namespace {
std::atomic<bool> hotkey_on{false};
}  // namespace

bool hotkey_registered() { return hotkey_on.load(); }
void set_hotkey_registered(bool on) { hotkey_on.store(on); }

}  // namespace helvo::agent
