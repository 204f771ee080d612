#pragma once
// Failure codes of UI Automation, COM and Win32 calls turned into the agent's errors, and the backend's own
// texts that several operations share.

#include <cstdint>
#include <string_view>

#include "core/errors.h"

namespace helvo::agent::win {

inline constexpr std::string_view element_gone_message = "Eleman artık ekranda yok. Yeni bir anlık görüntü alın.";
inline constexpr std::string_view unknown_ref_message = "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.";
inline constexpr std::string_view no_visible_window_message = "Hedef uygulamanın görünür bir penceresi yok.";
inline constexpr std::string_view window_list_changed_message = "Pencere dizilişi okuma sırasında değişti.";

inline constexpr std::uint32_t hresult_access_denied = 0x80070005;

// UI Automation and COM failures: vanished elements and servers are ELEMENT_GONE, a disabled element
// ELEMENT_DISABLED, the accessibility time-out TIMEOUT, denied access ACCESS_DENIED; anything else BACKEND_ERROR
// naming the code in eight upper-case hexadecimal digits.
AgentError map_uia_error(std::uint32_t hresult);

// Process, token and snapshot failures in HRESULT form: denied access ACCESS_DENIED, anything else BACKEND_ERROR
// naming the code (00000000 when Windows gave no error number).
AgentError map_win32_error(std::uint32_t hresult);

// A Win32 error number in HRESULT form: 0 stays 0 (no error number), numbers that already are failure HRESULTs
// stay as they are, others become 0x8007xxxx.
std::uint32_t hresult_from_win32(std::uint32_t error);

AgentError unknown_ref_error();
AgentError element_gone_error();

}  // namespace helvo::agent::win
