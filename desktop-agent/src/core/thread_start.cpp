#include "core/thread_start.h"

#include <memory>
#include <utility>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace helvo::agent {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

#ifdef _WIN32
unsigned __stdcall thread_entry(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    start->body();
    return 0;
}
#else
void* thread_entry(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Named from inside: the handle of a detached thread may already be stale outside it.
    const std::string short_name = start->name.substr(0, 15);
    (void)pthread_setname_np(pthread_self(), short_name.c_str());
    start->body();
    return nullptr;
}
#endif

}  // namespace

bool start_detached_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
#ifdef _WIN32
    (void)name;  // the logger keeps the thread's name; older Windows has no call to set it
    // STACK_SIZE_PARAM_IS_A_RESERVATION: the size is the reserve, as the default stack of a thread is.
    uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_entry, start.get(),
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return false;
    start.release();
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
#else
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
    pthread_t thread{};
    if (ok) ok = pthread_create(&thread, &attr, &thread_entry, start.get()) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) return false;
    start.release();
    return true;
#endif
}

JoinableThread::JoinableThread(JoinableThread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

JoinableThread& JoinableThread::operator=(JoinableThread&& other) noexcept {
    if (this != &other) {
        detach();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

#ifdef _WIN32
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
#else
void JoinableThread::join() {
    if (!handle_) return;
    auto* thread = static_cast<pthread_t*>(std::exchange(handle_, nullptr));
    (void)pthread_join(*thread, nullptr);
    delete thread;
}

void JoinableThread::detach() {
    if (!handle_) return;
    auto* thread = static_cast<pthread_t*>(std::exchange(handle_, nullptr));
    (void)pthread_detach(*thread);
    delete thread;
}

std::optional<JoinableThread> start_thread(const std::string& name, std::size_t stack_bytes,
                                           std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return std::nullopt;
    auto thread = std::make_unique<pthread_t>();
    bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_create(thread.get(), &attr, &thread_entry, start.get()) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) return std::nullopt;
    start.release();
    JoinableThread joinable;
    joinable.handle_ = thread.release();
    return joinable;
}
#endif

}  // namespace helvo::agent
