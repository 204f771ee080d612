#pragma once
// The clipboard operations of the Windows backend over the Win32 clipboard (the logic is in
// logic/clipboard_rules). Needs no UI Automation. No Windows header here.
//
// Threading: a WindowsClipboard belongs to one backend and is used on its worker thread; the restore and the copy
// probe run on short-lived threads of their own, joined before the operation returns.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "core/records.h"
#include "backend/windows/logic/clipboard_rules.h"
#include "backend/windows/logic/handles.h"

namespace helvo::agent::win {

// The port for the calling thread: opens the clipboard without an owner window unless make_window() was called
// (then the port's own message-only window owns it and is destroyed with the port).
std::unique_ptr<ClipboardPort> make_clipboard_port();

// Whether clipboard history or the cloud clipboard is on, from the registry on every call.
bool clipboard_history_enabled();

// The copy probe of one window on its own thread; "clipboard-unsafe" when that thread fails.
MessageProbeResult copy_probe_on_thread(WindowHandle window, std::uint32_t pid);

class WindowsClipboard {
public:
    std::expected<ClipboardReading, AgentError> read_shape(std::uint32_t pid);
    std::expected<std::uint32_t, AgentError> backup();
    std::uint32_t sequence();
    std::expected<ClipboardText, AgentError> read_text(std::uint32_t pid);
    std::expected<bool, AgentError> restore(std::uint32_t expected_sequence, std::uint32_t pid);
    void discard() { slot_.reset(); }

private:
    std::optional<ClipboardBackup> slot_;
};

}  // namespace helvo::agent::win
