#include "backend/windows/drive/clipboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/clipboard_lock.h"
#include "backend/windows/drive/window_messages.h"
#include "core/wiped_text.h"
#include "common/utf8.h"
#include "core/thread_start.h"

namespace helvo::agent::win {

namespace {

constexpr std::size_t helper_stack_bytes = 256 * 1024;
constexpr int format_name_units = 128;

class Win32ClipboardPort final : public ClipboardPort {
public:
    Win32ClipboardPort() = default;
    Win32ClipboardPort(const Win32ClipboardPort&) = delete;
    Win32ClipboardPort& operator=(const Win32ClipboardPort&) = delete;
    ~Win32ClipboardPort() override {
        if (window_) DestroyWindow(window_);
    }

    bool make_window() override {
        if (!window_)
            window_ = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        return window_ != nullptr;
    }
    bool open() override { return OpenClipboard(window_) != FALSE; }
    void close() override { CloseClipboard(); }
    std::uint32_t sequence() override { return GetClipboardSequenceNumber(); }
    std::optional<std::uint32_t> owner_pid() override {
        HWND owner = GetClipboardOwner();
        if (!owner) return std::nullopt;
        DWORD pid = 0;
        GetWindowThreadProcessId(owner, &pid);
        return pid;
    }
    std::vector<std::uint32_t> format_ids() override {
        std::vector<std::uint32_t> ids;
        for (UINT id = EnumClipboardFormats(0); id != 0; id = EnumClipboardFormats(id)) ids.push_back(id);
        return ids;
    }
    std::string registered_name(std::uint32_t id) override {
        wchar_t buffer[format_name_units] = {};
        const int n = GetClipboardFormatNameW(id, buffer, format_name_units);
        if (n <= 0) return {};
        return utf8::from_utf16(
            std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n)));
    }
    std::optional<std::vector<unsigned char>> format_bytes(std::uint32_t id) override {
        HANDLE data = GetClipboardData(id);
        if (!data || data == INVALID_HANDLE_VALUE) return std::nullopt;
        const SIZE_T size = GlobalSize(data);
        void* memory = GlobalLock(data);
        if (!memory) return std::nullopt;
        std::vector<unsigned char> bytes(static_cast<const unsigned char*>(memory),
                                         static_cast<const unsigned char*>(memory) + size);
        GlobalUnlock(data);
        return bytes;
    }
    std::optional<std::u16string> unicode_text(std::size_t max_units) override {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (!data || data == INVALID_HANDLE_VALUE) return std::nullopt;
        const std::size_t units = std::min<std::size_t>(GlobalSize(data) / sizeof(char16_t), max_units);
        const auto* memory = static_cast<const char16_t*>(GlobalLock(data));
        if (!memory) return std::nullopt;
        std::size_t n = 0;
        while (n < units && memory[n] != 0) ++n;
        std::u16string text(memory, n);
        GlobalUnlock(data);
        return text;
    }
    void replace_content(const std::vector<SavedFormat>& formats) override {
        EmptyClipboard();
        for (const SavedFormat& format : formats) {
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(format.bytes.size(), 1));
            if (!memory) continue;
            void* target = GlobalLock(memory);
            if (!target) {
                GlobalFree(memory);
                continue;
            }
            if (!format.bytes.empty()) std::memcpy(target, format.bytes.data(), format.bytes.size());
            GlobalUnlock(memory);
            if (!SetClipboardData(format.id, memory)) {
                if (void* again = GlobalLock(memory)) {
                    wipe_memory(again, format.bytes.size());
                    GlobalUnlock(memory);
                }
                GlobalFree(memory);
            }
        }
    }
    void pause(std::chrono::milliseconds time) override { Sleep(static_cast<DWORD>(time.count())); }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

private:
    HWND window_ = nullptr;
};

std::optional<std::uint32_t> registry_dword(HKEY root, const wchar_t* key, const wchar_t* value) {
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(root, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS) return std::nullopt;
    return data;
}

// Runs `body` on a new unnamed thread and waits for it; false when the thread could not be started or the body
// threw.
bool run_on_own_thread(const std::function<void()>& body) {
    auto finished = std::make_shared<bool>(false);
    auto thread = start_thread("", helper_stack_bytes, [body, finished] {
        try {
            body();
            *finished = true;
        } catch (...) {}
    });
    if (!thread) return false;
    thread->join();
    return *finished;
}

}  // namespace

std::unique_ptr<ClipboardPort> make_clipboard_port() { return std::make_unique<Win32ClipboardPort>(); }

bool clipboard_history_enabled() {
    const wchar_t* user_key = L"Software\\Microsoft\\Clipboard";
    const wchar_t* policy_key = L"SOFTWARE\\Policies\\Microsoft\\Windows\\System";
    ClipboardHistoryValues values;
    values.enable_history = registry_dword(HKEY_CURRENT_USER, user_key, L"EnableClipboardHistory");
    values.allow_history = registry_dword(HKEY_LOCAL_MACHINE, policy_key, L"AllowClipboardHistory");
    values.enable_cloud = registry_dword(HKEY_CURRENT_USER, user_key, L"EnableCloudClipboard");
    values.allow_cross_device = registry_dword(HKEY_LOCAL_MACHINE, policy_key, L"AllowCrossDeviceClipboard");
    return clipboard_history_decision(values);
}

MessageProbeResult copy_probe_on_thread(WindowHandle window, std::uint32_t pid) {
    std::optional<MessageProbeResult> result;
    const bool ran = run_on_own_thread([&] {
        auto port = make_clipboard_port();
        result = run_copy_probe(*port, clipboard_lock(), pid, [&] { return send_copy(window); });
    });
    if (!ran || !result) return message_probe_failure(ProbeMessage::wm_copy, "clipboard-unsafe");
    return *result;
}

std::expected<ClipboardReading, AgentError> WindowsClipboard::read_shape(std::uint32_t pid) {
    auto port = make_clipboard_port();
    return read_clipboard_shape(*port, clipboard_lock(), pid);
}

std::expected<std::uint32_t, AgentError> WindowsClipboard::backup() {
    auto port = make_clipboard_port();
    return backup_clipboard(*port, slot_);
}

std::uint32_t WindowsClipboard::sequence() { return GetClipboardSequenceNumber(); }

std::expected<ClipboardText, AgentError> WindowsClipboard::read_text(std::uint32_t pid) {
    auto port = make_clipboard_port();
    return read_clipboard_text(*port, pid);
}

std::expected<bool, AgentError> WindowsClipboard::restore(std::uint32_t expected_sequence, std::uint32_t pid) {
    if (!slot_) return std::unexpected(AgentError::make(ErrorCode::Internal, no_backup_message));
    auto backup = std::make_shared<ClipboardBackup>(std::move(*slot_));
    slot_.reset();
    bool restored = false;
    const bool ran = run_on_own_thread([&] {
        auto port = make_clipboard_port();
        restored = restore_clipboard_content(*port, std::move(*backup), expected_sequence, pid);
    });
    backup->wipe();  // also when the thread never ran
    return ran && restored;
}

}  // namespace helvo::agent::win
