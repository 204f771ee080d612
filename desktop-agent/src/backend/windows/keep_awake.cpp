#include "backend/windows/keep_awake.h"

#include <windows.h>

#include "core/logging.h"

namespace helvo::agent {

namespace {

class WindowsKeepAwake final : public KeepAwake {
public:
    void set_awake(bool on) override {
        const EXECUTION_STATE flags = on ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS;
        if (SetThreadExecutionState(flags) == 0) {
            log_warn("helvo_desktop_agent::awake", "SetThreadExecutionState başarısız");
        }
    }
};

}  // namespace

std::shared_ptr<KeepAwake> make_windows_keep_awake() { return std::make_shared<WindowsKeepAwake>(); }

}  // namespace helvo::agent
