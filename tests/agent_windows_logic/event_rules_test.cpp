// The desktop event thread's decisions (hook ranges, raw mouse buttons, the window-event table with its known
// windows) and the start-up handshake of the backend's helper threads, run with real threads.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "backend/windows/logic/event_rules.h"
#include "backend/windows/logic/startup_handshake.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;
namespace de = helvo::agent::desktop_event;

constexpr std::uint32_t watched = 100;
constexpr WindowHandle main_window = 0x10;
constexpr WindowHandle dialog = 0x20;
constexpr WindowHandle child = 0x30;
constexpr WindowHandle foreign = 0x40;

class Facts final : public EventWindowFacts {
public:
    std::optional<std::uint32_t> window_pid(WindowHandle w) override { return w == foreign ? 200u : watched; }
    std::string class_name(WindowHandle w) override {
        static const std::map<WindowHandle, std::string> names{
            {main_window, "Main"}, {dialog, "#32770"}, {child, "Edit"}, {foreign, "Other"}};
        return names.contains(w) ? names.at(w) : "";
    }
    bool is_top_level(WindowHandle w) override { return w != child; }
    WindowKind window_kind(WindowHandle w) override { return w == dialog ? WindowKind::dialog : WindowKind::window; }
};

struct Ev {
    std::uint32_t event;
    WindowHandle window;
    std::int32_t object = objid_window;
};

std::vector<DesktopEvent::Kind> feed(WatchFilter filter, const std::vector<Ev>& events) {
    Facts facts;
    WinEventMapper mapper(watched, filter);
    std::vector<DesktopEvent::Kind> out;
    for (const Ev& e : events)
        for (auto& kind : mapper.on_event(facts, e.event, e.window, e.object)) out.push_back(std::move(kind));
    return out;
}

WatchFilter windows_only() { return WatchFilter{.windows = true}; }
WatchFilter windows_and_tree() { return WatchFilter{.windows = true, .tree = true}; }

TEST(WinEvents, KnownWindowsOpenAndCloseOnce) {
    using K = std::vector<DesktopEvent::Kind>;
    struct Case {
        const char* what;
        WatchFilter filter;
        std::vector<Ev> events;
        K want;
    };
    const Case cases[] = {
        {"shown twice",
         windows_only(),
         {{event_object_show, main_window}, {event_object_show, main_window}},
         K{de::WindowOpened{main_window, "Main", WindowKind::window}}},
        {"hidden then shown",
         windows_only(),
         {{event_object_show, dialog}, {event_object_hide, dialog}, {event_object_show, dialog}},
         K{de::WindowOpened{dialog, "#32770", WindowKind::dialog}, de::WindowClosed{dialog, "#32770"},
           de::WindowOpened{dialog, "#32770", WindowKind::dialog}}},
        {"open before the watch, then closed",
         windows_and_tree(),
         {{event_object_destroy, main_window}},
         K{de::TreeChanged{}}},
        {"open before the watch, closed, windows only", windows_only(), {{event_object_hide, main_window}}, K{}},
        {"opened and destroyed with tree",
         windows_and_tree(),
         {{event_object_show, main_window}, {event_object_destroy, main_window}},
         K{de::WindowOpened{main_window, "Main", WindowKind::window}, de::TreeChanged{},
           de::WindowClosed{main_window, "Main"}, de::TreeChanged{}}},
        {"a child window is no top-level window",
         windows_and_tree(),
         {{event_object_show, child}},
         K{de::TreeChanged{}}},
        {"an object inside a window", windows_and_tree(), {{event_object_show, main_window, -4}}, K{de::TreeChanged{}}},
        {"another process's window",
         WatchFilter{.windows = true, .menus = true, .focus = true, .tree = true},
         {{event_object_show, foreign}, {event_object_focus, foreign}, {event_system_foreground, foreign}},
         K{}},
        {"foreground and focus",
         WatchFilter{.windows = true, .focus = true},
         {{event_system_foreground, main_window}, {event_object_focus, child}},
         K{de::Foreground{main_window, "Main"}, de::Focus{child, "Edit"}}},
        {"menus, also without a window",
         WatchFilter{.menus = true},
         {{event_system_menustart, 0},
          {event_system_menupopupstart, main_window},
          {event_system_menupopupend, main_window},
          {event_system_menuend, 0}},
         K{de::MenuStart{false}, de::MenuStart{true}, de::MenuEnd{true}, de::MenuEnd{false}}},
        {"values",
         WatchFilter{.values = true},
         {{event_object_namechange, child},
          {0x800D, child},
          {event_object_valuechange, child},
          {event_object_show, main_window}},
         K{de::TreeChanged{}, de::TreeChanged{}}},
        {"create and reorder",
         WatchFilter{.tree = true},
         {{event_object_create, child}, {event_object_reorder, child}, {event_object_focus, child}},
         K{de::TreeChanged{}, de::TreeChanged{}}},
    };
    for (const Case& c : cases) EXPECT_EQ(feed(c.filter, c.events), c.want) << c.what;
}

TEST(WinEvents, HookRangesPerFilter) {
    const HookRange system{0x0003, 0x0007};
    const HookRange objects{0x8000, 0x8005};
    const HookRange values{0x800C, 0x800E};
    EXPECT_EQ(hook_ranges(WatchFilter{.values = true}), std::vector<HookRange>{values});
    EXPECT_EQ(hook_ranges(WatchFilter{.clicks = true}), std::vector<HookRange>{});
    EXPECT_EQ(hook_ranges(WatchFilter{.menus = true}), std::vector<HookRange>{system});
    EXPECT_EQ(hook_ranges(WatchFilter{.focus = true}), std::vector<HookRange>{objects});
    EXPECT_EQ(hook_ranges(WatchFilter{.windows = true, .values = true}),
              (std::vector<HookRange>{system, objects, values}));
}

TEST(WinEvents, RawMouseButtonsPressesOnly) {
    struct Case {
        std::uint16_t flags;
        std::optional<MouseButton> want;
    };
    const Case cases[] = {{0x0001, MouseButton::left},     {0x0004, MouseButton::right}, {0x0010, MouseButton::middle},
                          {0x0005, MouseButton::left},     {0x0014, MouseButton::right}, {0x0002, std::nullopt},
                          {0x0008 | 0x0020, std::nullopt}, {0x0400, std::nullopt},       {0x0000, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(raw_mouse_button(c.flags), c.want) << c.flags;
}

// The handshake with real threads; a short wait stands for the 5 s one.
class Handshake : public ::testing::Test {
protected:
    static constexpr auto short_wait = std::chrono::milliseconds(50);
    std::atomic<int> silences{0};
    std::function<void()> count_silence = [this] { ++silences; };
};

TEST_F(Handshake, ReportedIdIsReturnedAndTheThreadKept) {
    auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
    std::atomic<bool> accepted{false};
    std::thread thread([&, r = std::move(reporter)]() mutable { accepted = r.report(42u); });
    auto id = await_startup(waiter, thread, std::chrono::seconds(5), "x", count_silence);
    EXPECT_EQ(id, 42u);
    ASSERT_TRUE(thread.joinable());  // the caller keeps it to stop it later
    thread.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(silences, 0);
}

TEST_F(Handshake, ErrorReportJoinsTheThread) {
    auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
    const AgentError setup = AgentError::make(ErrorCode::Backend, "Kullanıcı girdisi izlenemiyor.");
    std::thread thread([&, r = std::move(reporter)]() mutable { r.report(std::unexpected(setup)); });
    EXPECT_EQ(await_startup(waiter, thread, std::chrono::seconds(5), "x", count_silence), std::unexpected(setup));
    EXPECT_FALSE(thread.joinable());
}

TEST_F(Handshake, SilenceLetsTheThreadGoAndALateReportIsRefused) {
    auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    auto late = std::make_shared<std::promise<bool>>();
    auto late_answer = late->get_future();
    std::thread thread([opened, late, r = std::move(reporter)]() mutable {
        opened.wait();
        late->set_value(r.report(7u));  // false: the thread must undo its set-up and end by itself
    });
    auto result = await_startup(waiter, thread, short_wait, "Gözlem başlatılamadı.", count_silence);
    EXPECT_EQ(result, std::unexpected(AgentError::make(ErrorCode::Internal, "Gözlem başlatılamadı.")));
    EXPECT_FALSE(thread.joinable());  // let go
    EXPECT_EQ(silences, 1);
    gate.set_value();
    EXPECT_FALSE(late_answer.get());
}

TEST_F(Handshake, AThreadThatEndsWithoutReportingIsSilence) {
    auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
    std::thread thread([r = std::move(reporter)]() mutable { (void)r; });
    const auto started = std::chrono::steady_clock::now();
    auto result = await_startup(waiter, thread, std::chrono::seconds(5), "Girdi izleme başlamadı.", count_silence);
    EXPECT_EQ(result.error().message, "Girdi izleme başlamadı.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));  // no need to wait it out
}

}  // namespace
