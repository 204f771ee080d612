#include "backend/linux/no_desktop.h"

#include "backend/platform_backend.h"
#include "core/errors.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

class LoggedKeepAwake final : public KeepAwake {
public:
    void set_awake(bool on) override {
        log_debug("helvo_desktop_agent::awake", "uyku engeli bu platformda yok (istenen: {})", on ? "açık" : "kapalı");
    }
};

class NoDesktopFactory final : public BackendFactory {
public:
    explicit NoDesktopFactory(std::string name) : name_(std::move(name)) {}

    std::expected<std::unique_ptr<Backend>, AgentError> create_backend() override {
        return std::unexpected(AgentError::make(ErrorCode::UnsupportedPlatform, no_desktop_backend_message));
    }
    PlatformInfo describe_platform() override { return PlatformInfo{{}, name_}; }
    std::shared_ptr<EventSource> event_source() override { return nullptr; }
    std::shared_ptr<KeepAwake> keep_awake() override { return std::make_shared<LoggedKeepAwake>(); }

private:
    std::string name_;
};

}  // namespace

std::shared_ptr<BackendFactory> make_no_desktop_factory(std::string platform_name) {
    return std::make_shared<NoDesktopFactory>(std::move(platform_name));
}

std::shared_ptr<BackendFactory> make_platform_backend_factory() { return make_no_desktop_factory("linux"); }

}  // namespace helvo::agent
