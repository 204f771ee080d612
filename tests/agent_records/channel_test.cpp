#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "core/desktop_event.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;

DesktopEvent focus_event(uint32_t pid, uint64_t hwnd) {
    return DesktopEvent{pid, std::chrono::steady_clock::now(), desktop_event::Focus{hwnd, "Edit"}};
}

TEST(EventChannel, DeliversInOrderFromManySendersThenCloses) {
    auto [sender, receiver] = make_channel<DesktopEvent>();
    {
        DesktopEventSender second = sender;
        std::jthread producer([second] {
            for (uint64_t i = 1; i <= 100; ++i) ASSERT_TRUE(second.send(focus_event(7, i)));
        });
    }
    ASSERT_TRUE(sender.send(focus_event(7, 1000)));
    sender = DesktopEventSender();  // last sender gone: the channel closes after the queue drains

    uint64_t expected = 1;
    int count = 0;
    while (auto event = receiver.recv()) {
        auto hwnd = std::get<desktop_event::Focus>(event->kind).hwnd;
        if (hwnd != 1000) {
            EXPECT_EQ(hwnd, expected++);
        }
        ++count;
    }
    EXPECT_EQ(count, 101);
}

TEST(EventChannel, SendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<DesktopEvent>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(focus_event(1, 1)));
    EXPECT_FALSE(DesktopEventSender().send(focus_event(1, 1)));
}

TEST(EventChannel, RecvUntilTimesOutThenSeesClosure) {
    auto [sender, receiver] = make_channel<DesktopEvent>();
    std::optional<DesktopEvent> out;
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 5ms, out), DesktopEventReceiver::Status::timeout);
    sender.send(focus_event(2, 9));
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 5ms, out), DesktopEventReceiver::Status::value);
    sender = DesktopEventSender();
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 1s, out), DesktopEventReceiver::Status::closed);
}

// A consumer whose channel carries more than desktop events (a pump with its stop message) hands a producer an
// adapted sender; the adapted sender keeps the channel open like any other.
TEST(EventChannel, AdaptedSenderFeedsAWiderChannel) {
    struct Stop {};
    using Message = std::variant<DesktopEvent, Stop>;
    auto [sender, receiver] = make_channel<Message>();
    DesktopEventSender events = sender.adapt<DesktopEvent>();
    sender.send(Stop{});
    sender = Sender<Message>();
    EXPECT_TRUE(events.send(focus_event(3, 4)));
    EXPECT_TRUE(std::holds_alternative<Stop>(*receiver.recv()));
    EXPECT_TRUE(std::holds_alternative<DesktopEvent>(*receiver.recv()));
    events = DesktopEventSender();
    EXPECT_FALSE(receiver.recv());
}

TEST(WatchFilterAdmits, FamiliesFollowTheirFlags) {
    namespace de = desktop_event;
    WatchFilter windows_only{.windows = true};
    EXPECT_TRUE(watch_admits(windows_only, de::WindowOpened{}));
    EXPECT_TRUE(watch_admits(windows_only, de::WindowClosed{}));
    EXPECT_TRUE(watch_admits(windows_only, de::Foreground{}));
    EXPECT_FALSE(watch_admits(windows_only, de::MenuStart{}));
    EXPECT_FALSE(watch_admits(windows_only, de::Focus{}));
    EXPECT_FALSE(watch_admits(windows_only, de::Click{}));
    EXPECT_FALSE(watch_admits(windows_only, de::TreeChanged{}));
    EXPECT_TRUE(watch_admits(WatchFilter{}, de::Exit{}));
    EXPECT_TRUE(watch_admits(WatchFilter{.values = true}, de::TreeChanged{}));
    EXPECT_TRUE(watch_admits(WatchFilter{.clicks = true}, de::Click{}));
}

}  // namespace
}  // namespace helvo::agent
