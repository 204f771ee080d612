#pragma once
// The process around the agent, one implementation per operating system. The system's entry (main on Linux,
// wmain on Windows, in platform/<os>/entry.cpp) prepares the process and its arguments and calls
// run_agent_process, which the program defines (main.cpp); the process ends by end_process.
//
// Threading: called from the main thread.

#include <string>
#include <vector>

namespace helvo::agent::platform {

// The program: runs the agent with the command-line arguments (UTF-8, the program name left out) and ends the
// process with its exit code.
[[noreturn]] void run_agent_process(std::vector<std::string> args);

// Ends the process without running atexit handlers or static destructors: the stdin and hotkey threads are
// detached and may still be blocked.
[[noreturn]] void end_process(int code);

// Makes the process per-monitor DPI aware, so that positions are in physical pixels; false when that failed
// (true where there is nothing to set).
bool make_dpi_aware();

}  // namespace helvo::agent::platform
