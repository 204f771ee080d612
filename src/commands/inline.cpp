#include "commands/inline.h"

#include <vector>

#include "common/typed_json.h"

namespace helvo {

CommandOutcome cmd_consultation_inject_dummy(CommandContext&) {
    return fail_message("Dev tools disabled in release build");
}

namespace {

// Only the outer shape: the rules themselves are read by the alarm service.
struct RulesShape {
    std::vector<nlohmann::json> rules;
};

const typed_json::Field<RulesShape> kRulesFields[] = {
    {"rules",
     [](const typed_json::Reader& r, const typed_json::Node& n, RulesShape& shape) {
         return typed_json::assign(
             r.sequence<nlohmann::json>(n, [](const typed_json::Reader& er, const typed_json::Node& item) {
                 return er.any(item);
             }),
             shape.rules);
     }},
};

}  // namespace

std::optional<std::string> check_alarm_rules_shape(const nlohmann::json& value) {
    auto read = typed_json::read_record<RulesShape>(typed_json::Reader(), typed_json::node_from_json(value),
                                                    "AlarmRules", kRulesFields, RulesShape{});
    if (read) return std::nullopt;
    return read.error();
}

}  // namespace helvo
