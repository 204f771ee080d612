#include "task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A gate that tasks wait on; the test opens it. Waits are bounded so that a fault fails the test instead of
// hanging it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int arrived = 0;

    void arrive_and_wait() {
        std::unique_lock l(m);
        ++arrived;
        cv.notify_all();
        cv.wait_for(l, 20s, [&] { return open; });
    }
    bool wait_arrivals(int n) {
        std::unique_lock l(m);
        return cv.wait_for(l, 20s, [&] { return arrived >= n; });
    }
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

// Commands that wait on the engine with no time-out must not keep later commands from running: the pool grows
// past its warm threads until every blocked task has a thread of its own.
TEST(TaskPool, BlockedTasksNeverStarveLaterOnes) {
    helvo::TaskPool pool({.warm_threads = 1, .max_threads = 64, .idle_timeout = 5s});
    Gate gate;
    constexpr int kBlocked = 12;
    for (int i = 0; i < kBlocked; ++i) pool.spawn([&] { gate.arrive_and_wait(); });
    // A burst of spawns with no pause between them: every task must find a thread.
    ASSERT_TRUE(gate.wait_arrivals(kBlocked)) << "only " << gate.arrived << " tasks started";

    std::atomic<bool> later_ran{false};
    pool.spawn([&] { later_ran = true; });
    for (int i = 0; i < 2000 && !later_ran; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(later_ran);
    gate.release();
    pool.wait_idle();
    EXPECT_EQ(pool.busy_count(), 0u);
}

TEST(TaskPool, CeilingQueuesTasksUntilAThreadFrees) {
    helvo::TaskPool pool({.warm_threads = 1, .max_threads = 2, .idle_timeout = 5s});
    Gate gate;
    std::atomic<int> done{0};
    for (int i = 0; i < 5; ++i)
        pool.spawn([&] {
            gate.arrive_and_wait();
            ++done;
        });
    ASSERT_TRUE(gate.wait_arrivals(2));
    EXPECT_LE(pool.thread_count(), 2u);
    EXPECT_EQ(done.load(), 0);
    gate.release();
    pool.wait_idle();
    EXPECT_EQ(done.load(), 5);
}

TEST(TaskPool, ThrowingTaskIsReportedAndThreadKeepsServing) {
    helvo::TaskPool pool({.warm_threads = 1, .max_threads = 1, .idle_timeout = 5s});
    std::mutex m;
    std::string reported;
    pool.set_panic_handler([&](std::string_view what) {
        std::lock_guard l(m);
        reported = what;
    });
    std::atomic<bool> after{false};
    pool.spawn([] { throw std::runtime_error("kırık görev"); });
    pool.spawn([] { throw 42; });
    pool.spawn([&] { after = true; });
    pool.wait_idle();
    EXPECT_TRUE(after);
    EXPECT_EQ(reported, "unknown exception");
}

TEST(TaskPool, ExtraThreadsEndWhenIdleAndDestructorDrainsQueue) {
    std::atomic<int> done{0};
    {
        helvo::TaskPool pool({.warm_threads = 1, .max_threads = 8, .idle_timeout = 20ms});
        Gate gate;
        for (int i = 0; i < 4; ++i)
            pool.spawn([&] {
                gate.arrive_and_wait();
                ++done;
            });
        ASSERT_TRUE(gate.wait_arrivals(4));
        EXPECT_EQ(pool.thread_count(), 4u);
        gate.release();
        pool.wait_idle();
        for (int i = 0; i < 2000 && pool.thread_count() > 1; ++i) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(pool.thread_count(), 1u);
        // Queued work still runs when the pool is destroyed right after.
        for (int i = 0; i < 3; ++i) pool.spawn([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 7);
}

TEST(TaskPool, TaskMaySpawnFurtherTasks) {
    helvo::TaskPool pool({.warm_threads = 1, .max_threads = 4, .idle_timeout = 5s});
    std::atomic<int> depth{0};
    std::function<void(int)> step = [&](int n) {
        ++depth;
        if (n > 0) pool.spawn([&, n] { step(n - 1); });
    };
    pool.spawn([&] { step(5); });
    for (int i = 0; i < 2000 && depth < 6; ++i) std::this_thread::sleep_for(1ms);
    pool.wait_idle();
    EXPECT_EQ(depth.load(), 6);
}
