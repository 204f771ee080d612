// The window watch step in process: which events become window records, how the watch ends (deadline, closed
// channel, the target's exit, a watch that does not start), and that its watch is always stopped. Then over the
// fake desktop's own event source: effect windows arrive, a stop never waits out a script, no thread stays behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/fake/effects.h"
#include "backend/fake/fake_events.h"
#include "backend/fake/fixture_reader.h"
#include "observe/window_watch.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace de = desktop_event;

// An event source that hands each watch a prepared list at once, stamped relative to the watch's start, and
// counts the watches started and stopped.
class ListSource final : public EventSource {
public:
    struct Item {
        uint32_t pid;
        std::chrono::milliseconds after_start;  // negative: seen before the watch started
        DesktopEvent::Kind kind;
    };
    std::vector<Item> items;
    bool keep_open = true;  // false: the watch lets go of the channel once the list is sent
    std::optional<AgentError> refuse;
    int started = 0;
    int stopped = 0;
    std::optional<WatchFilter> filter;
    std::optional<uint32_t> pid;

    std::expected<std::unique_ptr<EventWatch>, AgentError> start_watch(uint32_t watched, const WatchFilter& f,
                                                                       DesktopEventSender sender) override {
        if (refuse) return std::unexpected(*refuse);
        ++started;
        filter = f;
        pid = watched;
        const Clock::time_point now = Clock::now();
        for (const Item& item : items) sender.send(DesktopEvent{item.pid, now + item.after_start, item.kind});
        if (!keep_open) sender = DesktopEventSender();
        return std::make_unique<Watch>(*this, std::move(sender));
    }

private:
    class Watch final : public EventWatch {
    public:
        Watch(ListSource& source, DesktopEventSender sender) : source_(source), sender_(std::move(sender)) {}
        void stop_watch() override {
            ++source_.stopped;
            sender_ = DesktopEventSender();
        }

    private:
        ListSource& source_;
        DesktopEventSender sender_;
    };
};

ListSource::Item opened(uint32_t pid, std::string class_name, uint64_t hwnd, WindowKind kind = WindowKind::window,
                        std::chrono::milliseconds after = 0ms) {
    return {pid, after, de::WindowOpened{hwnd, std::move(class_name), kind}};
}

TEST(WindowWatchStep, ListsTheTargetsOpenedWindowsInTheOrderSeen) {
    ListSource source;
    source.items = {
        opened(7, "#32770", 0x1a2b, WindowKind::dialog, 40ms),
        opened(8, "OtherApp", 0x10),                   // another process
        opened(7, "Tooltip", 0x11),                    // an ignored class
        opened(7, "tooltip", 0x12, WindowKind::tool),  // ignored classes compare exactly
        {7, 0ms, de::WindowClosed{0x1a2b, std::string("#32770")}},
        {7, 0ms, de::Foreground{0x13, "Main"}},
        {8, 0ms, de::Exit{}},                                   // another process ended
        opened(7, "Report", 0x14, WindowKind::owned, -5000ms),  // seen before the watch began
    };
    auto reply = watch_windows_step(source, 7, {"Tooltip", "Splash"}, 60);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->ms, 60u);
    EXPECT_FALSE(reply->truncated);
    ASSERT_EQ(reply->windows.size(), 3u);
    EXPECT_EQ(reply->windows[0].class_name, "#32770");
    EXPECT_EQ(reply->windows[0].hwnd, 0x1a2bu);
    EXPECT_EQ(reply->windows[0].kind, WindowKind::dialog);
    EXPECT_GE(reply->windows[0].t_ms, 40u);
    EXPECT_EQ(reply->windows[1].class_name, "tooltip");
    EXPECT_EQ(reply->windows[2], (WatchedWindow{"Report", 0x14, WindowKind::owned, 0}));
    // Only windows are asked for, of the target.
    EXPECT_EQ(source.filter, (WatchFilter{true, false, false, false, false, false}));
    EXPECT_EQ(source.pid, 7u);
    EXPECT_EQ(source.stopped, 1);

    EXPECT_EQ(window_watch_json(*reply), nlohmann::json::parse(R"({"ms":60,"truncated":false,"windows":[
                {"className":"#32770","hwnd":"0x1A2B","kind":"dialog","t":)" +
                                                               std::to_string(reply->windows[0].t_ms) + R"(},
                {"className":"tooltip","hwnd":"0x12","kind":"tool","t":)" +
                                                               std::to_string(reply->windows[1].t_ms) + R"(},
                {"className":"Report","hwnd":"0x14","kind":"owned","t":0}]})"));
}

TEST(WindowWatchStep, KeepsFiveHundredWindowsAndTellsOfTheRest) {
    ListSource source;
    for (uint64_t i = 0; i < 501; ++i) source.items.push_back(opened(7, "Row", i + 1));
    source.items.push_back(opened(7, "Ignored", 9999));
    auto reply = watch_windows_step(source, 7, {"Ignored"}, 20);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->truncated);
    ASSERT_EQ(reply->windows.size(), 500u);
    EXPECT_EQ(reply->windows.back().hwnd, 500u);

    // Exactly 500, or 500 of which the ignored ones are not part: nothing is cut.
    source.items.erase(source.items.begin() + 500);
    reply = watch_windows_step(source, 7, {"Ignored"}, 20);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->truncated);
    EXPECT_EQ(reply->windows.size(), 500u);
}

TEST(WindowWatchStep, EndsAtTheDeadlineAtAClosedChannelOrAtTheTargetsExit) {
    ListSource quiet;
    const Clock::time_point before = Clock::now();
    auto reply = watch_windows_step(quiet, 7, {}, 50);
    ASSERT_TRUE(reply);
    EXPECT_GE(Clock::now() - before, 50ms);
    EXPECT_EQ(window_watch_json(*reply),
              (nlohmann::json{{"ms", 50}, {"truncated", false}, {"windows", nlohmann::json::array()}}));

    // A watch that lets go of its channel ends the wait with what came so far; a minute is not waited out.
    ListSource closing;
    closing.keep_open = false;
    closing.items = {opened(7, "Main", 1)};
    reply = watch_windows_step(closing, 7, {}, 60000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->windows.size(), 1u);
    EXPECT_EQ(closing.stopped, 1);

    // The target's exit ends the watch at once; the windows seen before are not returned.
    ListSource exiting;
    exiting.items = {opened(7, "Main", 1), {7, 0ms, de::Exit{}}, opened(7, "Late", 2)};
    auto gone = watch_windows_step(exiting, 7, {}, 60000);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(),
              AgentError::make(ErrorCode::TargetGone, "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin."));
    EXPECT_EQ(exiting.stopped, 1);
}

TEST(WindowWatchStep, AWatchThatCannotStartIsTheAnswer) {
    ListSource refusing;
    refusing.refuse = AgentError::make(ErrorCode::Backend, "Olay kancası kurulamadı.");
    auto reply = watch_windows_step(refusing, 7, {}, 60000);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), *refusing.refuse);
    EXPECT_EQ(refusing.stopped, 0);
}

// ---- over the fake desktop ----

std::shared_ptr<fake::SharedFakeWorld> fake_world(const std::string& text) {
    auto fixture = fake::read_fixture_text(text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return fake::make_shared_fake_world(fixture.value_or(fake::Fixture{}));
}

const std::string one_process = R"({"processes":[{"pid":7,"name":"hbys.exe","windows":[
  {"controlType":"Window","className":"Main","tag":"main"}]}]})";

std::size_t thread_count() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

TEST(WindowWatchOnTheFakeDesktop, AWindowOpenedByAnEffectReachesTheRunningWatch) {
    auto world = fake_world(one_process);
    fake::FakeEventSource source(world);
    std::thread opener([&] {
        // Once the watch has subscribed, the application opens a dialog.
        for (const Clock::time_point give_up = Clock::now() + 10s; Clock::now() < give_up;
             std::this_thread::sleep_for(1ms)) {
            std::lock_guard lock(world->mutex);
            if (!world->world.subscribers.empty()) {
                fake::FixtureNode dialog;
                dialog.control_type = "Window";
                dialog.class_name = "#32770";
                dialog.window_kind = WindowKind::dialog;
                fake::apply_effect(world->world, fake::Effect{fake::effect::Open{7, dialog}}, Clock::now());
                return;
            }
        }
    });
    auto reply = watch_windows_step(source, 7, {}, 500);
    opener.join();
    ASSERT_TRUE(reply) << reply.error().message;
    ASSERT_EQ(reply->windows.size(), 1u);
    // The arena holds the main window at index 0; the dialog is index 1, handle 2.
    EXPECT_EQ(reply->windows[0].class_name, "#32770");
    EXPECT_EQ(reply->windows[0].hwnd, 2u);
    EXPECT_EQ(reply->windows[0].kind, WindowKind::dialog);
    EXPECT_LE(reply->windows[0].t_ms, 500u);
    // The step's watch has left the world.
    std::lock_guard lock(world->mutex);
    EXPECT_TRUE(world->world.subscribers.empty());
}

TEST(WindowWatchOnTheFakeDesktop, StoppingInTheMiddleOfAMinuteLongScriptWaitReturnsAtOnce) {
    auto world = fake_world(R"({"processes":[{"pid":7,"name":"hbys.exe","windows":[{"controlType":"Window"}]}],
      "events":[{"atMs":60000,"type":"window.opened","pid":7,"hwnd":5,"className":"Late"}]})");
    fake::FakeEventSource source(world);
    auto [sender, receiver] = make_channel<DesktopEvent>();
    auto watch = source.start_watch(7, WatchFilter{true, false, false, false, false, false}, sender);
    ASSERT_TRUE(watch);
    std::this_thread::sleep_for(20ms);
    const Clock::time_point before = Clock::now();
    (*watch)->stop_watch();
    // A stop that waited for the script would take the whole minute.
    EXPECT_LT(Clock::now() - before, 10s);
    EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(WindowWatchOnTheFakeDesktop, ManyWatchesLeaveNoThreadBehind) {
    auto world = fake_world(R"({"processes":[{"pid":7,"name":"hbys.exe","windows":[{"controlType":"Window"}]}],
      "events":[{"atMs":0,"type":"window.opened","pid":7,"hwnd":5,"className":"Early"},
                {"atMs":60000,"type":"window.opened","pid":7,"hwnd":6,"className":"Late"}]})");
    fake::FakeEventSource source(world);
    const std::size_t threads_before = thread_count();
    for (int i = 0; i < 200; ++i) {
        auto reply = watch_windows_step(source, 7, {}, 1);
        ASSERT_TRUE(reply);
    }
    EXPECT_EQ(thread_count(), threads_before);
    std::lock_guard lock(world->mutex);
    EXPECT_TRUE(world->world.subscribers.empty());
}

}  // namespace
}  // namespace helvo::agent
