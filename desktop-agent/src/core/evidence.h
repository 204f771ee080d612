#pragma once
// Readers of an element description (Evidence) and of the records that travel with one: the steps of its path,
// a screen point, a click offset. They only convert; whether a combination of clues is enough for a step is the
// drive engine's check. A refusal carries a one-line reason; the caller puts its own message in front.

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/records.h"

namespace helvo::agent {

std::expected<Evidence, std::string> read_evidence(const nlohmann::json& value);
// null gives none.
std::expected<std::optional<OffsetPx>, std::string> read_offset_px(const nlohmann::json& value);

}  // namespace helvo::agent
