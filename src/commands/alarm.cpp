#include "commands/alarm.h"

#include <string>
#include <utility>

#include "commands/engine.h"
#include "common/json.h"
#include "services/alarm/alarm.h"
#include "services/alarm/rules.h"

namespace helvo {
namespace {

CommandOutcome answer_state(const AlarmState& state) { return json::write_compact_lossy(alarm_state_json(state)); }

}  // namespace

CommandOutcome cmd_alarm_get_rules(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return write_alarm_rules_compact(AlarmRules{ctx.state->alarm->rules()});
}

CommandOutcome cmd_alarm_set_rules(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    // The dispatcher has read the argument with the same reader, so this read cannot fail.
    auto rules = read_alarm_rules_value(ctx.args.value("rules"));
    if (!rules) return fail_message(rules.error());
    // The list changes only once the file holds the new set: a failed save leaves both as they were.
    if (auto saved = save_alarm_rules_to(alarm_rules_path(), *rules); !saved) return fail_message(saved.error());
    ctx.state->alarm->replace_rules(std::move(rules->rules));
    return answer_null();
}

CommandOutcome cmd_alarm_get_state(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(ctx.state->alarm->state());
}

CommandOutcome cmd_alarm_dismiss(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm_dismiss(*ctx.state->alarm, ctx.args.text("ruleId")));
}

CommandOutcome cmd_alarm_dismiss_all(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm_dismiss_all(*ctx.state->alarm));
}

CommandOutcome cmd_alarm_snooze(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm_snooze(*ctx.state->alarm, ctx.args.text("ruleId"), ctx.args.i64("minutes")));
}

CommandOutcome cmd_alarm_cancel_snooze(CommandContext& ctx) {
    if (!ctx.state->alarm) return service_missing(ctx);
    return answer_state(alarm_cancel_snooze(*ctx.state->alarm, ctx.args.text("ruleId")));
}

}  // namespace helvo
