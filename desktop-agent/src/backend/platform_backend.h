#pragma once
// The backend factory of the system the agent was built for: the UI Automation backend on Windows
// (backend/windows/), the no-desktop factory elsewhere (backend/linux/). CMake compiles the one of the target.

#include <memory>

#include "backend/backend.h"

namespace helvo::agent {

std::shared_ptr<BackendFactory> make_platform_backend_factory();

}  // namespace helvo::agent
