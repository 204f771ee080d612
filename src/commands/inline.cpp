#include "commands/inline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "common/typed_json.h"
#include "services/package_dirs.h"

namespace helvo {

std::expected<void, std::string> clear_dev_lab_checkpoint(std::string_view package_id) {
    auto dir = state_dir_for(package_id);
    if (!dir) return std::unexpected(dir.error());
    const std::string path = (*dir / "checkpoint.json").string();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};  // nothing to delete
    if (::unlink(path.c_str()) != 0) {
        int code = errno;
        return std::unexpected(fmt::format("Checkpoint silinemedi: {} (os error {})", std::strerror(code), code));
    }
    return {};
}

CommandOutcome cmd_dev_lab_clear_checkpoint(CommandContext& ctx) {
    auto cleared = clear_dev_lab_checkpoint(ctx.args.text("packageId"));
    if (!cleared) return fail_message(cleared.error());
    return answer_null();
}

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
