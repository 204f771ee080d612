#pragma once
// One open observation as the request loop holds it: the channel into its pump thread, the shared slot of the
// running desktop event watch, the pump thread and the target pid. Starting one and the pump itself live in
// observe/; this file only holds and stops.
//
// Threading: an ObservationSession belongs to the request loop. The watch slot is shared with the pump under its
// own lock (whoever takes the watch out first stops it); the pump's outcome is published when its thread ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "backend/backend.h"
#include "core/channel.h"
#include "core/desktop_event.h"

namespace helvo::agent {

struct ObservationSummary {
    uint64_t events = 0;   // observation events the pump wrote
    uint64_t dropped = 0;  // desktop events of other processes it discarded
    bool target_gone = false;
    friend bool operator==(const ObservationSummary&, const ObservationSummary&) = default;
};

// What travels to the pump: desktop events (marks among them) and, last, the end message.
struct PumpStop {};
using PumpMessage = std::variant<DesktopEvent, PumpStop>;
using PumpSender = Sender<PumpMessage>;

// The running watch; the first to take it out stops it.
class WatchSlot {
public:
    explicit WatchSlot(std::unique_ptr<EventWatch> watch) : watch_(std::move(watch)) {}
    std::unique_ptr<EventWatch> take_source_stopper() {
        std::lock_guard lock(mutex_);
        return std::move(watch_);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<EventWatch> watch_;
};

// Set by the pump thread as its last act: the summary, or none when the pump ended by a panic. A pump on a
// detached thread publishes through `publish`, which wakes `wait`.
struct PumpOutcome {
    std::atomic<bool> finished{false};
    std::optional<ObservationSummary> summary;

    void publish(std::optional<ObservationSummary> result) {
        {
            std::lock_guard lock(mutex);
            summary = result;
            finished = true;
        }
        done.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished.load(); });
    }

    std::mutex mutex;
    std::condition_variable done;
};

class ObservationSession {
public:
    // `pump` is the joinable pump thread, or an empty thread when the pump runs detached and is awaited through
    // `outcome`.
    ObservationSession(PumpSender sender, std::shared_ptr<WatchSlot> watch, std::thread pump,
                       std::shared_ptr<PumpOutcome> outcome, uint32_t pid);
    // A session that was not stopped is stopped here.
    ~ObservationSession();
    ObservationSession(const ObservationSession&) = delete;
    ObservationSession& operator=(const ObservationSession&) = delete;

    // Live while the pump is held and has not finished.
    bool live() const;
    uint32_t pid() const { return pid_; }
    // False when the pump no longer listens.
    bool send(PumpMessage message) const { return sender_.send(std::move(message)); }

    // Stops the watch, tells the pump to end, waits for it and returns its summary; none when it ended without
    // one (a panic past its guard) or was already collected.
    std::optional<ObservationSummary> stop();

private:
    PumpSender sender_;
    std::shared_ptr<WatchSlot> watch_;
    std::thread pump_;
    std::shared_ptr<PumpOutcome> outcome_;
    uint32_t pid_;
    bool held_;  // false once stopped
};

// Stops and releases the session; none without a session or without a summary.
std::optional<ObservationSummary> stop_observation(std::unique_ptr<ObservationSession> session);

}  // namespace helvo::agent
