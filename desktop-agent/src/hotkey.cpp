#include "hotkey.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "core/logging.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace helvo::agent {

namespace {

constexpr const char* imp_target = "helvo_desktop_agent::hotkey::imp";

#ifdef _WIN32
constexpr int hotkey_id = 3085;

bool register_hotkey() {
    return RegisterHotKey(nullptr, hotkey_id, MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x53) != 0;
}

// Fetches every message of this thread's queue; returns when the queue ends (a quit message) or fails.
template <class OnPress>
void message_loop(OnPress&& on_press) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_HOTKEY && msg.wParam == static_cast<WPARAM>(hotkey_id)) on_press();
    }
}
#else
// No system-wide hotkey on Linux.
bool register_hotkey() { return false; }
template <class OnPress>
void message_loop(OnPress&&) {}
#endif

void run_hotkey(std::shared_ptr<DriveControl> drive, MessageWriter writer) {
    run_thread_body("hotkey", [&] {
        if (!register_hotkey()) {
            log_warn(imp_target, "acil durdurma kısayolu kaydedilemedi (başka bir uygulama kullanıyor olabilir)");
            return;
        }
        set_hotkey_registered(true);
        log_info(imp_target, "acil durdurma kısayolu kaydedildi");
        message_loop([&] { on_hotkey_pressed(*drive, writer); });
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
