#include "backend/windows/desktop_calls.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "backend/windows/logic/errors.h"
#include "backend/windows/logic/process_rules.h"
#include "backend/windows/win_raii.h"

namespace helvo::agent::win {

namespace {

constexpr int class_name_units = 256;

std::uint32_t last_error_hresult() { return hresult_from_win32(GetLastError()); }

HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle from_hwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

OpenOutcome open_for_query(std::uint32_t pid, UniqueHandle& process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (handle) {
        process = UniqueHandle(handle);
        return OpenOutcome::opened;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? OpenOutcome::access_denied : OpenOutcome::failed;
}

// The RID of the process token's mandatory label; the failure in HRESULT form.
std::expected<std::uint32_t, std::uint32_t> token_integrity_rid(HANDLE process) {
    UniqueHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) return std::unexpected(last_error_hresult());
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return std::unexpected(last_error_hresult());
    std::vector<unsigned char> buffer(size, 0);
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size))
        return std::unexpected(last_error_hresult());
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    return static_cast<std::uint32_t>(*GetSidSubAuthority(sid, count == 0 ? 0 : count - 1u));
}

BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(from_hwnd(window));
    return TRUE;
}

class DesktopWindows final : public WindowSource {
public:
    std::vector<WindowHandle> top_level_windows() override {
        std::vector<WindowHandle> windows;
        EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));  // a failure keeps what was collected
        return windows;
    }
    std::optional<std::uint32_t> window_pid(WindowHandle window) override {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(to_hwnd(window), &pid) == 0) return std::nullopt;
        return pid;
    }
    std::string class_name(WindowHandle window) override {
        wchar_t buffer[class_name_units] = {};
        const int n = GetClassNameW(to_hwnd(window), buffer, class_name_units);
        if (n <= 0) return {};
        return wide_to_utf8(buffer, static_cast<std::size_t>(n));
    }
    bool is_window(WindowHandle window) override { return window != 0 && IsWindow(to_hwnd(window)); }
    bool is_visible(WindowHandle window) override { return IsWindowVisible(to_hwnd(window)); }
    std::optional<PixelRect> rect(WindowHandle window) override {
        RECT r{};
        if (!GetWindowRect(to_hwnd(window), &r)) return std::nullopt;
        return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    bool is_tool_window(WindowHandle window) override {
        return (GetWindowLongW(to_hwnd(window), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    }
    bool has_owner(WindowHandle window) override { return GetWindow(to_hwnd(window), GW_OWNER) != nullptr; }
    WindowHandle first_child(WindowHandle window) override { return from_hwnd(GetWindow(to_hwnd(window), GW_CHILD)); }
    WindowHandle next_sibling(WindowHandle window) override {
        return from_hwnd(GetWindow(to_hwnd(window), GW_HWNDNEXT));
    }
    WindowHandle root_of(WindowHandle window) override { return from_hwnd(GetAncestor(to_hwnd(window), GA_ROOT)); }
    WindowHandle parent_of(WindowHandle window) override { return from_hwnd(GetAncestor(to_hwnd(window), GA_PARENT)); }
    WindowHandle foreground() override { return from_hwnd(GetForegroundWindow()); }
};

}  // namespace

std::expected<std::vector<ProcessEntry>, AgentError> list_processes() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return std::unexpected(map_win32_error(last_error_hresult()));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<ProcessEntry> processes;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        processes.push_back(ProcessEntry{wide_to_utf8(entry.szExeFile, MAX_PATH), entry.th32ProcessID});
    }
    return processes;
}

bool process_alive(std::uint32_t pid) {
    UniqueHandle process;
    const OpenOutcome open = open_for_query(pid, process);
    std::optional<std::uint32_t> exit_code;
    if (open == OpenOutcome::opened) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.get(), &code)) exit_code = code;
    }
    return process_alive_outcome(open, exit_code);
}

std::expected<TargetIntegrity, AgentError> process_integrity(std::uint32_t pid) {
    UniqueHandle process;
    const OpenOutcome open = open_for_query(pid, process);
    std::expected<std::uint32_t, std::uint32_t> rid = std::unexpected(0u);
    if (open == OpenOutcome::opened) rid = token_integrity_rid(process.get());
    return process_integrity_outcome(open, rid);
}

IntegrityLevel own_integrity() {
    auto rid = token_integrity_rid(GetCurrentProcess());
    return rid ? integrity_from_rid(*rid) : IntegrityLevel::unknown;
}

std::unique_ptr<WindowSource> make_desktop_windows() { return std::make_unique<DesktopWindows>(); }

std::vector<TopWindow> process_windows(std::uint32_t pid) {
    DesktopWindows windows;
    return process_windows(windows, pid);
}

std::expected<std::vector<std::string>, AgentError> mdi_child_classes(std::uint32_t pid, std::uint64_t index) {
    DesktopWindows windows;
    return mdi_child_classes(windows, pid, index);
}

}  // namespace helvo::agent::win
