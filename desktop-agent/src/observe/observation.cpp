#include "observe/observation.h"

namespace helvo::agent {

ObservationSession::ObservationSession(PumpSender sender, std::shared_ptr<WatchSlot> watch, std::thread pump,
                                       std::shared_ptr<PumpOutcome> outcome, uint32_t pid)
    : sender_(std::move(sender)),
      watch_(std::move(watch)),
      pump_(std::move(pump)),
      outcome_(std::move(outcome)),
      pid_(pid),
      held_(pump_.joinable() || outcome_ != nullptr) {}

ObservationSession::~ObservationSession() { (void)stop(); }

bool ObservationSession::live() const { return held_ && !(outcome_ && outcome_->finished.load()); }

std::optional<ObservationSummary> ObservationSession::stop() {
    if (watch_) {
        if (auto watch = watch_->take_source_stopper()) watch->stop_watch();
    }
    (void)sender_.send(PumpStop{});  // a pump that is gone already does not need it
    if (!held_) return std::nullopt;
    held_ = false;
    if (pump_.joinable()) {
        pump_.join();
    } else if (outcome_) {
        outcome_->wait();
    }
    // The channel's sender goes with the stop, so the pump's channel closes with it.
    sender_ = PumpSender();
    if (!outcome_) return std::nullopt;
    std::lock_guard lock(outcome_->mutex);
    return outcome_->summary;
}

std::optional<ObservationSummary> stop_observation(std::unique_ptr<ObservationSession> session) {
    if (!session) return std::nullopt;
    return session->stop();
}

}  // namespace helvo::agent
