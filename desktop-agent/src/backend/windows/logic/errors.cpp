#include "backend/windows/logic/errors.h"

#include <fmt/format.h>

namespace helvo::agent::win {

namespace {

constexpr std::string_view element_disabled_message = "Hedef eleman şu an etkin değil.";
constexpr std::string_view uia_timeout_message = "Hedef uygulama erişilebilirlik isteğine zamanında yanıt vermedi.";
constexpr std::string_view access_denied_message =
    "Hedef uygulamaya erişilemiyor. Uygulama yönetici olarak çalışıyor olabilir.";

}  // namespace

AgentError map_uia_error(std::uint32_t hresult) {
    switch (hresult) {
        case 0x80040201:  // element not available
        case 0x800401FD:  // object not connected
        case 0x80010108:  // disconnected
        case 0x800706BA:  // RPC server unavailable
            return element_gone_error();
        case 0x80040200:  // element not enabled
            return AgentError::make(ErrorCode::ElementDisabled, element_disabled_message);
        case 0x80131505:  // accessibility time-out
            return AgentError::make(ErrorCode::Timeout, uia_timeout_message);
        case hresult_access_denied: return AgentError::make(ErrorCode::AccessDenied, access_denied_message);
        default: return AgentError{ErrorCode::Backend, fmt::format("UI Automation hatası (0x{:08X}).", hresult)};
    }
}

AgentError map_win32_error(std::uint32_t hresult) {
    if (hresult == hresult_access_denied) return AgentError::make(ErrorCode::AccessDenied, access_denied_message);
    return AgentError{ErrorCode::Backend, fmt::format("Windows hatası (0x{:08X}).", hresult)};
}

std::uint32_t hresult_from_win32(std::uint32_t error) {
    if (error == 0 || (error & 0x80000000u) != 0) return error;
    return 0x80070000u | (error & 0xFFFFu);
}

AgentError unknown_ref_error() { return AgentError::make(ErrorCode::UnknownRef, unknown_ref_message); }

AgentError element_gone_error() { return AgentError::make(ErrorCode::ElementGone, element_gone_message); }

}  // namespace helvo::agent::win
