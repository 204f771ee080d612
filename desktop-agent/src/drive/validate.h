#pragma once
// Whole-request checks of drive steps, run on the request loop before any desktop work: numeric limits, the
// ladder, what careful and fast mode allow, text and key-list sizes, the expected next state and the target rules
// per action kind. The first failing check, in a fixed order, answers; its Turkish message names the field and its
// limit. Also the key names a keys action may send.
//
// Pure functions; no shared state.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/key_names.h"
#include "core/records.h"
#include "drive/step_request.h"
#include "core/protocol.h"

namespace helvo::agent {

inline constexpr uint64_t max_step_timeout_ms = 120000;
inline constexpr uint64_t max_manual_timeout_ms = 600000;
inline constexpr uint64_t max_settle_ms = 5000;
inline constexpr std::size_t max_instruction_chars = 300;
inline constexpr std::size_t max_value_chars = 4000;
inline constexpr std::size_t max_keys = 40;
inline constexpr std::size_t max_any_of = 8;

using Validation = std::expected<void, AgentError>;

// BAD_REQUEST "{field} 1 ile {max} arasında olmalı." when a value is given and is 0 or above `max`.
Validation check_range_ms(std::optional<uint64_t> value, uint64_t max, std::string_view field);

// Every rule of a step, in order; the first broken one answers (BAD_REQUEST, or FORBIDDEN_KEY for a key name).
Validation validate_step_request(const StepRequest& step);
Validation validate_expect(const Expect& expect);
// `prefix` goes in front of the messages ("expect", "expect.anyOf[2]").
Validation validate_arrival_spec(const ArrivalSpec& spec, std::string_view prefix);
// The target rules of the action's kind alone; read channels apply them to their click targets too.
Validation check_evidence_rules(const Action& action);

}  // namespace helvo::agent
