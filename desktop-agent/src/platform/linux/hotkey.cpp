// No system-wide hotkey on Linux.
#include "platform/hotkey.h"

namespace helvo::agent::platform {

bool register_stop_hotkey() { return false; }

void run_hotkey_loop(const std::function<void()>&) {}

}  // namespace helvo::agent::platform
