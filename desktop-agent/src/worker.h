#pragma once
// The worker record as far as the request loop needs it: the backend factory and the count of worker threads
// abandoned after a time-out. The worker thread itself, its jobs and worker calls extend this record; until they
// exist nothing is ever abandoned and the count stays 0.
//
// Threading: shared by the request loop, the observation pump and drive jobs; every member takes the lock.

#include <cstdint>
#include <memory>
#include <mutex>

#include "backend/backend.h"

namespace helvo::agent {

// At this many abandoned threads the agent ends with agent.recycle so that its starter launches a fresh one.
inline constexpr uint64_t recycle_threshold = 4;

class Worker {
public:
    explicit Worker(std::shared_ptr<BackendFactory> factory) : factory_(std::move(factory)) {}

    std::shared_ptr<BackendFactory> factory() const {
        std::lock_guard lock(mutex_);
        return factory_;
    }
    uint64_t abandoned() const {
        std::lock_guard lock(mutex_);
        return abandoned_;
    }
    // Called when a worker thread is left behind after a time-out.
    void note_abandoned() {
        std::lock_guard lock(mutex_);
        ++abandoned_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<BackendFactory> factory_;
    uint64_t abandoned_ = 0;
};

}  // namespace helvo::agent
