#include "core/thread_start.h"

#include <utility>

// The thread calls themselves are the platform's (platform/linux, platform/windows).

namespace helvo::agent {

JoinableThread::JoinableThread(JoinableThread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

JoinableThread& JoinableThread::operator=(JoinableThread&& other) noexcept {
    if (this != &other) {
        detach();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

}  // namespace helvo::agent
