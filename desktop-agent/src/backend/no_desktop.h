#pragma once
// The backend factory of a platform without a desktop backend (Linux without --fake): it reports the platform
// "linux" with no capabilities and no event source, and every backend it would build fails. The keep-awake switch
// only records the wanted state in the debug log.

#include <memory>
#include <string>

#include "backend/backend.h"

namespace helvo::agent {

inline constexpr const char* not_supported_yet_message = "Bu istek henüz desteklenmiyor.";

std::shared_ptr<BackendFactory> make_no_desktop_factory(std::string platform_name);

}  // namespace helvo::agent
