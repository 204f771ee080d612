#pragma once
// An unbounded channel with many senders and one receiver, for desktop events and the messages that travel with
// them (an observation pump's stop message, a mark).
//
// Threading: Sender may be copied and used from any number of threads at once; the Receiver belongs to one
// consumer thread. The channel closes for the receiver when every sender is gone (recv then drains what is
// queued and reports closed), and for senders when the receiver is gone (send then returns false and the value
// is dropped): a producer whose consumer left loses its events without error.
//
// A Sender<T> can be adapted into a Sender<S> for any S that converts into T (Sender<T>::adapt), so a producer
// that only knows desktop events can feed a consumer whose channel also carries other messages.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace helvo::agent {

namespace channel_detail {

template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    size_t senders = 0;
    bool receiver_alive = true;
};

// One live sending end; a Sender and its copies share one end, and the channel stays open while any end lives.
template <class T>
class End {
public:
    virtual ~End() = default;
    virtual bool send(T value) = 0;
};

template <class T>
class DirectEnd final : public End<T> {
public:
    explicit DirectEnd(std::shared_ptr<State<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    ~DirectEnd() override {
        {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        state_->ready.notify_all();
    }
    DirectEnd(const DirectEnd&) = delete;
    DirectEnd& operator=(const DirectEnd&) = delete;

    bool send(T value) override {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return true;
    }

private:
    std::shared_ptr<State<T>> state_;
};

}  // namespace channel_detail

template <class T>
class Sender {
public:
    Sender() = default;  // a sender of no channel: every send fails
    explicit Sender(std::shared_ptr<channel_detail::End<T>> end) : end_(std::move(end)) {}

    // False when the receiver is gone (or this sender belongs to no channel); the value is then dropped.
    bool send(T value) const { return end_ && end_->send(std::move(value)); }

    // A sender of S values into this channel; it keeps the channel open like any other sender.
    template <class S>
    Sender<S> adapt() const {
        struct Adapted final : channel_detail::End<S> {
            explicit Adapted(Sender<T> inner) : inner(std::move(inner)) {}
            bool send(S value) override { return inner.send(T(std::move(value))); }
            Sender<T> inner;
        };
        return Sender<S>(std::make_shared<Adapted>(*this));
    }

    // A sender into this channel that calls `after` once each value is queued: for a consumer that sleeps on
    // something else besides this channel and must be woken by a value.
    Sender<T> then_call(std::function<void()> after) const {
        struct Notifying final : channel_detail::End<T> {
            Notifying(Sender<T> inner, std::function<void()> after)
                : inner(std::move(inner)), after(std::move(after)) {}
            bool send(T value) override {
                const bool sent = inner.send(std::move(value));
                if (sent) after();
                return sent;
            }
            Sender<T> inner;
            std::function<void()> after;
        };
        return Sender<T>(std::make_shared<Notifying>(*this, std::move(after)));
    }

    explicit operator bool() const { return end_ != nullptr; }

private:
    std::shared_ptr<channel_detail::End<T>> end_;
};

template <class T>
class Receiver {
public:
    enum class Status { value, timeout, closed };

    explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->queue.clear();
    }

    // Waits for the next value; none when every sender is gone and the queue is empty.
    std::optional<T> recv() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        return pop(lock);
    }

    // Waits until `deadline` at the latest.
    Status recv_until(std::chrono::steady_clock::time_point deadline, std::optional<T>& out) {
        std::unique_lock lock(state_->mutex);
        bool woke =
            state_->ready.wait_until(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!woke) return Status::timeout;
        out = pop(lock);
        return out ? Status::value : Status::closed;
    }

    // Whether a value is queued, without taking it.
    bool has_queued() const {
        std::lock_guard lock(state_->mutex);
        return !state_->queue.empty();
    }

    // Takes a queued value without waiting.
    std::optional<T> try_recv() {
        std::unique_lock lock(state_->mutex);
        return pop(lock);
    }

private:
    std::optional<T> pop(std::unique_lock<std::mutex>&) {
        if (state_->queue.empty()) return std::nullopt;
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        return value;
    }

    std::shared_ptr<channel_detail::State<T>> state_;
};

// A new channel: its first sender and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<channel_detail::State<T>>();
    Sender<T> sender(std::make_shared<channel_detail::DirectEnd<T>>(state));
    return {std::move(sender), Receiver<T>(std::move(state))};
}

}  // namespace helvo::agent
