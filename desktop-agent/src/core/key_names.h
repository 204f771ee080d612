#pragma once
// The keys a drive step may send, by name.

#include <expected>
#include <string_view>

#include "core/errors.h"
#include "core/records.h"

namespace helvo::agent {

// A key name the drive may send: trimmed, Turkish-folded and with its spaces removed, one of "enter"/"return",
// "ctrl+a", "up", "down", "left", "right", "home", "end", "pageup", "pagedown". Anything else is FORBIDDEN_KEY
// naming the given text cut to 20 characters.
std::expected<KeyStroke, AgentError> parse_key_name(std::string_view name);

}  // namespace helvo::agent
