// The process on Linux.
#include "platform/process.h"

#include <cstdlib>

namespace helvo::agent::platform {

void end_process(int code) { std::quick_exit(code); }

// Positions on Linux come from the fake desktop, which has no scaling.
bool make_dpi_aware() { return true; }

}  // namespace helvo::agent::platform
