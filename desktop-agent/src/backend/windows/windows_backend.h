#pragma once
// The agent's desktop on Windows: the factory agent_main uses when it is not started on a fake desktop. No
// Windows header here, so agent.cpp needs none for it.

#include <memory>

#include "backend/backend.h"

namespace helvo::agent::win {

// The factory of UI Automation backends. It keeps the agent-wide reference counter; each worker thread's backend
// joins the multithreaded COM apartment and builds its own client.
std::shared_ptr<BackendFactory> make_windows_backend_factory();

}  // namespace helvo::agent::win
