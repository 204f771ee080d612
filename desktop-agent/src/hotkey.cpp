#include "hotkey.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "core/logging.h"
#include "platform/hotkey.h"

namespace helvo::agent {

namespace {

constexpr const char* imp_target = "helvo_desktop_agent::hotkey::imp";

void run_hotkey(std::shared_ptr<DriveControl> drive, MessageWriter writer) {
    run_thread_body("hotkey", [&] {
        if (!platform::register_stop_hotkey()) {
            log_warn(imp_target, "acil durdurma kısayolu kaydedilemedi (başka bir uygulama kullanıyor olabilir)");
            return;
        }
        set_hotkey_registered(true);
        log_info(imp_target, "acil durdurma kısayolu kaydedildi");
        platform::run_hotkey_loop([&] { on_hotkey_pressed(*drive, writer); });
        set_hotkey_registered(false);
    });
}

}  // namespace

void on_hotkey_pressed(DriveControl& drive, const MessageWriter& writer) {
    drive.raise_stop();
    log_warn("helvo_desktop_agent::hotkey", "sürüş acil durdurma kısayoluyla durduruldu");
    (void)write_message(writer, event_message("drive.stopped", nlohmann::json{{"source", "hotkey"}}));
}

void start_hotkey_thread(std::shared_ptr<DriveControl> drive, MessageWriter writer) {
    try {
        std::thread(run_hotkey, std::move(drive), std::move(writer)).detach();
    } catch (const std::system_error&) {
        log_warn(imp_target, "acil durdurma kısayolu iş parçacığı başlatılamadı");
    }
}

}  // namespace helvo::agent
