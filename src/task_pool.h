#pragma once
// The task pool on which asynchronous commands and background jobs of helvo run.
//
// Tasks may block for a long time: a command can wait on the engine with no time-out at all (a run, an HBYS
// session attach). So the pool never lets a queued task wait behind blocked ones: when no thread is free, it starts
// another one, up to a generous ceiling; threads beyond the warm ones end after a spell of idleness.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace helvo {

struct TaskPoolOptions {
    std::size_t warm_threads = 2;   // kept alive while idle
    std::size_t max_threads = 256;  // beyond this, tasks wait in the queue
    std::chrono::milliseconds idle_timeout{30'000};
};

// Threading: spawn, wait_idle and the counters may be called from any thread, including from inside a task.
// Tasks run concurrently on the pool's threads; a task that throws is caught at the thread's edge and reported
// through the panic handler, and the thread goes on serving.
class TaskPool {
public:
    using Task = std::move_only_function<void()>;
    using PanicHandler = std::function<void(std::string_view what)>;

    explicit TaskPool(TaskPoolOptions options = {});
    // Stops taking tasks, lets the queued and running ones finish and waits for every thread to end.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues the task, detached: nobody waits for it and it cannot be cancelled. False once the pool is stopping.
    bool spawn(Task task);

    // Blocks until the queue is empty and no task runs (tests and the bridge's orderly end).
    void wait_idle() const;

    // Replaces the handler that hears of tasks that threw (by default a line on standard error).
    void set_panic_handler(PanicHandler handler);

    std::size_t thread_count() const;
    std::size_t busy_count() const;

private:
    struct Shared;
    static void worker_loop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

// The program's shared pool, created on first use. It is never destroyed: threads still blocked at exit must not
// hold up the end of the process, so programs flush what they write and end with quick_exit or return after
// wait_idle.
TaskPool& shared_task_pool();

}  // namespace helvo
