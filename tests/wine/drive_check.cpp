// Checks the Windows backend's clipboard, window-message, input-watcher and desktop-event calls on a live window
// manager, with this program as the target: its own clipboard content, an edit control on a thread of its own,
// and a child copy of itself that shows and hides a window under an event watch and then ends.

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/channel.h"
#include "backend/windows/drive/clipboard.h"
#include "backend/windows/drive/input.h"
#include "backend/windows/drive/window_messages.h"
#include "backend/windows/windows_events.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

int drive_failures = 0;

void expect(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++drive_failures;
}

constexpr const wchar_t* step_event_name = L"Local\\HelvoCheckEventChildStep";
constexpr const wchar_t* child_class = L"HelvoEventChild";
const DWORD own_pid = GetCurrentProcessId();

WindowHandle handle_of(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

HWND make_plain_window(const wchar_t* cls, DWORD style) {
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = cls;
    RegisterClassW(&c);
    return CreateWindowExW(0, cls, L"helvo", style, 10, 10, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

// ---- the clipboard as the user left it ----

UINT check_format() { return RegisterClipboardFormatW(L"HelvoCheckFormat"); }

// Puts the text (and the registered format's bytes when given) on the clipboard, owned by `owner`.
bool put_clipboard(HWND owner, const std::wstring& text, const std::string& extra = {}, bool metafile = false) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    auto put = [](UINT format, const void* data, std::size_t size) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), data, size);
        GlobalUnlock(memory);
        SetClipboardData(format, memory);
    };
    put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (!extra.empty()) put(check_format(), extra.data(), extra.size());
    if (metafile) {
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        Rectangle(dc, 0, 0, 10, 10);
        SetClipboardData(CF_ENHMETAFILE, CloseEnhMetaFile(dc));
    }
    CloseClipboard();
    return true;
}

std::wstring clipboard_text() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::string clipboard_extra() {
    std::string bytes;
    if (!OpenClipboard(nullptr)) return "<busy>";
    if (HANDLE data = GetClipboardData(check_format())) {
        if (auto* p = static_cast<const char*>(GlobalLock(data))) {
            bytes.assign(p, GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return bytes;
}

void clipboard_checks(HWND owner) {
    WindowsClipboard clipboard;
    auto none = clipboard.restore(0, own_pid);
    expect(!none && none.error().code == ErrorCode::Internal && none.error().message == "Pano yedeği yok.",
           "restore without a backup is INTERNAL");

    expect(put_clipboard(owner, L"kullanıcı", "user-bytes"), "the user's clipboard set up");
    auto saved = clipboard.backup();
    expect(saved && *saved == GetClipboardSequenceNumber(), "backup gives the sequence number");

    // The target copies a table.
    put_clipboard(owner, L"Ad\tSoyad\r\nx\ty\r\n");
    const DWORD copied = GetClipboardSequenceNumber();
    auto text = clipboard.read_text(own_pid);
    expect(text && text->owner_is_target && text->text == "Ad\tSoyad\r\nx\ty\r\n" && text->sequence == copied,
           "read_text gives the target's text and sequence");
    auto shape = clipboard.read_shape(own_pid);
    expect(shape && shape->owner_pid == own_pid && shape->sequence == copied && shape->text == TableShape{15, 2, 2} &&
               shape->header == std::vector<std::string>{"Ad", "Soyad"} && !shape->formats.empty() &&
               shape->formats.front() == "CF_UNICODETEXT",
           "read_shape measures the target's clipboard");
    auto restored = clipboard.restore(copied, own_pid);
    expect(restored && *restored && clipboard_text() == L"kullanıcı" && clipboard_extra() == "user-bytes",
           "restore writes the user's clipboard back, registered format included");

    // The user copies something new before the restore: theirs stays.
    clipboard.backup();
    put_clipboard(owner, L"hedef");
    const DWORD target_copy = GetClipboardSequenceNumber();
    put_clipboard(owner, L"yeni");
    auto refused = clipboard.restore(target_copy, own_pid);
    expect(refused && !*refused && clipboard_text() == L"yeni", "restore after a newer copy leaves it alone");

    // An enhanced metafile cannot be saved faithfully: busy, and the backup held before stays.
    put_clipboard(owner, L"önceki");
    clipboard.backup();
    put_clipboard(owner, L"resim", {}, true);
    auto unsafe = clipboard.backup();
    expect(!unsafe && unsafe.error().code == ErrorCode::ClipboardBusy, "a metafile on the clipboard is refused");
    put_clipboard(owner, L"hedef");
    auto kept = clipboard.restore(GetClipboardSequenceNumber(), own_pid);
    expect(kept && *kept && clipboard_text() == L"önceki", "the earlier backup survived the refused one");
}

// ---- window messages on an edit control of another thread ----

struct EditThread {
    HWND edit = nullptr;
    DWORD thread_id = 0;
    std::thread thread;

    void start() {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread([this, ready] {
            thread_id = GetCurrentThreadId();
            edit = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | ES_MULTILINE, 0, 0, 200, 100, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
            SetEvent(ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
            DestroyWindow(edit);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    void stop() {
        PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
        thread.join();
    }
};

void message_checks(HWND owner) {
    EditThread edit;
    edit.start();
    const WindowHandle window = handle_of(edit.edit);
    expect(edit.edit != nullptr, "edit control on its own thread");
    expect(send_set_text(window, "a\tb\tc\r\nd\te").has_value(), "WM_SETTEXT accepted");
    expect(read_window_text(window) == std::optional<std::string>("a\tb\tc\r\nd\te"), "WM_GETTEXT reads it back");

    put_clipboard(owner, L"kullanıcı", "user-bytes");
    SendMessageW(edit.edit, EM_SETSEL, 0, -1);
    auto probed = probe_window(window, own_pid, {ProbeMessage::wm_gettext, ProbeMessage::wm_copy});
    const MessageProbeResult measured{ProbeMessage::wm_gettext, true, 10, 2, 3, std::nullopt};
    MessageProbeResult copied = measured;
    copied.message = ProbeMessage::wm_copy;
    expect(probed.size() == 2 && probed[0] == measured, "probe: WM_GETTEXT measured");
    expect(probed.size() == 2 && probed[1] == copied, "probe: WM_COPY measured the copied selection");
    expect(clipboard_text() == L"kullanıcı" && clipboard_extra() == "user-bytes",
           "probe: the user's clipboard is back after WM_COPY");

    SendMessageW(edit.edit, EM_SETSEL, 0, 0);
    const DWORD before = GetClipboardSequenceNumber();
    auto nothing = probe_window(window, own_pid, {ProbeMessage::wm_copy});
    expect(nothing.size() == 1 && nothing[0].reason == "no-change" && !nothing[0].responded &&
               GetClipboardSequenceNumber() == before,
           "probe: WM_COPY of an empty selection changes nothing");

    auto foreign = probe_window(window, own_pid + 4, {ProbeMessage::wm_gettext, ProbeMessage::wm_copy});
    expect(foreign.size() == 2 && foreign[0].reason == "no-hwnd" && foreign[1].reason == "no-hwnd",
           "probe: a window of another process answers no-hwnd for every message");
    edit.stop();
}

// ---- the input watcher ----

void input_checks() {
    InputWatch watch;
    auto refused = send_key_inputs(watch, KeyStroke::of_char(U'a'));
    expect(!refused && refused.error().message == "Girdi izleyicisi kapalıyken tuş gönderilmez.",
           "keys are refused while the watcher is off");
    auto started = watch.set(true);
    expect(started.has_value() && watch.running() && !watch.user_input_seen(),
           "the input watcher starts with a clear flag" + (started ? std::string() : ": " + started.error().message));
    auto again = watch.set(true);
    expect(again.has_value() && watch.running(), "starting it again replaces the first watcher");
    watch.set(false);
    expect(!watch.running(), "the input watcher stops");
}

// ---- desktop events ----

std::vector<DesktopEvent> events_until(DesktopEventReceiver& events, std::function<bool(const DesktopEvent&)> last,
                                       std::chrono::milliseconds wait) {
    std::vector<DesktopEvent> seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::optional<DesktopEvent> event;
    while (events.recv_until(deadline, event) == DesktopEventReceiver::Status::value) {
        seen.push_back(*event);
        if (last(*event)) break;
    }
    return seen;
}

template <class Kind>
bool is(const DesktopEvent& e) {
    return std::holds_alternative<Kind>(e.kind);
}

void event_checks() {
    auto source = make_windows_event_source();
    HANDLE step = CreateSemaphoreW(nullptr, 0, 3, step_event_name);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\" --event-child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    expect(started, "event child started");
    if (!started) return;
    CloseHandle(child.hThread);

    auto [sender, receiver] = make_channel<DesktopEvent>();
    auto watch = source->start_watch(child.dwProcessId, WatchFilter{.windows = true}, sender);
    sender = DesktopEventSender();
    expect(watch.has_value(), "start_watch on the child");
    if (!watch) return;
    using namespace std::chrono_literals;
    ReleaseSemaphore(step, 3, nullptr);  // the child shows its window, hides it and ends
    auto seen = events_until(receiver, is<desktop_event::Exit>, 10s);
    int exits = 0;
    int window_events = 0;
    bool windows_named = true;
    for (const DesktopEvent& e : seen) {
        exits += is<desktop_event::Exit>(e);
        if (auto* o = std::get_if<desktop_event::WindowOpened>(&e.kind)) {
            ++window_events;
            windows_named = windows_named && o->class_name == "HelvoEventChild" && e.pid == child.dwProcessId;
        }
        if (auto* c = std::get_if<desktop_event::WindowClosed>(&e.kind)) {
            ++window_events;
            windows_named = windows_named && c->class_name == std::optional<std::string>("HelvoEventChild");
        }
    }
    expect(exits == 1 && !seen.empty() && is<desktop_event::Exit>(seen.back()) && seen.back().pid == child.dwProcessId,
           "the child ended: one Exit, the last event");
    // Window events arrive where the window manager sends them (Wine sends no show or hide events).
    expect(windows_named, "window events name the child's window (" + std::to_string(window_events) + " seen)");
    std::optional<DesktopEvent> more;
    const auto closed = receiver.recv_until(std::chrono::steady_clock::now() + 10s, more);
    expect(closed == DesktopEventReceiver::Status::closed, "after Exit the thread ends and drops its sender");
    (*watch)->stop_watch();
    expect(true, "stop_watch after the process end returns");
    CloseHandle(child.hProcess);
    CloseHandle(step);

    // Hooks skip this process: its own window shown under a watch of itself gives nothing; a stop gives no Exit.
    auto [own_sender, own_receiver] = make_channel<DesktopEvent>();
    auto own = source->start_watch(own_pid, WatchFilter{.windows = true, .tree = true}, own_sender);
    own_sender = DesktopEventSender();
    expect(own.has_value(), "start_watch on this process");
    if (!own) return;
    HWND window = make_plain_window(L"HelvoOwnWatched", 0);
    ShowWindow(window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    std::optional<DesktopEvent> own_event;
    const auto quiet = own_receiver.recv_until(std::chrono::steady_clock::now() + 300ms, own_event);
    (*own)->stop_watch();
    expect(quiet == DesktopEventReceiver::Status::timeout, "hooks skip the agent's own process");
    const auto after_stop = own_receiver.recv_until(std::chrono::steady_clock::now() + 1s, own_event);
    expect(after_stop == DesktopEventReceiver::Status::closed, "stop_watch ends the thread without Exit");
    DestroyWindow(window);
}

}  // namespace

// The child of event_checks: one top-level window, shown, hidden and the process ended, each on a step the parent
// releases.
int run_event_child() {
    HANDLE step = OpenSemaphoreW(SYNCHRONIZE, FALSE, step_event_name);
    if (!step) return 2;
    HWND window = make_plain_window(child_class, WS_OVERLAPPEDWINDOW);
    if (WaitForSingleObject(step, 20000) != WAIT_OBJECT_0) return 3;
    ShowWindow(window, SW_SHOW);
    if (WaitForSingleObject(step, 20000) != WAIT_OBJECT_0) return 3;
    ShowWindow(window, SW_HIDE);
    WaitForSingleObject(step, 20000);
    return 0;
}

int run_drive_checks() {
    HWND owner = make_plain_window(L"HelvoClipboardOwner", 0);
    clipboard_checks(owner);
    message_checks(owner);
    input_checks();
    event_checks();
    DestroyWindow(owner);
    return drive_failures;
}
