#include "observation.h"

namespace helvo::agent {

ObservationSession::ObservationSession(PumpSender sender, std::shared_ptr<WatchSlot> watch, std::thread pump,
                                       std::shared_ptr<PumpOutcome> outcome, uint32_t pid)
    : sender_(std::move(sender)),
      watch_(std::move(watch)),
      pump_(std::move(pump)),
      outcome_(std::move(outcome)),
      pid_(pid) {}

ObservationSession::~ObservationSession() { (void)stop(); }

bool ObservationSession::live() const { return pump_.joinable() && !(outcome_ && outcome_->finished.load()); }

ObservationSummary ObservationSession::stop() {
    if (watch_) {
        if (auto watch = watch_->take_source_stopper()) watch->stop_watch();
    }
    (void)sender_.send(PumpStop{});  // a pump that is gone already does not need it
    if (!pump_.joinable()) return {};
    pump_.join();
    if (!outcome_ || !outcome_->summary) return {};
    return *outcome_->summary;
}

ObservationSummary stop_observation(std::unique_ptr<ObservationSession> session) {
    if (!session) return {};
    return session->stop();
}

}  // namespace helvo::agent
