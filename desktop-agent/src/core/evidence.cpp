#include "core/evidence.h"

#include <array>

#include "core/record_reader.h"

namespace helvo::agent {

namespace {

using reader::Field;
using reader::Refusal;

Refusal read_step(const nlohmann::json& value, EvidenceStep& step) {
    std::string control_type;
    const std::array fields = {
        Field{"controlType", true, [&](const nlohmann::json& v) { return reader::read_text(v, control_type); }},
        Field{"className", true, [&](const nlohmann::json& v) { return reader::read_text(v, step.class_name); }},
        Field{"hasHwnd", false, [&](const nlohmann::json& v) { return reader::read_opt_flag(v, step.has_hwnd); }},
    };
    // Steps pass over keys they do not define, so a caller can hand back the element records the agent wrote.
    if (auto refused = reader::read_record(value, "struct EvidenceStep", fields, true)) return refused;
    step.control_type = std::move(control_type);
    return std::nullopt;
}

Refusal read_opt_path(const nlohmann::json& value, std::optional<std::vector<EvidenceStep>>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    std::vector<EvidenceStep> steps;
    if (auto refused = reader::read_list(value, steps, read_step)) return refused;
    out = std::move(steps);
    return std::nullopt;
}

Refusal read_opt_point(const nlohmann::json& value, std::optional<Point>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    Point point;
    const std::array fields = {
        Field{"x", true, [&](const nlohmann::json& v) { return reader::read_f64(v, point.x); }},
        Field{"y", true, [&](const nlohmann::json& v) { return reader::read_f64(v, point.y); }},
    };
    if (auto refused = reader::read_record(value, "struct Point", fields, true)) return refused;
    out = point;
    return std::nullopt;
}

}  // namespace

std::expected<Evidence, std::string> read_evidence(const nlohmann::json& value) {
    Evidence e;
    const std::array fields = {
        Field{"className", true, [&](const nlohmann::json& v) { return reader::read_text(v, e.class_name); }},
        Field{"controlType", true, [&](const nlohmann::json& v) { return reader::read_text(v, e.control_type); }},
        Field{"name", false, [&](const nlohmann::json& v) { return reader::read_opt_text(v, e.name); }},
        Field{"automationId", false,
              [&](const nlohmann::json& v) { return reader::read_opt_text(v, e.automation_id); }},
        Field{"path", false, [&](const nlohmann::json& v) { return read_opt_path(v, e.path); }},
        Field{"siblingIndex", false, [&](const nlohmann::json& v) { return reader::read_opt_u64(v, e.sibling_index); }},
        Field{"parentName", false, [&](const nlohmann::json& v) { return reader::read_opt_text(v, e.parent_name); }},
        Field{"point", false, [&](const nlohmann::json& v) { return read_opt_point(v, e.point); }},
        Field{"ref", false, [&](const nlohmann::json& v) { return reader::read_opt_text(v, e.ref); }},
    };
    if (auto refused = reader::read_record(value, "struct Evidence", fields)) return std::unexpected(*refused);
    return e;
}

std::expected<std::optional<OffsetPx>, std::string> read_offset_px(const nlohmann::json& value) {
    if (value.is_null()) return std::optional<OffsetPx>{};
    OffsetPx offset;
    const std::array fields = {
        Field{"x", true, [&](const nlohmann::json& v) { return reader::read_i32(v, offset.x); }},
        Field{"y", true, [&](const nlohmann::json& v) { return reader::read_i32(v, offset.y); }},
    };
    if (auto refused = reader::read_record(value, "struct OffsetPx", fields)) return std::unexpected(*refused);
    return std::optional<OffsetPx>(offset);
}

}  // namespace helvo::agent
