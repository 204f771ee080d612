#include "drive_control.h"

#include "agent.h"
#include "hotkey.h"
#include "logging.h"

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

std::expected<nlohmann::json, AgentError> handle_drive_resume(Agent& agent) {
    if (agent.drive->busy.load()) {
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, "Sürüş adımı bitmeden devam edilemez."));
    }
    agent.drive->stopped.exchange(false);
    log_info("helvo_desktop_agent::agent", "sürüş yeniden açıldı (drive.resume)");
    return nlohmann::json{{"stopped", false}};
}

nlohmann::json handle_drive_status(const Agent& agent) {
    const DriveControl& drive = *agent.drive;
    const auto last = drive.last();
    return {
        {"stopped", drive.stopped.load()},
        {"busy", drive.busy.load()},
        {"steps", drive.steps.load()},
        {"last", last ? *last : nlohmann::json(nullptr)},
        {"inputAllowed", agent.allow_input},
        {"clipboardAllowed", agent.allow_clipboard},
        {"hotkeyRegistered", hotkey_registered()},
    };
}

std::expected<nlohmann::json, AgentError> handle_drive_stop(Agent& agent) {
    agent.drive->raise_stop();
    log_warn("helvo_desktop_agent::agent", "sürüş durduruldu (drive.stop)");
    return nlohmann::json{{"stopped", true}};
}

}  // namespace helvo::agent
