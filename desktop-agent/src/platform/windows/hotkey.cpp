// The hotkey on Windows: RegisterHotKey for the thread, WM_HOTKEY from its message queue.
#include "platform/hotkey.h"

#include <windows.h>

namespace helvo::agent::platform {

namespace {

constexpr int hotkey_id = 3085;

}  // namespace

bool register_stop_hotkey() {
    return RegisterHotKey(nullptr, hotkey_id, MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x53) != 0;
}

void run_hotkey_loop(const std::function<void()>& on_press) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_HOTKEY && msg.wParam == static_cast<WPARAM>(hotkey_id)) on_press();
    }
}

}  // namespace helvo::agent::platform
