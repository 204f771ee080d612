#include "core/clipboard_lock.h"

namespace helvo::agent {

std::mutex& clipboard_lock() {
    // Never destroyed: a detached thread of an abandoned worker may still hold it while the process ends.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace helvo::agent
