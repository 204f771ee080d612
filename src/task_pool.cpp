#include "task_pool.h"

#include <pthread.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace helvo {

struct TaskPool::Shared {
    TaskPoolOptions options;
    mutable std::mutex mutex;
    std::condition_variable work_ready;       // a task was queued, or the pool stops
    mutable std::condition_variable changed;  // a task ended or a thread ended
    std::deque<Task> queue;
    std::size_t live = 0;  // threads alive
    std::size_t idle = 0;  // threads waiting for work and not yet claimed by a queued task
    std::size_t busy = 0;  // threads running a task
    bool stopping = false;
    PanicHandler on_panic;
};

namespace {

void default_panic(std::string_view what) {
    std::fprintf(stderr, "[helvo] görev beklenmedik biçimde sona erdi: %.*s\n", static_cast<int>(what.size()),
                 what.data());
}

}  // namespace

TaskPool::TaskPool(TaskPoolOptions options) : shared_(std::make_shared<Shared>()) {
    if (options.max_threads == 0) options.max_threads = 1;
    if (options.warm_threads > options.max_threads) options.warm_threads = options.max_threads;
    shared_->options = options;
    shared_->on_panic = default_panic;
}

TaskPool::~TaskPool() {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->work_ready.notify_all();
    shared_->changed.wait(lock, [&] { return shared_->live == 0; });
}

bool TaskPool::spawn(Task task) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->stopping) return false;
    shared_->queue.push_back(std::move(task));
    // Every queued task needs a thread of its own that is free now; a waiting thread that has been woken but has
    // not yet taken its task still counts as idle, so the comparison holds for bursts of spawns.
    if (shared_->queue.size() <= shared_->idle) {
        shared_->work_ready.notify_one();
        return true;
    }
    if (shared_->live < shared_->options.max_threads) {
        ++shared_->live;
        try {
            std::thread(worker_loop, shared_).detach();
        } catch (const std::system_error&) {
            // No thread could be started: the task waits for a thread to free up.
            --shared_->live;
        }
    }
    return true;
}

void TaskPool::worker_loop(std::shared_ptr<Shared> shared) {
    pthread_setname_np(pthread_self(), "helvo-task");
    std::unique_lock lock(shared->mutex);
    for (;;) {
        if (!shared->queue.empty()) {
            Task task = std::move(shared->queue.front());
            shared->queue.pop_front();
            ++shared->busy;
            PanicHandler on_panic = shared->on_panic;
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                if (on_panic) on_panic(e.what());
            } catch (...) {
                if (on_panic) on_panic("unknown exception");
            }
            task = nullptr;  // release what the task captured before counting it as done
            lock.lock();
            --shared->busy;
            shared->changed.notify_all();
            continue;
        }
        if (shared->stopping) break;
        ++shared->idle;
        const bool woken = shared->work_ready.wait_for(lock, shared->options.idle_timeout,
                                                       [&] { return !shared->queue.empty() || shared->stopping; });
        --shared->idle;
        if (!woken && shared->live > shared->options.warm_threads) break;
    }
    --shared->live;
    shared->changed.notify_all();
}

void TaskPool::wait_idle() const {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return shared_->queue.empty() && shared_->busy == 0; });
}

void TaskPool::set_panic_handler(PanicHandler handler) {
    std::lock_guard lock(shared_->mutex);
    shared_->on_panic = std::move(handler);
}

std::size_t TaskPool::thread_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->live;
}

std::size_t TaskPool::busy_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

TaskPool& shared_task_pool() {
    static TaskPool* pool = new TaskPool();
    return *pool;
}

}  // namespace helvo
