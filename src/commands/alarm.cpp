#include "commands/alarm.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "commands/engine.h"
#include "common/json.h"
#include "services/alarm/alarm.h"
#include "services/alarm/rules.h"
#include "services/user_data/data_dir.h"

namespace helvo::commands {

namespace alarm = services::alarm;
namespace user_data = services::user_data;
namespace {

CommandOutcome answer_state(const alarm::AlarmState& state) {
    return json::write_compact_lossy(alarm::alarm_state_json(state));
}

}  // namespace

CommandOutcome cmd_alarm_get_rules(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return alarm::write_alarm_rules_compact(alarm::AlarmRules{ctx.state->alarm->rules()});
}

CommandOutcome cmd_alarm_set_rules(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    // The dispatcher has read the argument with the same reader, so this read cannot fail.
    auto rules = alarm::read_alarm_rules_value(ctx.args.value("rules"));
    if (!rules) return fail_message(rules.error());
    if (auto fits = alarm::check_alarm_rule_limits(*rules); !fits) return fail_message(fits.error());
    if (auto distinct = alarm::check_alarm_rule_ids(*rules); !distinct) return fail_message(distinct.error());
    // The page names the user it loaded the rules for, and the dispatcher refuses a set for anybody but the served
    // user: one edited on one clinician's screen is never written into the next one's file after a change of user.
    // The file is the served user's own, whoever is current by the time the save comes.
    const std::filesystem::path file = alarm::alarm_rules_path_in(user_data::user_data_dir(*ctx.served));
    // The list changes only once the file holds the new set: a failed save leaves both as they were.
    if (auto saved = alarm::save_alarm_rules_to(file, *rules); !saved) return fail_message(saved.error());
    ctx.state->alarm->replace_rules(std::move(rules->rules));
    return answer_null();
}

CommandOutcome cmd_alarm_get_state(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(ctx.state->alarm->state());
}

CommandOutcome cmd_alarm_dismiss(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm::alarm_dismiss(*ctx.state->alarm, ctx.args.text("ruleId")));
}

CommandOutcome cmd_alarm_dismiss_all(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm::alarm_dismiss_all(*ctx.state->alarm));
}

CommandOutcome cmd_alarm_snooze(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm::alarm_snooze(*ctx.state->alarm, ctx.args.text("ruleId"), ctx.args.i64("minutes")));
}

CommandOutcome cmd_alarm_cancel_snooze(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm::alarm_cancel_snooze(*ctx.state->alarm, ctx.args.text("ruleId")));
}

}  // namespace helvo::commands
