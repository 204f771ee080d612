#include "observe/enrichment.h"

#include <cmath>
#include <utility>

#include "present/snapshot.h"

namespace helvo::agent {

namespace {

bool same_window(uint64_t a, uint64_t b) { return static_cast<uint32_t>(a) == static_cast<uint32_t>(b); }

// Index of the element of the chain that is the event's window, when the chain fits it.
bool chain_fits(const std::vector<ElementProps>& chain, uint64_t hwnd) {
    bool window_below = false;
    for (std::size_t i = chain.size(); i-- > 0;) {
        const ElementProps& element = chain[i];
        if (element.window_handle != 0 && same_window(element.window_handle, hwnd)) return !window_below;
        if (element.control_type == "Window") window_below = true;
    }
    return false;
}

// A chain reader's failure: the error itself while the process runs, else TARGET_GONE.
template <class Read>
std::expected<EnrichmentMatch, AgentError> enrich(Backend& backend, uint32_t pid, std::string_view class_name,
                                                  uint64_t hwnd, Read read) {
    if (!backend.process_alive(pid)) return std::unexpected(target_gone_error());
    auto chain = read();
    if (!chain) {
        if (!backend.process_alive(pid)) return std::unexpected(target_gone_error());
        return std::unexpected(std::move(chain.error()));
    }
    return match_event_window(backend, pid, class_name, hwnd, std::move(*chain));
}

nlohmann::json finite_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nullptr; }

}  // namespace

std::expected<EnrichmentMatch, AgentError> match_event_window(Backend& backend, uint32_t pid,
                                                              std::string_view class_name, uint64_t hwnd,
                                                              ElementChain chain) {
    if (hwnd == 0) return EnrichmentMatch{MatchStatus::no_window, std::move(chain)};
    if (chain && chain_fits(*chain, hwnd)) return EnrichmentMatch{MatchStatus::ok, std::move(chain)};
    auto own = backend.element_for_window(pid, hwnd);
    if (!own) {
        if (own.error().code == ErrorCode::TargetGone) return std::unexpected(std::move(own.error()));
        return EnrichmentMatch{MatchStatus::stale, std::nullopt};
    }
    if (!*own || (*own)->empty()) return EnrichmentMatch{MatchStatus::stale, std::nullopt};
    const ElementProps& last = (*own)->back();
    if (!same_window(last.window_handle, hwnd) || last.class_name != class_name) {
        return EnrichmentMatch{MatchStatus::stale, std::nullopt};
    }
    return EnrichmentMatch{MatchStatus::hwnd, std::move(*own)};
}

JobFn<EnrichmentMatch> click_enrichment_job(uint32_t pid, std::string class_name, uint64_t hwnd, int32_t x, int32_t y) {
    return [pid, class_name = std::move(class_name), hwnd, x, y](Backend& backend) {
        return enrich(backend, pid, class_name, hwnd, [&] { return backend.element_at_point(pid, x, y); });
    };
}

JobFn<EnrichmentMatch> focus_enrichment_job(uint32_t pid, std::string class_name, uint64_t hwnd) {
    return [pid, class_name = std::move(class_name), hwnd](Backend& backend) {
        return enrich(backend, pid, class_name, hwnd, [&] { return backend.read_focus_chain(pid); });
    };
}

std::string_view add_enrichment_keys(nlohmann::json& payload, const CompiledProfile& profile,
                                     const std::expected<EnrichmentMatch, AgentError>& outcome) {
    std::string_view status;
    const std::vector<ElementProps>* chain = nullptr;
    if (!outcome) {
        switch (outcome.error().code) {
            case ErrorCode::Timeout: status = "timeout"; break;
            case ErrorCode::TargetGone: status = "gone"; break;
            default: status = "error"; break;
        }
    } else {
        switch (outcome->status) {
            case MatchStatus::stale: status = "stale"; break;
            case MatchStatus::ok: status = "ok"; break;
            case MatchStatus::hwnd: status = "hwnd"; break;
            case MatchStatus::no_window: status = outcome->chain ? "ok" : "outside"; break;
        }
        if ((status == "ok" || status == "hwnd") && outcome->chain) chain = &*outcome->chain;
    }
    if (chain != nullptr) {
        const SnapshotOptions options{profile, false};
        if (auto found = element_and_path(options, *chain)) {
            payload["element"] = serialize_element_info(found->first);
            payload["path"] = serialize_ancestor_path(found->second);
        } else {
            status = "outside";
        }
    }
    payload["enrichment"] = status;
    return status;
}

nlohmann::json click_pos(const std::optional<PixelRect>& window_rect, int32_t x, int32_t y) {
    if (!window_rect || window_rect->width <= 0 || window_rect->height <= 0) return nullptr;
    const double dx = static_cast<double>(x) - static_cast<double>(window_rect->left);
    const double dy = static_cast<double>(y) - static_cast<double>(window_rect->top);
    return {{"x", finite_or_null(thousandths(dx, window_rect->width))},
            {"y", finite_or_null(thousandths(dy, window_rect->height))}};
}

}  // namespace helvo::agent
