#include "services/consultation/night_duty.h"

#include "platform/sleep_inhibit.h"
#include "services/diagnostics/log.h"

namespace helvo::services::consultation {

namespace log = services::diagnostics;

void update_keep_awake(ConsultationService& service) {
    bool polling = false;
    {
        auto active = service.lock_active_poll();
        polling = active->has_value();
    }
    const bool wanted = polling && service.night_duty.load();
    std::unique_ptr<platform::KeepAwakeRequest> released;
    {
        auto guard = service.lock_keep_awake_guard();
        if (wanted) {
            if (*guard) return;
            auto request = service.keep_awake_requester()(platform::keep_awake_reason);
            if (!request) {
                log::warn(consultation_log_target, "[consultation] keepawake init başarısız (polling devam): {}",
                          request.error());
                return;
            }
            *guard = std::move(*request);
            log::info(consultation_log_target, "[consultation] sistem uyku engelleme aktif (nöbet modu)");
            return;
        }
        released = std::move(*guard);
        // Given back while the lock is still held, so that a new request cannot overlap it.
        if (released) {
            released.reset();
            log::info(consultation_log_target, "[consultation] sistem uyku engelleme bırakıldı");
        }
    }
}

void set_night_duty(ConsultationService& service, bool enabled) {
    service.night_duty.store(enabled);
    update_keep_awake(service);
}

}  // namespace helvo::services::consultation
