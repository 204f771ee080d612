// Threads on Linux: pthreads with the stack size set and the name given from inside the thread.
#include "core/thread_start.h"

#include <memory>
#include <utility>

#include <pthread.h>

namespace helvo::agent {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Named from inside: the handle of a detached thread may already be stale outside it.
    const std::string short_name = start->name.substr(0, 15);
    (void)pthread_setname_np(pthread_self(), short_name.c_str());
    start->body();
    return nullptr;
}

}  // namespace

bool start_detached_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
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
}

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

}  // namespace helvo::agent
