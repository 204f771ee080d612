// The process on Windows.
#include "platform/process.h"

#include <cstdint>
#include <cstdlib>

#include <windows.h>

namespace helvo::agent::platform {

// mingw's runtime has no quick_exit; neither runs atexit handlers or static destructors.
void end_process(int code) { std::_Exit(code); }

bool make_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto set_context = user32 ? reinterpret_cast<SetContext>(
                                    reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                              : nullptr;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 is the context value -4.
    return set_context && set_context(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
}

}  // namespace helvo::agent::platform
