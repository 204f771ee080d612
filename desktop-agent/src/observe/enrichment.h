#pragma once
// Click and focus enrichment: which element a click or a focus change of the desktop event watch concerns, read
// on the worker thread within the session's enrichment time-out, and the keys it adds to the event (the status,
// the element's record and its ancestor path). A click also gets its position inside its top-level window.
//
// Threading: the jobs run on the worker thread; the rest are pure functions called on the pump thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/profile.h"
#include "core/protocol.h"
#include "backend/worker.h"
#include "core/target_checks.h"

namespace helvo::agent {

// How the job found its chain. no_window: the event had no window handle, so the chain (or none) is taken as read.
enum class MatchStatus { ok, hwnd, stale, no_window };

struct EnrichmentMatch {
    MatchStatus status = MatchStatus::stale;
    std::optional<std::vector<ElementProps>> chain;  // none for stale
};

using ElementChain = std::optional<std::vector<ElementProps>>;

// The chain that fits the event's window: the read chain when an element of it (searched from the deepest up) has
// the window's handle (low 32 bits) and no deeper element is a "Window"; else the window's own element when it
// has the handle and exactly the class; else stale.
std::expected<EnrichmentMatch, AgentError> match_event_window(Backend& backend, uint32_t pid,
                                                              std::string_view class_name, uint64_t hwnd,
                                                              ElementChain chain);

JobFn<EnrichmentMatch> click_enrichment_job(uint32_t pid, std::string class_name, uint64_t hwnd, int32_t x, int32_t y);
JobFn<EnrichmentMatch> focus_enrichment_job(uint32_t pid, std::string class_name, uint64_t hwnd);

// Adds `enrichment` (and with "ok"/"hwnd" `element` and `path`) to the payload for a job's outcome; gives the
// status text written.
std::string_view add_enrichment_keys(nlohmann::json& payload, const CompiledProfile& profile,
                                     const std::expected<EnrichmentMatch, AgentError>& outcome);

// {"x", "y"} of the cursor inside the window rectangle, in thousandths; null without a usable rectangle.
nlohmann::json click_pos(const std::optional<PixelRect>& window_rect, int32_t x, int32_t y);

}  // namespace helvo::agent
