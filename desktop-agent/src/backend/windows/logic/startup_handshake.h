#pragma once
// The start-up handshake of the backend's helper threads (the input watcher, the desktop event thread): the
// thread reports once, over a one-shot channel, either what its starter needs (its thread id) or the error that
// stopped its set-up; the starter waits a bounded time. A thread that reports after its starter gave up learns so
// from report() and must undo its set-up and end by itself, since nobody will ever stop it.
//
// Threading: the reporter belongs to the started thread, the waiter to the starter; the state between them is
// guarded by one mutex.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "core/errors.h"

namespace helvo::agent::win {

namespace startup_detail {
template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::expected<T, AgentError>> report;
    bool reporter_gone = false;
    bool waiter_gone = false;
};
}  // namespace startup_detail

template <class T>
class StartupReporter {
public:
    explicit StartupReporter(std::shared_ptr<startup_detail::State<T>> state) : state_(std::move(state)) {}
    StartupReporter(StartupReporter&&) noexcept = default;
    StartupReporter& operator=(StartupReporter&&) noexcept = default;
    StartupReporter(const StartupReporter&) = delete;
    StartupReporter& operator=(const StartupReporter&) = delete;
    // A thread that ends (or throws) before reporting closes the channel: its starter stops waiting at once.
    ~StartupReporter() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->reporter_gone = true;
        }
        state_->ready.notify_all();
    }

    // Sends the one report. False when the starter has stopped waiting: the thread is on its own.
    bool report(std::expected<T, AgentError> value) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->waiter_gone) return false;
            state_->report = std::move(value);
        }
        state_->ready.notify_all();
        return true;
    }

private:
    std::shared_ptr<startup_detail::State<T>> state_;
};

template <class T>
class StartupWaiter {
public:
    explicit StartupWaiter(std::shared_ptr<startup_detail::State<T>> state) : state_(std::move(state)) {}

    // The report, or none when nothing came within `wait` or the thread ended without one. From then on a late
    // report is refused.
    std::optional<std::expected<T, AgentError>> wait_for(std::chrono::steady_clock::duration wait) {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait_for(lock, wait, [&] { return state_->report.has_value() || state_->reporter_gone; });
        state_->waiter_gone = true;
        return std::exchange(state_->report, std::nullopt);
    }

private:
    std::shared_ptr<startup_detail::State<T>> state_;
};

template <class T>
std::pair<StartupReporter<T>, StartupWaiter<T>> make_startup_channel() {
    auto state = std::make_shared<startup_detail::State<T>>();
    return {StartupReporter<T>(state), StartupWaiter<T>(state)};
}

inline constexpr std::chrono::seconds startup_wait{5};

// The starter's side after the thread was started: the thread's report; on an error report the thread is joined
// and the error returned; on silence the thread is let go, `on_silence` runs (it logs) and the answer is INTERNAL
// with `silence_text`. `Thread` has join() and detach().
template <class T, class Thread>
std::expected<T, AgentError> await_startup(StartupWaiter<T>& waiter, Thread& thread,
                                           std::chrono::steady_clock::duration wait, std::string_view silence_text,
                                           const std::function<void()>& on_silence = {}) {
    std::optional<std::expected<T, AgentError>> report = waiter.wait_for(wait);
    if (!report) {
        thread.detach();
        if (on_silence) on_silence();
        return std::unexpected(AgentError::make(ErrorCode::Internal, silence_text));
    }
    if (!*report) thread.join();
    return std::move(*report);
}

}  // namespace helvo::agent::win
