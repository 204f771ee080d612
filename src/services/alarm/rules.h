#pragma once
// The user's alarm rules: the records, their JSON form (read strictly, written in a fixed member order) and the
// rules file "alarm-rules.json" of the active data folder.
//
// Of a rule the program itself only uses the id, name, enabled flag, conditions, schedule and showOverlay; the
// sound settings and the colour are kept and handed back unchanged for the page.
//
// Everything here is pure or works on files only: no lock, no shared state; safe from any thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::alarm {

inline constexpr std::string_view alarm_rules_file_name = "alarm-rules.json";

enum class ConditionOp { gt, gte, lt, lte, eq, neq, in, not_in };
enum class PlayMode { once, periodic, silent };
enum class ConditionKind { max_wait, accumulation, department, priority };
enum class ScheduleKind { always, time_range, after, before };

// One test of a rule. Only the value member of the condition's kind is used: minutes for maxWait, count for
// accumulation, texts for department and priority.
struct Condition {
    ConditionKind kind = ConditionKind::max_wait;
    ConditionOp op = ConditionOp::gt;
    double minutes = 0;
    std::uint32_t count = 0;
    std::vector<std::string> texts;
    bool operator==(const Condition&) const = default;
};

// When a rule may fire. Times are "HH:MM" texts kept as the page wrote them; only the evaluation reads them.
struct Schedule {
    ScheduleKind kind = ScheduleKind::always;
    std::string start;  // time_range, after
    std::string end;    // time_range, before
    bool operator==(const Schedule&) const = default;
};

struct Rule {
    std::string id;
    std::string name;
    bool enabled = true;
    std::vector<Condition> conditions;
    std::string sound;
    std::uint8_t volume = 70;
    PlayMode play_mode = PlayMode::once;
    float periodic_interval_sec = 3.0f;
    std::uint32_t periodic_count = 5;
    bool show_overlay = true;
    std::string color;
    Schedule schedule;
    bool operator==(const Rule&) const = default;
};

struct AlarmRules {
    std::vector<Rule> rules;
    bool operator==(const AlarmRules&) const = default;
};

// Reads an AlarmRules from the text of a file (with positions in the errors) or from the page's value. Both accept
// and refuse the same documents, except that only a text can repeat a key ("duplicate field `x`").
std::expected<AlarmRules, std::string> read_alarm_rules_text(std::string_view text);
std::expected<AlarmRules, std::string> read_alarm_rules_value(const nlohmann::json& value);

// The dispatcher's check of the `rules` argument: the reader's message, or nothing when it reads.
std::optional<std::string> check_alarm_rules(const nlohmann::json& value);

// The most a set of rules may hold when the page saves it (every rule is evaluated at every tick, and the file is
// rewritten whole at every change): rules, conditions of a rule, values of a condition, characters of a text, and
// condition values of the whole set (the limits of one rule multiplied would allow a million, a file of hundreds
// of megabytes read against every request every two seconds; this keeps a tick to a few thousand comparisons per
// request and the file to about a megabyte).
inline constexpr std::size_t alarm_max_rules = 100;
inline constexpr std::size_t alarm_max_conditions = 20;
inline constexpr std::size_t alarm_max_condition_values = 500;
inline constexpr std::size_t alarm_max_text_chars = 200;
inline constexpr std::size_t alarm_max_total_condition_values = 2000;

// Nothing, or the Turkish text of the first limit that `rules` passes ("En fazla 100 alarm kuralı kaydedilebilir
// (gönderilen: 200000).").
std::expected<void, std::string> check_alarm_rule_limits(const AlarmRules& rules);

// Nothing, or the Turkish text naming the first id two rules of the set share, and the two rules: an alarm is
// dismissed and snoozed by its rule's id, which must then name one rule.
std::expected<void, std::string> check_alarm_rule_ids(const AlarmRules& rules);

// The file form (two blanks per level, no line break at the end) and the compact form of the page's answer.
std::string write_alarm_rules_file(const AlarmRules& rules);
std::string write_alarm_rules_compact(const AlarmRules& rules);
nlohmann::ordered_json alarm_rules_json(const AlarmRules& rules);

// "alarm-rules.json" in `folder`, and in the active data folder.
std::filesystem::path alarm_rules_path_in(const std::filesystem::path& folder);
std::filesystem::path alarm_rules_path();

// The rules of the file: empty when it is missing, cannot be read, is not UTF-8 or does not read as AlarmRules.
// A rule whose id an earlier rule of the file has (written before sets were checked for it) is kept under that id
// with "-2" (or the first of "-3", "-4"… that no rule has): each alarm then names one rule, and the next save writes
// the ids as the page got them. Never fails, never logs, never writes.
std::vector<Rule> load_alarm_rules_from(const std::filesystem::path& file);
std::vector<Rule> load_alarm_rules();

// Writes the whole set to `file` all-or-nothing, creating the folders above it. A file that is there but does not
// read (hand-made rules this program cannot see) is first copied to "<file>.bozuk-<seconds>"; when that copy
// fails, nothing is written ("Okunamayan alarm-rules.json yedeklenemedi: ..."). Other errors are the system's
// text: "... (os error N)".
std::expected<void, std::string> save_alarm_rules_to(const std::filesystem::path& file, const AlarmRules& rules,
                                                     const std::function<std::int64_t()>& now_seconds = {});

}  // namespace helvo::services::alarm
