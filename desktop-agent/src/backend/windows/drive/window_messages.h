#pragma once
// Window messages the backend sends or posts to the target's own windows, and the message probe. Needs no UI
// Automation: callers pass the native window. Every wait is bounded (1000 ms per sent message, hung windows given
// up at once), and every UTF-16 copy of a text is wiped before it is released. No Windows header here.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "backend/windows/logic/drive_rules.h"
#include "backend/windows/logic/handles.h"

namespace helvo::agent::win {

// The process of a window; none when the window is gone.
std::optional<std::uint32_t> window_process(WindowHandle window);

// Posts the messages in order; false at the first post that fails (the ones before stay posted).
bool post_messages(WindowHandle window, const std::vector<PostedMessage>& messages);

// The screen point in the window's client coordinates; none when it cannot be converted.
std::optional<ScreenPoint> to_client(WindowHandle window, ScreenPoint screen);

// The set-text message: TIMEOUT when the window does not answer in time, UNSUPPORTED_ACTION "WM_SETTEXT" when it
// answers FALSE.
std::expected<void, AgentError> send_set_text(WindowHandle window, std::string_view text);

// The window text through the get-text messages (at most 1 Mi characters); none when a message was not answered
// in time. The caller wipes the text.
std::optional<std::string> read_window_text(WindowHandle window);

// The copy message; whether the window answered in time.
bool send_copy(WindowHandle window);

// The probe of one window of the process (0 or another process's window: every message "no-hwnd").
std::vector<MessageProbeResult> probe_window(WindowHandle window, std::uint32_t pid,
                                             const std::vector<ProbeMessage>& messages);

}  // namespace helvo::agent::win
