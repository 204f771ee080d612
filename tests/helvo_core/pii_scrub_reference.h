#pragma once
// The rule-by-rule scrubber on regular expressions (see pii_scrub_reference.cpp).

#include <string>
#include <string_view>

namespace helvo::services::reference {

// What the rule-by-rule form answers when a pattern hits the engine's limits (pathological input only).
inline constexpr std::string_view scrub_failed_marker = "[REDACTED-SCRUB-FAILED]";

std::string scrub_pii_rule_by_rule(std::string_view text);

}  // namespace helvo::services::reference
