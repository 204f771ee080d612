#pragma once
// The system-wide emergency-stop hotkey Ctrl+Alt+Shift+S, one implementation per operating system. Linux has no
// system-wide hotkey registration: there it never registers.
//
// Threading: both calls belong to the one thread that owns the hotkey (its messages come to that thread's queue).

#include <functional>

namespace helvo::agent::platform {

// Registers the hotkey for the calling thread; false when it cannot be registered.
bool register_stop_hotkey();

// Runs the calling thread's message loop, calling `on_press` for each press of the hotkey; returns when the queue
// ends (a quit message) or fails. Returns at once where there is no hotkey.
void run_hotkey_loop(const std::function<void()>& on_press);

}  // namespace helvo::agent::platform
