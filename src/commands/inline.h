#pragma once
// Commands whose bodies the dispatcher carries itself, and the shape checks of records whose services do not
// read them here yet.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"

namespace helvo {

CommandOutcome cmd_consultation_inject_dummy(CommandContext& ctx);

// The alarm rules as the page sends them: {"rules": [...]} or its one-field array form [[...]]. A bare list of
// rules is refused, as the rules themselves are not a sequence of lists.
std::optional<std::string> check_alarm_rules_shape(const nlohmann::json& value);

}  // namespace helvo
