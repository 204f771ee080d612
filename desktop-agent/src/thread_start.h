#pragma once
// Starting a detached thread with a chosen stack size. std::thread cannot set one, and the worker thread needs the
// same stack on Linux and in the Windows build (UI Automation calls nest deeply), so this goes through the
// platform's own thread call.
//
// Threading: may be called from any thread; the body runs on the new thread and owns everything it captured.

#include <cstddef>
#include <functional>
#include <string>

namespace helvo::agent {

// Starts `body` on a new detached thread with `stack_bytes` of stack. `name` is given to the platform as the
// thread's name where it takes one (cut to 15 bytes on Linux). False when the thread could not be started; the
// body is then destroyed unrun.
bool start_detached_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body);

}  // namespace helvo::agent
