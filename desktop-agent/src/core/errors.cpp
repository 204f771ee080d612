#include "core/errors.h"

#include <array>

#include "common/json.h"

namespace helvo::agent {

namespace {

struct CodeNames {
    std::string_view wire;
    std::string_view variant;
};

constexpr std::array<CodeNames, 19> code_names = {{
    {"BAD_REQUEST", "BadRequest"},
    {"UNKNOWN_TYPE", "UnknownType"},
    {"NOT_ATTACHED", "NotAttached"},
    {"TARGET_GONE", "TargetGone"},
    {"UNKNOWN_REF", "UnknownRef"},
    {"ELEMENT_GONE", "ElementGone"},
    {"TIMEOUT", "Timeout"},
    {"ACCESS_DENIED", "AccessDenied"},
    {"ELEVATED_TARGET", "ElevatedTarget"},
    {"UNSUPPORTED_PLATFORM", "UnsupportedPlatform"},
    {"BACKEND_ERROR", "Backend"},
    {"INTERNAL", "Internal"},
    {"CLIPBOARD_NOT_ALLOWED", "ClipboardNotAllowed"},
    {"CLIPBOARD_HISTORY_ON", "ClipboardHistoryOn"},
    {"AGENT_PANIC", "Panic"},
    {"UNSUPPORTED_ACTION", "UnsupportedAction"},
    {"FORBIDDEN_KEY", "ForbiddenKey"},
    {"CLIPBOARD_BUSY", "ClipboardBusy"},
    {"ELEMENT_DISABLED", "ElementDisabled"},
}};

}  // namespace

std::string_view error_code_str(ErrorCode code) { return code_names[static_cast<std::size_t>(code)].wire; }
std::string_view error_code_name(ErrorCode code) { return code_names[static_cast<std::size_t>(code)].variant; }

std::string AgentError::debug_string() const {
    std::string out = "AgentError { code: ";
    out += error_code_name(code);
    out += ", message: ";
    json::append_string_literal(out, message, true);
    out += " }";
    return out;
}

}  // namespace helvo::agent
