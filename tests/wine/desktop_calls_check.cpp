// Checks the process and window calls of the Windows backend on a live window manager. It creates a main window
// with an MDI client (one visible and one hidden document), a tool window, an owned window and a hidden window,
// starts a copy of itself that exits at once, and compares what the calls report with what it made; then the
// clipboard, window-message, input-watcher and desktop-event checks of drive_check.cpp. One line per check; the
// exit code is the number of failed checks (0: all passed).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend/windows/desktop_calls.h"

int run_drive_checks();
int run_event_child();

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefFrameProcW(window, nullptr, message, w, l);
}
LRESULT CALLBACK document_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefMDIChildProcW(window, message, w, l);
}

void register_class(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = name;
    RegisterClassW(&c);
}

HWND make_window(DWORD ex_style, const wchar_t* cls, DWORD style, HWND parent, void* param = nullptr) {
    return CreateWindowExW(ex_style, cls, L"helvo", style, 10, 20, 300, 200, parent, nullptr, GetModuleHandleW(nullptr),
                           param);
}

std::string own_exe_name() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    const auto slash = text.find_last_of(L"\\/");
    if (slash != std::wstring::npos) text.erase(0, slash + 1);
    return std::string(text.begin(), text.end());
}

// A copy of this program that exits at once; its handle stays open, so the ended process can still be opened.
HANDLE start_and_reap_child(DWORD& pid) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\" --exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return nullptr;
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, 10000);
    pid = info.dwProcessId;
    return info.hProcess;
}

const TopWindow* find_window(const std::vector<TopWindow>& windows, const std::string& cls) {
    auto it = std::find_if(windows.begin(), windows.end(), [&](const TopWindow& w) { return w.class_name == cls; });
    return it == windows.end() ? nullptr : &*it;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--exit") return 0;
    if (argc > 1 && std::wstring(argv[1]) == L"--event-child") return run_event_child();
    const DWORD pid = GetCurrentProcessId();

    // Processes.
    auto processes = list_processes();
    check(processes.has_value(), "list_processes answers");
    if (processes) {
        const std::string name = own_exe_name();
        const bool listed = std::any_of(processes->begin(), processes->end(),
                                        [&](const ProcessEntry& e) { return e.pid == pid && e.name == name; });
        check(listed, "list_processes holds this process as " + name);
    }
    check(process_alive(pid), "process_alive of this process");
    DWORD child_pid = 0;
    HANDLE child = start_and_reap_child(child_pid);
    check(child != nullptr, "child started and ended");
    if (child) check(!process_alive(child_pid), "process_alive of an ended child whose handle is still open");
    const IntegrityLevel own = own_integrity();
    check(own != IntegrityLevel::unknown, "own_integrity is known (" + std::string(integrity_level_name(own)) + ")");
    auto integrity = process_integrity(pid);
    check(integrity && !integrity->token_access_denied && integrity->level == own,
          "process_integrity of this process matches own_integrity");
    if (child) CloseHandle(child);
    // A process id nobody has: well above every listed one.
    DWORD unused_pid = 4000;
    if (processes)
        for (const ProcessEntry& e : *processes) unused_pid = std::max<DWORD>(unused_pid, (e.pid + 4000) & ~3u);
    auto gone = process_integrity(unused_pid);
    check(!gone && gone.error().code == ErrorCode::TargetGone,
          "process_integrity of a process id that does not exist is TARGET_GONE");
    check(!process_alive(unused_pid), "process_alive of a process id that does not exist");

    // Windows.
    register_class(L"HelvoCheckMain", frame_proc);
    register_class(L"HelvoCheckTool", DefWindowProcW);
    register_class(L"HelvoCheckOwned", DefWindowProcW);
    register_class(L"HelvoCheckHidden", DefWindowProcW);
    register_class(L"HelvoCheckDoc", document_proc);
    register_class(L"HelvoCheckHiddenDoc", document_proc);
    HWND main = make_window(0, L"HelvoCheckMain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
    CLIENTCREATESTRUCT client_info{};
    HWND client = make_window(0, L"MDICLIENT", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, main, &client_info);
    make_window(WS_EX_MDICHILD, L"HelvoCheckDoc", WS_CHILD | WS_VISIBLE, client);
    HWND hidden_doc = make_window(WS_EX_MDICHILD, L"HelvoCheckHiddenDoc", WS_CHILD, client);
    if (hidden_doc) ShowWindow(hidden_doc, SW_HIDE);
    make_window(WS_EX_TOOLWINDOW, L"HelvoCheckTool", WS_POPUP | WS_VISIBLE, nullptr);
    make_window(0, L"HelvoCheckOwned", WS_OVERLAPPED | WS_VISIBLE, main);
    make_window(0, L"HelvoCheckHidden", WS_OVERLAPPEDWINDOW, nullptr);
    check(main && client, "windows created");

    const std::vector<TopWindow> windows = process_windows(pid);
    struct Expected {
        std::string cls;
        WindowKind kind;
        bool visible;
    };
    for (const Expected& e : std::vector<Expected>{{"HelvoCheckMain", WindowKind::window, true},
                                                   {"HelvoCheckTool", WindowKind::tool, true},
                                                   {"HelvoCheckOwned", WindowKind::owned, true},
                                                   {"HelvoCheckHidden", WindowKind::window, false}}) {
        const TopWindow* w = find_window(windows, e.cls);
        check(w && w->kind == e.kind && w->visible == e.visible, "process_windows lists " + e.cls + " as " +
                                                                     std::string(window_kind_text(e.kind)) +
                                                                     (e.visible ? ", visible" : ", hidden"));
    }
    const TopWindow* main_record = find_window(windows, "HelvoCheckMain");
    RECT r{};
    GetWindowRect(main, &r);
    check(main_record && main_record->bounds == PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top},
          "process_windows gives the main window's rectangle");
    check(!find_window(windows, "HelvoCheckDoc") && !find_window(windows, "MDIClient"),
          "process_windows lists top-level windows only");

    const auto main_index = static_cast<std::uint64_t>(main_record ? main_record - windows.data() : 0);
    auto documents = mdi_child_classes(pid, main_index);
    check(documents && *documents == std::vector<std::string>{"HelvoCheckDoc"},
          "mdi_child_classes lists the visible document only");
    const TopWindow* tool_record = find_window(windows, "HelvoCheckTool");
    auto none = mdi_child_classes(pid, static_cast<std::uint64_t>(tool_record ? tool_record - windows.data() : 0));
    check(none && none->empty(), "mdi_child_classes of a window without an MDI client is empty");
    auto past = mdi_child_classes(pid, windows.size());
    check(!past && past.error().message == "Pencere dizilişi okuma sırasında değişti.",
          "mdi_child_classes past the end says the windows changed");

    failures += run_drive_checks();
    std::printf("%d failed\n", failures);
    return failures;
}
