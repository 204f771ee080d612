#pragma once
// Starting the program anew in place of the running process, with the arguments it was started with.

#include <string>

namespace helvo::platform {

// Replaces the process with a fresh start of the same program and arguments. Returns only when that failed, with
// the system's description of the failure.
// Threading: any thread; every other thread ends with the old process image.
std::string restart_current_process();

}  // namespace helvo::platform
