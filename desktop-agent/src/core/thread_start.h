#pragma once
// Starting a detached thread with a chosen stack size. std::thread cannot set one, and the worker thread needs the
// same stack on Linux and in the Windows build (UI Automation calls nest deeply), so this goes through the
// platform's own thread call.
//
// Threading: may be called from any thread; the body runs on the new thread and owns everything it captured.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace helvo::agent {

// Starts `body` on a new detached thread with `stack_bytes` of stack. `name` is given to the platform as the
// thread's name where it takes one (cut to 15 bytes on Linux). False when the thread could not be started; the
// body is then destroyed unrun.
bool start_detached_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body);

// A started thread that its starter may wait for. Dropping it without join() lets the thread run on (detached).
// Threading: join and detach are called by the thread that holds it, at most one of them, once.
class JoinableThread {
public:
    JoinableThread() = default;
    JoinableThread(JoinableThread&& other) noexcept;
    JoinableThread& operator=(JoinableThread&& other) noexcept;
    JoinableThread(const JoinableThread&) = delete;
    JoinableThread& operator=(const JoinableThread&) = delete;
    ~JoinableThread() { detach(); }

    bool joinable() const { return handle_ != nullptr; }
    // Waits for the thread to end.
    void join();
    // Lets the thread go.
    void detach();

private:
    friend std::optional<JoinableThread> start_thread(const std::string&, std::size_t, std::function<void()>);
    void* handle_ = nullptr;  // the platform's thread handle
};

// Like start_detached_thread, but the thread can be joined; none when it could not be started.
std::optional<JoinableThread> start_thread(const std::string& name, std::size_t stack_bytes,
                                           std::function<void()> body);

}  // namespace helvo::agent
