#pragma once
// The Windows keep-awake switch: SetThreadExecutionState on the calling thread (only "guc" calls it, since the
// request belongs to the thread that made it).

#include <memory>

#include "backend/backend.h"

namespace helvo::agent {

std::shared_ptr<KeepAwake> make_windows_keep_awake();

}  // namespace helvo::agent
