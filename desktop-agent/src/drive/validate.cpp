#include "drive/validate.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/text_fold.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace helvo::agent {

namespace {

std::unexpected<AgentError> refuse(std::string message) { return std::unexpected(bad_request(std::move(message))); }

std::size_t chars(std::string_view text) { return utf8::count_code_points(text); }

bool blank_name(const std::optional<std::string>& name) { return !name || unicode::is_blank(*name); }

bool has_ref_or_path(const Evidence& evidence) {
    return evidence.ref.has_value() || (evidence.path && !evidence.path->empty());
}

bool negative(const std::optional<OffsetPx>& offset) { return offset && (offset->x < 0 || offset->y < 0); }

constexpr std::string_view offset_message = "offsetPx hedefin sol üst köşesinden negatif olmayan piksel olmalı.";

// List, tree, table and tab items are found by their position; their name may be empty.
bool item_control_type(std::string_view control_type) {
    return control_type == "TreeItem" || control_type == "ListItem" || control_type == "DataItem" ||
           control_type == "TabItem";
}

Validation check_click(const Action& action) {
    if (negative(action.offset_px)) return refuse(std::string(offset_message));
    const Evidence& target = action.target;
    if (item_control_type(target.control_type)) return {};
    if (!blank_name(target.name)) return {};
    if (!action.offset_px) {
        return refuse(
            "click kanıtında ad (name) zorunlu (ağaç, liste, tablo ve sekme öğeleri hariç; ofsetli tıkta "
            "tam path).");
    }
    // A nameless element clicked at an offset must be pinned by a full path from its top-level window.
    const bool full_path = target.path && !target.path->empty() && target.path->front().control_type == "Window" &&
                           target.path->front().has_hwnd == true;
    if (!full_path) {
        return refuse("adsız click hedefi üst pencereden başlayan tam path taşımalı (ilk adım pencereli Window).");
    }
    return {};
}

}  // namespace

Validation check_range_ms(std::optional<uint64_t> value, uint64_t max, std::string_view field) {
    if (value && (*value == 0 || *value > max)) return refuse(fmt::format("{} 1 ile {} arasında olmalı.", field, max));
    return {};
}

Validation validate_arrival_spec(const ArrivalSpec& spec, std::string_view prefix) {
    if (spec.region) {
        // The flag is judged before the evidence: a region that asks for no change is pointless however it is found.
        if (!spec.region->changed) return refuse(fmt::format("{}.region yalnız changed: true ile.", prefix));
        if (!has_ref_or_path(spec.region->evidence)) {
            return refuse(fmt::format("{}.region kanıtı ref ya da üst pencereden başlayan path taşımalı.", prefix));
        }
    }
    if (spec.window && !spec.window->opened && !spec.window->closed) {
        return refuse(fmt::format("{}.window opened ya da closed taşımalı.", prefix));
    }
    return {};
}

Validation validate_expect(const Expect& expect) {
    if (auto direct = validate_arrival_spec(direct_arrival_spec(expect), "expect"); !direct) return direct;
    if (expect.any_of.size() > max_any_of) {
        return refuse(fmt::format("expect.anyOf en çok {} seçenek olabilir.", max_any_of));
    }
    for (std::size_t i = 0; i < expect.any_of.size(); ++i) {
        const ArrivalSpec& spec = expect.any_of[i];
        if (spec.empty()) return refuse(fmt::format("expect.anyOf[{}] boş olamaz.", i));
        if (auto checked = validate_arrival_spec(spec, fmt::format("expect.anyOf[{}]", i)); !checked) return checked;
    }
    return {};
}

Validation check_evidence_rules(const Action& action) {
    switch (action.kind) {
        case ActionKind::invoke:
            if (blank_name(action.target.name)) {
                return refuse("invoke kanıtında ad (name) zorunlu: adsız kanıt başka bir butona çözülebilir.");
            }
            return {};
        case ActionKind::click: return check_click(action);
        case ActionKind::double_click:
        case ActionKind::right_click:
            if (negative(action.offset_px)) return refuse(std::string(offset_message));
            return {};
        case ActionKind::menu_item:
            if (unicode::is_blank(action.name)) return refuse("menuItem adı (name) boş olamaz.");
            return {};
        default: return {};
    }
}

Validation validate_step_request(const StepRequest& step) {
    if (auto r = check_range_ms(step.timeout_ms, max_step_timeout_ms, "timeoutMs"); !r) return r;
    if (auto r = check_range_ms(step.manual_timeout_ms, max_manual_timeout_ms, "manualTimeoutMs"); !r) return r;
    if (step.settle_ms && *step.settle_ms > max_settle_ms) {
        return refuse(fmt::format("settleMs en çok {} olabilir.", max_settle_ms));
    }
    if (step.ladder && (step.ladder->empty() || std::ranges::any_of(*step.ladder, [](uint8_t rung) {
                            return rung < rung_uia || rung > rung_manual;
                        }))) {
        return refuse("ladder 1-4 arası basamaklardan oluşan boş olmayan bir liste olmalı.");
    }
    if (step.effective_mode() == DriveMode::fast) {
        if (step.action.has_target() && !has_ref_or_path(step.action.target)) {
            return refuse("fast kipte hedef kanıtı ref ya da üst pencereden başlayan path taşımalı.");
        }
        if (step.ladder && std::ranges::find(*step.ladder, rung_manual) != step.ladder->end()) {
            return refuse("Elle adım (basamak 4) yalnız temkinli kipte.");
        }
        if (step.expect.changed == true) {
            return refuse(
                "fast kipte expect.changed yok: expect.window, expect.mdiChild ya da expect.region kullanın.");
        }
    } else if (step.at) {
        return refuse("at yalnız fast kipte; temkinli kipte state kullanın.");
    }
    if (step.instruction && chars(*step.instruction) > max_instruction_chars) {
        return refuse(fmt::format("instruction en çok {} karakter olabilir.", max_instruction_chars));
    }
    if (step.action.kind == ActionKind::set_value && chars(step.action.value) > max_value_chars) {
        return refuse(fmt::format("value en çok {} karakter olabilir.", max_value_chars));
    }
    if (step.action.kind == ActionKind::keys) {
        // The count comes first, so an over-long list is refused before any of its names is parsed.
        if (step.action.keys.empty() || step.action.keys.size() > max_keys) {
            return refuse(fmt::format("keys 1 ile {} arasında tuş içermeli.", max_keys));
        }
        for (const std::string& key : step.action.keys) {
            if (auto parsed = parse_key_name(key); !parsed) return std::unexpected(std::move(parsed.error()));
        }
    }
    if (auto r = validate_expect(step.expect); !r) return r;
    return check_evidence_rules(step.action);
}

}  // namespace helvo::agent
