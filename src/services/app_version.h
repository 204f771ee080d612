#pragma once
// This program's version, as the diagnostics bundle, the usage records, the updater and the engine see it.

#include <string_view>

namespace helvo::services {

inline constexpr std::string_view helvo_app_version = "0.8.3";

}  // namespace helvo::services
