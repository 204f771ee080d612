#pragma once
// Polling the unit's consultation requests: one task per start asks the engine ("consultation.fetch"), merges
// the answer into the store and tells the page what happened. A task holds no thread while it waits between cycles
// or while its request is out: the wait is a timer entry and the reply completes the cycle from the engine's
// reader. A task ends at the check of its next cycle once polling was stopped or started again.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/consultation/consultation.h"

namespace helvo {
struct AppState;
}
namespace helvo::services::engine {
class SidecarManager;
}

namespace helvo::services::consultation {

// The interval a start settles on: absent gives 60, 0 to 5 give 5.
std::uint64_t settle_poll_interval(std::optional<std::uint64_t> interval_secs);

// The wait before the next cycle, in seconds: the interval with a jitter of a tenth either way (rounded, halves
// away from zero), never below 5 and never wrapping for huge intervals.
std::uint64_t poll_tick(std::uint64_t interval_secs, const PollRandom& random);

// "HBYS URL ayarlanmamış" when no address is configured. The poll is for the user served now: `still_theirs` says
// whether that user is still served. A reply that comes back once its user left is dropped with a line in the log:
// nothing of it reaches the store, the page or the alarms (one that comes back after a stop or restart by the same
// user is still taken once).
std::expected<void, std::string> start_polling(AppState& state, const std::string& account_id, std::uint32_t birim_id,
                                               std::optional<std::uint64_t> interval_secs,
                                               std::function<bool()> still_theirs);
void stop_polling(ConsultationService& service);

}  // namespace helvo::services::consultation
