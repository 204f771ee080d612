#pragma once
// The closed set of error codes and the agent's error value: a code for the program and a Turkish message for the
// user. Every layer answers failures with these; the wire protocol writes them out.

#include <cstdint>
#include <string>
#include <string_view>

namespace helvo::agent {

// Only the wire text travels; the variant name is the debug form.
enum class ErrorCode : uint8_t {
    BadRequest,
    UnknownType,
    NotAttached,
    TargetGone,
    UnknownRef,
    ElementGone,
    Timeout,
    AccessDenied,
    ElevatedTarget,
    UnsupportedPlatform,
    Backend,
    Internal,
    ClipboardNotAllowed,
    ClipboardHistoryOn,
    Panic,
    UnsupportedAction,
    ForbiddenKey,
    ClipboardBusy,
    ElementDisabled,
};

// "BAD_REQUEST", ..., "BACKEND_ERROR" for Backend, "AGENT_PANIC" for Panic.
std::string_view error_code_str(ErrorCode code);
// The variant name ("BadRequest", ...).
std::string_view error_code_name(ErrorCode code);

// The agent's error: a code and a Turkish message for the user.
struct AgentError {
    ErrorCode code = ErrorCode::Internal;
    std::string message;

    static AgentError make(ErrorCode code, std::string_view message) { return {code, std::string(message)}; }
    // `AgentError { code: BadRequest, message: "..." }`, for panic messages only.
    std::string debug_string() const;
    friend bool operator==(const AgentError&, const AgentError&) = default;
};

inline AgentError bad_request(std::string_view message) { return AgentError::make(ErrorCode::BadRequest, message); }
inline AgentError internal_error(std::string_view message) { return AgentError::make(ErrorCode::Internal, message); }

}  // namespace helvo::agent
