#include <cstdlib>

#include "platform/cloud_standin_route.h"

namespace helvo::platform {

std::optional<CloudStandinRoute> cloud_standin_route() {
    static const std::optional<CloudStandinRoute> route = []() -> std::optional<CloudStandinRoute> {
        const char* proxy = std::getenv("HELVO_CLOUD_STANDIN");
        if (proxy == nullptr || *proxy == '\0') return std::nullopt;
        const char* certificate = std::getenv("HELVO_CLOUD_STANDIN_CERT");
        return CloudStandinRoute{proxy, certificate != nullptr ? certificate : ""};
    }();
    return route;
}

}  // namespace helvo::platform
