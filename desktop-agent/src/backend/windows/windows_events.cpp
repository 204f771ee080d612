#include "backend/windows/windows_events.h"

#include <windows.h>

#include <vector>

#include "backend/windows/desktop_calls.h"
#include "backend/windows/logic/event_rules.h"
#include "backend/windows/logic/startup_handshake.h"
#include "backend/windows/logic/window_walks.h"
#include "core/logging.h"
#include "core/thread_start.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view events_log_target = "helvo_desktop_agent::backend::windows::events";
constexpr std::size_t event_thread_stack_bytes = 256 * 1024;
constexpr const char* event_thread_name = "gozlem-win";
constexpr DWORD poll_ms = 500;

HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle from_hwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

AgentError backend_error(std::string_view text) { return AgentError::make(ErrorCode::Backend, text); }

class DesktopFacts final : public EventWindowFacts {
public:
    std::optional<std::uint32_t> window_pid(WindowHandle window) override { return windows_->window_pid(window); }
    std::string class_name(WindowHandle window) override { return windows_->class_name(window); }
    bool is_top_level(WindowHandle window) override {
        return GetAncestor(to_hwnd(window), GA_PARENT) == GetDesktopWindow();
    }
    WindowKind window_kind(WindowHandle window) override {
        return window_kind_of(windows_->class_name(window), windows_->is_tool_window(window),
                              windows_->has_owner(window));
    }
    std::optional<PixelRect> rect(WindowHandle window) { return windows_->rect(window); }

private:
    std::unique_ptr<WindowSource> windows_ = make_desktop_windows();
};

// What the hook callback reaches through the thread-local slot; owned by the event thread.
struct WatchContext {
    std::uint32_t pid = 0;
    WatchFilter filter;
    DesktopEventSender sender;
    WinEventMapper mapper;
    DesktopFacts facts;
};

thread_local WatchContext* current_watch = nullptr;

void send_event(WatchContext& context, std::uint32_t pid, DesktopEvent::Kind kind) {
    // A closed channel only loses the event.
    (void)context.sender.send(DesktopEvent{pid, std::chrono::steady_clock::now(), std::move(kind)});
}

void CALLBACK win_event_hook(HWINEVENTHOOK, DWORD event, HWND window, LONG object_id, LONG, DWORD, DWORD) {
    WatchContext* context = current_watch;
    if (!context) return;
    for (DesktopEvent::Kind& kind : context->mapper.on_event(context->facts, event, from_hwnd(window), object_id))
        send_event(*context, context->pid, std::move(kind));
}

void handle_raw_mouse(WatchContext& context, LPARAM handle) {
    RAWINPUT input{};
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(handle), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) ==
            static_cast<UINT>(-1) ||
        input.header.dwType != RIM_TYPEMOUSE)
        return;
    const std::optional<MouseButton> button = raw_mouse_button(input.data.mouse.usButtonFlags);
    if (!button) return;
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return;
    desktop_event::Click click;
    click.x = cursor.x;
    click.y = cursor.y;
    click.button = *button;
    std::uint32_t pid = 0;
    if (HWND under = WindowFromPoint(cursor)) {
        HWND root = GetAncestor(under, GA_ROOT);
        if (!root) root = under;
        click.hwnd = from_hwnd(under);
        pid = context.facts.window_pid(click.hwnd).value_or(0);
        click.class_name = context.facts.class_name(click.hwnd);
        click.window_class = context.facts.class_name(from_hwnd(root));
        click.window_rect = context.facts.rect(from_hwnd(root));
    }
    send_event(context, pid, std::move(click));
}

// The installed resources of one watch, removed in reverse order.
struct WatchResources {
    std::vector<HWINEVENTHOOK> hooks;
    HWND window = nullptr;
    bool mouse_registered = false;
    HANDLE process = nullptr;

    ~WatchResources() {
        if (mouse_registered) {
            RAWINPUTDEVICE removal{1, 2, RIDEV_REMOVE, nullptr};
            RegisterRawInputDevices(&removal, 1, sizeof removal);
        }
        if (window) DestroyWindow(window);
        for (HWINEVENTHOOK hook : hooks) UnhookWinEvent(hook);
        if (process) CloseHandle(process);
    }
};

void event_thread_body(std::uint32_t pid, WatchFilter filter, DesktopEventSender sender,
                       StartupReporter<std::uint32_t> reporter) {
    MSG message{};
    // The queue exists before the thread id is reported, so a stop posted right after the start is kept.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    WatchContext context{pid, filter, std::move(sender), WinEventMapper(pid, filter), DesktopFacts{}};
    current_watch = &context;
    struct ClearSlot {
        ~ClearSlot() { current_watch = nullptr; }
    } clear_slot;

    bool ended_normally = false;
    {
        WatchResources resources;
        for (const HookRange& range : hook_ranges(filter)) {
            HWINEVENTHOOK hook = SetWinEventHook(range.first, range.last, nullptr, win_event_hook, pid, 0,
                                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
            if (!hook) {
                reporter.report(std::unexpected(backend_error("Pencere olaylarına abone olunamadı.")));
                return;
            }
            resources.hooks.push_back(hook);
        }
        if (filter.clicks) {
            resources.window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                               GetModuleHandleW(nullptr), nullptr);
            if (!resources.window) {
                reporter.report(std::unexpected(backend_error("Gözlem penceresi kurulamadı.")));
                return;
            }
            RAWINPUTDEVICE mouse{1, 2, RIDEV_INPUTSINK, resources.window};
            if (!RegisterRawInputDevices(&mouse, 1, sizeof mouse)) {
                reporter.report(std::unexpected(backend_error("Fare olaylarına abone olunamadı.")));
                return;
            }
            resources.mouse_registered = true;
        }
        resources.process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        // Reported too late, the starter gave up on this thread and nobody would stop it: undo and end.
        if (!reporter.report(static_cast<std::uint32_t>(GetCurrentThreadId()))) return;
        log_info(events_log_target, "gözlem başladı (kanca {}, fare {})", resources.hooks.size(), filter.clicks);

        for (bool running = true; running;) {
            bool gone = false;
            if (resources.process) {
                const DWORD woke = MsgWaitForMultipleObjects(1, &resources.process, FALSE, INFINITE, QS_ALLINPUT);
                if (woke == WAIT_OBJECT_0) {
                    gone = true;
                } else if (woke == WAIT_FAILED) {
                    CloseHandle(std::exchange(resources.process, nullptr));  // poll from now on
                }
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, poll_ms, QS_ALLINPUT);
                gone = !process_alive(pid);
            }
            if (gone) {
                send_event(context, pid, desktop_event::Exit{});
                break;
            }
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT || message.message == event_thread_stop_message) {
                    running = false;
                    break;
                }
                if (message.message == WM_INPUT && filter.clicks) handle_raw_mouse(context, message.lParam);
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        ended_normally = true;
    }
    context.sender = DesktopEventSender();  // the receiver sees this sender go now, not when the thread ends
    if (ended_normally) log_info(events_log_target, "gözlem durdu");
}

class WindowsEventWatch final : public EventWatch {
public:
    WindowsEventWatch(std::uint32_t thread_id, JoinableThread thread)
        : thread_id_(thread_id), thread_(std::move(thread)) {}
    ~WindowsEventWatch() override { stop_watch(); }

    void stop_watch() override {
        if (!thread_.joinable()) return;
        PostThreadMessageW(thread_id_, event_thread_stop_message, 0, 0);  // fails once the thread has ended
        thread_.join();
    }

private:
    std::uint32_t thread_id_;
    JoinableThread thread_;
};

class WindowsEventSource final : public EventSource {
public:
    std::expected<std::unique_ptr<EventWatch>, AgentError> start_watch(std::uint32_t pid, const WatchFilter& filter,
                                                                       DesktopEventSender sender) override {
        auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
        auto shared_reporter = std::make_shared<StartupReporter<std::uint32_t>>(std::move(reporter));
        auto shared_sender = std::make_shared<DesktopEventSender>(std::move(sender));
        auto thread = start_thread(event_thread_name, event_thread_stack_bytes, [=] {
            run_thread_body(event_thread_name, [&] {
                event_thread_body(pid, filter, std::move(*shared_sender), std::move(*shared_reporter));
            });
        });
        if (!thread)
            return std::unexpected(AgentError::make(ErrorCode::Internal, "Gözlem iş parçacığı başlatılamadı."));
        auto thread_id = await_startup(waiter, *thread, startup_wait, "Gözlem başlatılamadı.", [] {
            log_error(events_log_target, "gözlem iş parçacığı {} sn içinde kurulmadı", startup_wait.count());
        });
        if (!thread_id) return std::unexpected(thread_id.error());
        return std::make_unique<WindowsEventWatch>(*thread_id, std::move(*thread));
    }
};

}  // namespace

std::shared_ptr<EventSource> make_windows_event_source() { return std::make_shared<WindowsEventSource>(); }

}  // namespace helvo::agent::win
