#include "backend/windows/drive/window_messages.h"

#include <windows.h>

#include "backend/windows/drive/clipboard.h"
#include "core/wiped_text.h"
#include "common/utf8.h"

namespace helvo::agent::win {

namespace {

HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

// One sent message with the backend's bounds; none when it was not answered in time.
std::optional<LRESULT> send_bounded(HWND window, UINT message, WPARAM w, LPARAM l) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, message_timeout_ms, &answer) == 0)
        return std::nullopt;
    return static_cast<LRESULT>(answer);
}

}  // namespace

std::optional<std::uint32_t> window_process(WindowHandle window) {
    DWORD pid = 0;
    if (window == 0 || GetWindowThreadProcessId(to_hwnd(window), &pid) == 0) return std::nullopt;
    return pid;
}

bool post_messages(WindowHandle window, const std::vector<PostedMessage>& messages) {
    for (const PostedMessage& m : messages) {
        if (!PostMessageW(to_hwnd(window), m.message, static_cast<WPARAM>(m.wparam), static_cast<LPARAM>(m.lparam)))
            return false;
    }
    return true;
}

std::optional<ScreenPoint> to_client(WindowHandle window, ScreenPoint screen) {
    POINT p{screen.x, screen.y};
    if (!ScreenToClient(to_hwnd(window), &p)) return std::nullopt;
    return ScreenPoint{p.x, p.y};
}

std::expected<void, AgentError> send_set_text(WindowHandle window, std::string_view text) {
    std::u16string units = utf8::to_utf16(text);
    const std::optional<LRESULT> answer =
        send_bounded(to_hwnd(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(units.c_str()));
    drop_wiped_text(units);
    if (!answer) return std::unexpected(unresponsive_error());
    if (*answer == FALSE) return std::unexpected(unsupported_way_error("WM_SETTEXT"));
    return {};
}

std::optional<std::string> read_window_text(WindowHandle window) {
    const std::optional<LRESULT> length = send_bounded(to_hwnd(window), WM_GETTEXTLENGTH, 0, 0);
    if (!length) return std::nullopt;
    const std::size_t size = window_text_buffer_units(static_cast<std::uint64_t>(*length < 0 ? 0 : *length));
    std::u16string buffer(size, u'\0');
    const std::optional<LRESULT> copied =
        send_bounded(to_hwnd(window), WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer.data()));
    std::optional<std::string> text;
    if (copied) text = decode_window_text(buffer, static_cast<std::uint64_t>(*copied < 0 ? 0 : *copied));
    drop_wiped_text(buffer);
    return text;
}

bool send_copy(WindowHandle window) { return send_bounded(to_hwnd(window), WM_COPY, 0, 0).has_value(); }

std::vector<MessageProbeResult> probe_window(WindowHandle window, std::uint32_t pid,
                                             const std::vector<ProbeMessage>& messages) {
    std::vector<MessageProbeResult> results;
    const bool usable = window != 0 && window_process(window) == pid;
    for (ProbeMessage message : messages) {
        if (!usable) {
            results.push_back(message_probe_failure(message, "no-hwnd"));
        } else if (message == ProbeMessage::wm_gettext) {
            std::optional<std::string> text = read_window_text(window);
            results.push_back(text ? message_probe_text(message, *text) : message_probe_failure(message, "timeout"));
            drop_wiped_text(text);
        } else {
            results.push_back(copy_probe_on_thread(window, pid));
        }
    }
    return results;
}

}  // namespace helvo::agent::win
