#pragma once
// Keeps a window's input in the order it was typed and clicked.
//
// The web view hands its page each key press only once the page has taken the one before it, but a click at once:
// while the page is slow (a busy machine, a heavy screen) the keys typed just before a click reach the page after
// it, in the field the click moved to (an e-mail's tail in the password field). The window therefore holds back a
// click until the page says it has received every key handed to it before the click, and holds back all input that
// comes after a held click, so that nothing overtakes it either way. A page that does not say so within the
// window's time limit gets the held input anyway (give_up), and the keys it never confirmed hold back no later click.
//
// Pure: the window host reads its display's events, tells this which are clicks, counts the key presses it hands
// the page and passes on what the page reports; `Event` is the host's own copy of an event. Threading: the window
// host's UI thread only.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace helvo::platform {

template <typename Event>
class InputOrder {
public:
    // Hands one held event on to the page's view, as the display would have (a key press it hands is counted
    // through key_handed, during the call or later).
    using Deliver = std::function<void(Event&)>;

    explicit InputOrder(Deliver deliver) : deliver_(std::move(deliver)) {}

    // Whether an input event that has just come from the display must wait (then hold it): a click while keys
    // handed before it have not all reached the page, and any input behind a held event.
    bool must_wait(bool click) const { return !held_.empty() || (click && keys_pending()); }

    void hold(Event event, bool click) { held_.push_back({std::move(event), click}); }

    bool holding() const { return !held_.empty(); }

    // One key press other than a modifier has been handed to the page.
    void key_handed() { ++handed_; }

    // Key presses handed to the current page.
    std::uint64_t keys_handed() const { return handed_; }

    // The page has received `count` key presses since it started: held input goes on as far as it may.
    void page_has(std::uint64_t count) {
        if (count <= received_) return;
        received_ = count;
        go_on();
    }

    // The page has not confirmed in time the keys the first held click waits for: that click goes on with what
    // follows it up to the next click that must wait, and those keys hold back no later click.
    void give_up() {
        waived_ = handed_;
        go_on();
    }

    // A new page (or none: its process ended): counting starts afresh, and what is held goes on to the view.
    void restart() {
        handed_ = received_ = waived_ = 0;
        std::deque<Held> held = std::exchange(held_, {});
        for (Held& h : held) deliver_(h.event);
    }

private:
    struct Held {
        Event event;
        bool click = false;
    };

    // (keys reach the page in the order handed: those up to the count it reported, or up to the last waived, are in)
    bool keys_pending() const { return handed_ > std::max(received_, waived_); }

    void go_on() {
        while (!held_.empty() && !(held_.front().click && keys_pending())) deliver_front();
    }

    void deliver_front() {
        Held front = std::move(held_.front());
        held_.pop_front();
        deliver_(front.event);
    }

    Deliver deliver_;
    std::deque<Held> held_;
    std::uint64_t handed_ = 0;    // key presses handed to the page
    std::uint64_t received_ = 0;  // key presses the page reported
    std::uint64_t waived_ = 0;    // the keys up to this one were not confirmed in time and are no longer waited for
};

}  // namespace helvo::platform
