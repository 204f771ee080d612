#include "backend/no_desktop.h"

#include "core/errors.h"
#include "core/logging.h"

#ifdef _WIN32
#include "backend/windows/keep_awake.h"
#endif

namespace helvo::agent {

namespace {

#ifndef _WIN32
class LoggedKeepAwake final : public KeepAwake {
public:
    void set_awake(bool on) override {
        log_debug("helvo_desktop_agent::awake", "uyku engeli bu platformda yok (istenen: {})", on ? "açık" : "kapalı");
    }
};
#endif

class NoDesktopFactory final : public BackendFactory {
public:
    explicit NoDesktopFactory(std::string name) : name_(std::move(name)) {}

    std::expected<std::unique_ptr<Backend>, AgentError> create_backend() override {
        return std::unexpected(AgentError::make(ErrorCode::UnsupportedPlatform, no_desktop_backend_message));
    }
    PlatformInfo describe_platform() override { return PlatformInfo{{}, name_}; }
    std::shared_ptr<EventSource> event_source() override { return nullptr; }
    std::shared_ptr<KeepAwake> keep_awake() override {
#ifdef _WIN32
        return make_windows_keep_awake();
#else
        return std::make_shared<LoggedKeepAwake>();
#endif
    }

private:
    std::string name_;
};

}  // namespace

std::shared_ptr<BackendFactory> make_no_desktop_factory(std::string platform_name) {
    return std::make_shared<NoDesktopFactory>(std::move(platform_name));
}

}  // namespace helvo::agent
