#pragma once
// Replacing the engine after a package was installed or removed: the engine is asked whether the change needs a
// fresh process, and is restarted at once when nothing would be disturbed (no HBYS session open, no run in flight,
// the consultation monitor idle), later when a run is still going on, or not at all.
//
// Threading: every function may be called from any thread. Restarts run one after the other under the manager's
// restart lock, which automation_run holds while it starts a run; the restart epoch turns the second of two
// restarts that waited for each other into AlreadyRestarted. At most one deferred task exists (restart_pending).
// The waits here block their thread; they run on the task pool, which grows rather than starve.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "services/engine/bridge.h"

namespace helvo::services::consultation {
class ConsultationService;
}

namespace helvo::services::engine {

enum class RestartDecision { nothing, restart_now, restart_after_run };
enum class RestartOutcome { restarted, already_restarted, busy };

// "Nothing", "RestartNow", "RestartAfterRun": the names the log uses.
std::string_view restart_decision_name(RestartDecision decision);

// Tells the engine of a changed package and restarts it when needed. Answers "none", "deferred", "restarted" or
// "failed"; callers go on the same way whatever the answer.
std::string apply_package_change(const std::shared_ptr<SidecarManager>& manager,
                                 const std::shared_ptr<consultation::ConsultationService>& consultation,
                                 const std::string& automation_id);

// Asks the engine ("automation.packageChanged") and decides.
RestartDecision check_package_change(SidecarManager& manager, consultation::ConsultationService* consultation,
                                     const std::string& automation_id);

// Starts the deferred restart task unless one exists.
void spawn_deferred_restart(const std::shared_ptr<SidecarManager>& manager,
                            const std::shared_ptr<consultation::ConsultationService>& consultation,
                            const std::string& automation_id);

// Stops the engine and starts it again from its last spawn parameters, then waits for its readiness.
std::expected<RestartOutcome, SidecarError> restart_engine(SidecarManager& manager);

}  // namespace helvo::services::engine
