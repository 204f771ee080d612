// Threads on Windows: _beginthreadex with the stack size as the reserve.
#include "core/thread_start.h"

#include <memory>
#include <utility>

#include <process.h>
#include <windows.h>

namespace helvo::agent {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

unsigned __stdcall thread_entry(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    start->body();
    return 0;
}

}  // namespace

bool start_detached_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
    (void)name;  // the logger keeps the thread's name; older Windows has no call to set it
    // STACK_SIZE_PARAM_IS_A_RESERVATION: the size is the reserve, as the default stack of a thread is.
    uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_entry, start.get(),
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return false;
    start.release();
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
}

void JoinableThread::join() {
    if (!handle_) return;
    HANDLE handle = static_cast<HANDLE>(std::exchange(handle_, nullptr));
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

void JoinableThread::detach() {
    if (handle_) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

std::optional<JoinableThread> start_thread(const std::string& name, std::size_t stack_bytes,
                                           std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
    uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_entry, start.get(),
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return std::nullopt;
    start.release();
    JoinableThread thread;
    thread.handle_ = reinterpret_cast<void*>(handle);
    return thread;
}

}  // namespace helvo::agent
