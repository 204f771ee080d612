#pragma once
// The backend factory of a platform without a desktop backend (Linux without --fake; built on Linux only): it reports the platform
// with no capabilities and no event source, and every backend it would build fails with the same
// UNSUPPORTED_PLATFORM error. Never INTERNAL: that would make the worker rebuild a backend that can never exist,
// request after request. The keep-awake switch only records the wanted state in the debug log.

#include <memory>
#include <string>

#include "backend/backend.h"

namespace helvo::agent {

inline constexpr const char* not_supported_yet_message = "Bu istek henüz desteklenmiyor.";
inline constexpr const char* no_desktop_backend_message =
    "Masaüstü arka ucu bu işletim sisteminde yok. Yalnız Windows'ta ya da --fake ile çalışır.";

std::shared_ptr<BackendFactory> make_no_desktop_factory(std::string platform_name);

}  // namespace helvo::agent
