#include "services/consultation/night_duty.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "events.h"
#include "platform/sleep_inhibit.h"
#include "services/diagnostics/log.h"

namespace helvo::services::consultation {

namespace log = services::diagnostics;

namespace {

// What the page is told of the keep-awake request: held, or not held with the system's reason when it was refused.
struct KeepAwakeReport {
    bool active = false;
    std::optional<std::string> error;
};

void send_report(ConsultationService& service, const KeepAwakeReport& report) {
    auto events = service.events();
    if (!events) return;
    nlohmann::json payload = {{"active", report.active}, {"error", nullptr}};
    if (report.error) payload["error"] = *report.error;
    (void)events->emit(keep_awake_event, payload);
}

}  // namespace

void update_keep_awake(ConsultationService& service) {
    bool polling = false;
    {
        auto active = service.lock_active_poll();
        polling = active->has_value();
    }
    const bool wanted = polling && service.night_duty.load();
    std::unique_ptr<platform::KeepAwakeRequest> released;
    std::optional<KeepAwakeReport> report;
    {
        auto guard = service.lock_keep_awake_guard();
        if (wanted) {
            if (*guard) return;
            auto request = service.keep_awake_requester()(platform::keep_awake_reason);
            if (!request) {
                log::warn(consultation_log_target, "[consultation] keepawake init başarısız (polling devam): {}",
                          request.error());
                service.keep_awake_failed.store(true);
                report = KeepAwakeReport{false, request.error()};
            } else {
                *guard = std::move(*request);
                service.keep_awake_failed.store(false);
                log::info(consultation_log_target, "[consultation] sistem uyku engelleme aktif (nöbet modu)");
                report = KeepAwakeReport{true, std::nullopt};
            }
        } else {
            released = std::move(*guard);
            // Given back while the lock is still held, so that a new request cannot overlap it.
            if (released) {
                released.reset();
                log::info(consultation_log_target, "[consultation] sistem uyku engelleme bırakıldı");
                report = KeepAwakeReport{};
            }
            // A refusal the page was told of ends with night duty or polling.
            if (service.keep_awake_failed.exchange(false)) report = KeepAwakeReport{};
        }
    }
    if (report) send_report(service, *report);
}

void set_night_duty(ConsultationService& service, bool enabled) {
    service.night_duty.store(enabled);
    update_keep_awake(service);
}

}  // namespace helvo::services::consultation
