#pragma once
// What a command answers: success as JSON text, failure as a JSON value (a JSON string for every command but the
// two token-store ones, which fail with an object). Both sides are kept as text ready for the page.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "invoke_call.h"

namespace helvo::commands {

using CommandOutcome = std::expected<std::string, std::string>;

inline std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
inline std::string to_json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

inline CommandOutcome answer_null() { return std::string("null"); }
inline CommandOutcome answer_json(const nlohmann::json& value) { return to_json_text(value); }
inline CommandOutcome answer_json(const nlohmann::ordered_json& value) { return to_json_text(value); }
// An optional value: present as JSON, missing as null.
inline CommandOutcome answer_optional(const std::optional<nlohmann::json>& value) {
    return value ? to_json_text(*value) : std::string("null");
}

// A body that has handed its call's responder to work still under way (an engine request) answers nothing here;
// the dispatcher's own answer is then a no-op, as the responder is gone from the call.
inline CommandOutcome answer_deferred() { return std::string(); }

// The failure as the command's error text, sent as a JSON string.
inline std::unexpected<std::string> fail_message(std::string_view message) {
    return std::unexpected(json_string_text(message));
}
// The failure as a JSON value (the token-store commands' {kind, message} objects).
inline std::unexpected<std::string> fail_value(const nlohmann::json& value) {
    return std::unexpected(to_json_text(value));
}

// A service's result as the command's answer: its value as JSON (null for none), its error text as the failure.
template <class T>
CommandOutcome answer_of(const std::expected<T, std::string>& result) {
    if (!result) return fail_message(result.error());
    if constexpr (std::is_void_v<T>) {
        return answer_null();
    } else {
        return answer_json(*result);
    }
}

}  // namespace helvo::commands
