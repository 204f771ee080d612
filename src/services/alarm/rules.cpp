#include "services/alarm/rules.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "services/config.h"
#include "services/user_data/data_dir.h"
#include "services/user_data/storage.h"

namespace helvo::services::alarm {
namespace {

namespace fs = std::filesystem;
using typed_json::assign;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

// Files have the configuration's depth limit.
constexpr std::size_t rules_file_max_depth = 127;

template <class E>
using NameTable = std::span<const std::pair<std::string_view, E>>;

constexpr std::pair<std::string_view, ConditionOp> op_names[] = {
    {"gt", ConditionOp::gt}, {"gte", ConditionOp::gte}, {"lt", ConditionOp::lt}, {"lte", ConditionOp::lte},
    {"eq", ConditionOp::eq}, {"neq", ConditionOp::neq}, {"in", ConditionOp::in}, {"notIn", ConditionOp::not_in},
};
constexpr std::pair<std::string_view, PlayMode> play_mode_names[] = {
    {"once", PlayMode::once}, {"periodic", PlayMode::periodic}, {"silent", PlayMode::silent}};
constexpr std::pair<std::string_view, ConditionKind> condition_kind_names[] = {
    {"maxWait", ConditionKind::max_wait},
    {"accumulation", ConditionKind::accumulation},
    {"department", ConditionKind::department},
    {"priority", ConditionKind::priority}};
constexpr std::pair<std::string_view, ScheduleKind> schedule_kind_names[] = {{"always", ScheduleKind::always},
                                                                             {"timeRange", ScheduleKind::time_range},
                                                                             {"after", ScheduleKind::after},
                                                                             {"before", ScheduleKind::before}};

template <class E>
std::string_view name_of(NameTable<E> table, E value) {
    for (const auto& [name, v] : table) {
        if (v == value) return name;
    }
    return {};
}

template <class E>
std::string unknown_variant(std::string_view found, NameTable<E> table) {
    std::string expected;
    for (const auto& [name, v] : table) {
        if (!expected.empty()) expected += ", ";
        expected += fmt::format("`{}`", name);
    }
    return fmt::format("unknown variant `{}`, expected one of {}", found, expected);
}

template <class E>
Result<E> lookup(const Reader& r, NameTable<E> table, std::string_view name, std::size_t offset) {
    for (const auto& [n, v] : table) {
        if (n == name) return v;
    }
    return std::unexpected(r.error(unknown_variant(name, table), offset));
}

// A plain enum: its name as a string, or an object whose only key is the name, with null as its value.
template <class E>
Result<E> read_enum(const Reader& r, const Node& n, NameTable<E> table) {
    if (n.is_string()) return lookup(r, table, n.text, n.end);
    if (n.is_object()) {
        if (n.members.size() != 1) {
            return std::unexpected(
                r.error(typed_json::invalid_length(n.members.size(), "a map with a single key"), n.end));
        }
        const auto& member = n.members.front();
        auto found = lookup(r, table, member.key, member.key_end);
        if (!found) return found;
        if (!member.node().is_null()) return std::unexpected(r.wrong_type(member.node(), "unit"));
        return found;
    }
    return std::unexpected(r.wrong_type(n, "a string or a map"));
}

Result<std::uint8_t> read_u8(const Reader& r, const Node& n) {
    if (!n.is_number() || !n.is_integer_form()) return std::unexpected(r.wrong_type(n, "u8"));
    if (const auto u = n.as_u64(); u && *u <= 255) return static_cast<std::uint8_t>(*u);
    if (n.as_u64() || n.as_i64()) {
        return std::unexpected(r.error(typed_json::invalid_value(typed_json::found_text(n), "u8"), n.end));
    }
    return std::unexpected(r.wrong_type(n, "u8"));
}

Result<double> read_f64(const Reader& r, const Node& n) {
    if (!n.is_number()) return std::unexpected(r.wrong_type(n, "f64"));
    return n.as_double().value_or(0.0);
}

// Any JSON number, narrowed to a 32-bit float. A value that would round to infinity is refused: it would be written
// as a number no reader takes back. Values just above the largest float round to it (the writer's shortest form of
// that float is one of them).
Result<float> read_f32(const Reader& r, const Node& n) {
    if (!n.is_number()) return std::unexpected(r.wrong_type(n, "f32"));
    const double d = n.as_double().value_or(0.0);
    // Halfway between the largest float and 2^128: from here on the nearest float is infinity.
    static const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (!(std::fabs(d) < overflow)) {
        return std::unexpected(r.error(typed_json::invalid_value(typed_json::found_text(n), "a finite f32"), n.end));
    }
    const float max = std::numeric_limits<float>::max();
    return d > 0 ? std::min(static_cast<float>(std::min(d, static_cast<double>(max))), max)
                 : std::max(static_cast<float>(std::max(d, -static_cast<double>(max))), -max);
}

Result<std::vector<std::string>> read_texts(const Reader& r, const Node& n) {
    return r.sequence<std::string>(n, [](const Reader& er, const Node& item) { return er.string(item); });
}

// --- Tagged records: `type` names the kind; the array form carries the tag first ---------------------------------

const Field<Condition> condition_fields_max_wait[] = {
    {"op",
     [](const Reader& r, const Node& n, Condition& c) { return assign(read_enum<ConditionOp>(r, n, op_names), c.op); }},
    {"value", [](const Reader& r, const Node& n, Condition& c) { return assign(read_f64(r, n), c.minutes); }},
};
const Field<Condition> condition_fields_accumulation[] = {
    {"op",
     [](const Reader& r, const Node& n, Condition& c) { return assign(read_enum<ConditionOp>(r, n, op_names), c.op); }},
    {"value", [](const Reader& r, const Node& n, Condition& c) { return assign(r.u32(n), c.count); }},
};
const Field<Condition> condition_fields_texts[] = {
    {"op",
     [](const Reader& r, const Node& n, Condition& c) { return assign(read_enum<ConditionOp>(r, n, op_names), c.op); }},
    {"value", [](const Reader& r, const Node& n, Condition& c) { return assign(read_texts(r, n), c.texts); }},
};

std::span<const Field<Condition>> condition_fields(ConditionKind kind) {
    switch (kind) {
        case ConditionKind::max_wait: return condition_fields_max_wait;
        case ConditionKind::accumulation: return condition_fields_accumulation;
        case ConditionKind::department:
        case ConditionKind::priority: return condition_fields_texts;
    }
    return {};
}

const Field<Schedule> schedule_start_field = {
    "start", [](const Reader& r, const Node& n, Schedule& s) { return assign(r.string(n), s.start); }};
const Field<Schedule> schedule_end_field = {
    "end", [](const Reader& r, const Node& n, Schedule& s) { return assign(r.string(n), s.end); }};
const Field<Schedule> schedule_fields_range[] = {schedule_start_field, schedule_end_field};
const Field<Schedule> schedule_fields_after[] = {schedule_start_field};
const Field<Schedule> schedule_fields_before[] = {schedule_end_field};

std::span<const Field<Schedule>> schedule_fields(ScheduleKind kind) {
    switch (kind) {
        case ScheduleKind::always: return {};
        case ScheduleKind::time_range: return schedule_fields_range;
        case ScheduleKind::after: return schedule_fields_after;
        case ScheduleKind::before: return schedule_fields_before;
    }
    return {};
}

// Reads the tag, then the kind's own fields with the record reader (which skips `type` in the object form).
template <class T, class Kind>
Result<T> read_tagged(const Reader& r, const Node& n, std::string_view struct_name, NameTable<Kind> kinds,
                      std::span<const Field<T>> (*fields_of)(Kind), Kind T::*kind_member) {
    const Node* tag = nullptr;
    std::optional<Node> tail;
    if (n.is_object()) {
        for (const auto& member : n.members) {
            if (member.key != "type") continue;
            if (tag) return std::unexpected(r.error(typed_json::duplicate_field("type"), member.key_end));
            tag = &member.node();
        }
        if (!tag) return std::unexpected(r.error(typed_json::missing_field("type"), n.end));
    } else if (n.is_array()) {
        if (n.items.empty()) {
            return std::unexpected(
                r.error(typed_json::invalid_length(0, fmt::format("internally tagged enum {}", struct_name)), n.end));
        }
        tag = &n.items.front();
        tail.emplace();
        tail->kind = Node::Kind::array;
        tail->begin = n.begin;
        tail->end = n.end;
        tail->items.assign(n.items.begin() + 1, n.items.end());
    } else {
        return std::unexpected(r.wrong_type(n, fmt::format("internally tagged enum {}", struct_name)));
    }
    if (!tag->is_string()) return std::unexpected(r.wrong_type(*tag, "variant identifier"));
    auto kind = lookup(r, kinds, tag->text, tag->end);
    if (!kind) return std::unexpected(std::move(kind.error()));
    T start;
    start.*kind_member = *kind;
    const std::string variant = fmt::format("{}::{}", struct_name, tag->text);
    return typed_json::read_record<T>(r, tail ? *tail : n, variant, fields_of(*kind), std::move(start));
}

Result<Condition> read_condition(const Reader& r, const Node& n) {
    return read_tagged<Condition, ConditionKind>(r, n, "Condition", condition_kind_names, condition_fields,
                                                 &Condition::kind);
}

Result<Schedule> read_schedule(const Reader& r, const Node& n) {
    return read_tagged<Schedule, ScheduleKind>(r, n, "Schedule", schedule_kind_names, schedule_fields, &Schedule::kind);
}

const Field<Rule> rule_fields[] = {
    {"id", [](const Reader& r, const Node& n, Rule& x) { return assign(r.string(n), x.id); }},
    {"name", [](const Reader& r, const Node& n, Rule& x) { return assign(r.string(n), x.name); }},
    {"enabled", [](const Reader& r, const Node& n, Rule& x) { return assign(r.boolean(n), x.enabled); }, false},
    {"conditions",
     [](const Reader& r, const Node& n, Rule& x) {
         return assign(r.sequence<Condition>(n, read_condition), x.conditions);
     },
     false},
    {"sound", [](const Reader& r, const Node& n, Rule& x) { return assign(r.string(n), x.sound); }, false},
    {"volume", [](const Reader& r, const Node& n, Rule& x) { return assign(read_u8(r, n), x.volume); }, false},
    {"playMode",
     [](const Reader& r, const Node& n, Rule& x) {
         return assign(read_enum<PlayMode>(r, n, play_mode_names), x.play_mode);
     },
     false},
    {"periodicIntervalSec",
     [](const Reader& r, const Node& n, Rule& x) { return assign(read_f32(r, n), x.periodic_interval_sec); }, false},
    {"periodicCount", [](const Reader& r, const Node& n, Rule& x) { return assign(r.u32(n), x.periodic_count); },
     false},
    {"showOverlay", [](const Reader& r, const Node& n, Rule& x) { return assign(r.boolean(n), x.show_overlay); },
     false},
    {"color", [](const Reader& r, const Node& n, Rule& x) { return assign(r.string(n), x.color); }, false},
    {"schedule", [](const Reader& r, const Node& n, Rule& x) { return assign(read_schedule(r, n), x.schedule); },
     false},
};

Result<Rule> read_rule(const Reader& r, const Node& n) {
    return typed_json::read_record<Rule>(r, n, "Rule", rule_fields, Rule{});
}

const Field<AlarmRules> alarm_rules_fields[] = {
    {"rules",
     [](const Reader& r, const Node& n, AlarmRules& x) { return assign(r.sequence<Rule>(n, read_rule), x.rules); }},
};

Result<AlarmRules> read_alarm_rules_node(const Reader& r, const Node& n) {
    return typed_json::read_record<AlarmRules>(r, n, "AlarmRules", alarm_rules_fields, AlarmRules{});
}

// --- Writing -------------------------------------------------------------------------------------------------------

// The double whose shortest text is the float's own shortest text, so that the writer's shortest form of a double
// gives the float's digits (0.1f is written 0.1, not 0.10000000149011612).
double float_as_written(float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = static_cast<double>(value);
    if (ec == std::errc()) std::from_chars(buffer, end, out);
    return out;
}

nlohmann::ordered_json condition_json(const Condition& c) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = name_of<ConditionKind>(condition_kind_names, c.kind);
    out["op"] = name_of<ConditionOp>(op_names, c.op);
    switch (c.kind) {
        case ConditionKind::max_wait: out["value"] = c.minutes; break;
        case ConditionKind::accumulation: out["value"] = c.count; break;
        case ConditionKind::department:
        case ConditionKind::priority: out["value"] = c.texts; break;
    }
    return out;
}

nlohmann::ordered_json schedule_json(const Schedule& s) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = name_of<ScheduleKind>(schedule_kind_names, s.kind);
    if (s.kind == ScheduleKind::time_range || s.kind == ScheduleKind::after) out["start"] = s.start;
    if (s.kind == ScheduleKind::time_range || s.kind == ScheduleKind::before) out["end"] = s.end;
    return out;
}

nlohmann::ordered_json rule_json(const Rule& rule) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = rule.id;
    out["name"] = rule.name;
    out["enabled"] = rule.enabled;
    auto conditions = nlohmann::ordered_json::array();
    for (const Condition& c : rule.conditions) conditions.push_back(condition_json(c));
    out["conditions"] = std::move(conditions);
    out["sound"] = rule.sound;
    out["volume"] = rule.volume;
    out["playMode"] = name_of<PlayMode>(play_mode_names, rule.play_mode);
    out["periodicIntervalSec"] = float_as_written(rule.periodic_interval_sec);
    out["periodicCount"] = rule.periodic_count;
    out["showOverlay"] = rule.show_overlay;
    out["color"] = rule.color;
    out["schedule"] = schedule_json(rule.schedule);
    return out;
}

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool file_reads_as_rules(const fs::path& file) {
    auto bytes = user_data::read_file_bytes(file);
    return bytes && utf8::is_valid(*bytes) && read_alarm_rules_text(*bytes).has_value();
}

}  // namespace

std::expected<AlarmRules, std::string> read_alarm_rules_text(std::string_view text) {
    auto node = json::parse_tree(text, {.max_depth = rules_file_max_depth});
    if (!node) return std::unexpected(node.error().describe());
    return read_alarm_rules_node(Reader(text), *node);
}

std::expected<AlarmRules, std::string> read_alarm_rules_value(const nlohmann::json& value) {
    return read_alarm_rules_node(Reader(), typed_json::node_from_json(value));
}

std::optional<std::string> check_alarm_rules(const nlohmann::json& value) {
    auto read = read_alarm_rules_value(value);
    if (read) return std::nullopt;
    return std::move(read.error());
}

std::expected<void, std::string> check_alarm_rule_limits(const AlarmRules& rules) {
    if (rules.rules.size() > alarm_max_rules) {
        return std::unexpected(fmt::format("En fazla {} alarm kuralı kaydedilebilir (gönderilen: {}).", alarm_max_rules,
                                           rules.rules.size()));
    }
    std::size_t total_values = 0;
    for (const Rule& rule : rules.rules) {
        for (const Condition& condition : rule.conditions) total_values += condition.texts.size();
    }
    for (const Rule& rule : rules.rules) {
        // The rule as the message names it: its name, cut when it is itself too long.
        const std::string named = utf8::count_code_points(rule.name) <= alarm_max_text_chars
                                      ? rule.name
                                      : utf8::from_code_points(utf8::to_code_points(rule.name).substr(0, 40)) + "…";
        const auto text_fits = [&](std::string_view what, const std::string& text) -> std::expected<void, std::string> {
            if (utf8::count_code_points(text) <= alarm_max_text_chars) return {};
            return std::unexpected(fmt::format("'{}' kuralının {} çok uzun: en fazla {} karakter olabilir.", named,
                                               what, alarm_max_text_chars));
        };
        for (const auto& [what, text] : {std::pair<std::string_view, const std::string&>{"adı", rule.name},
                                         {"kimliği", rule.id},
                                         {"sesi", rule.sound},
                                         {"rengi", rule.color},
                                         {"başlangıç saati", rule.schedule.start},
                                         {"bitiş saati", rule.schedule.end}}) {
            if (auto fits = text_fits(what, text); !fits) return fits;
        }
        if (rule.conditions.size() > alarm_max_conditions) {
            return std::unexpected(
                fmt::format("'{}' kuralında en fazla {} koşul olabilir.", named, alarm_max_conditions));
        }
        for (const Condition& condition : rule.conditions) {
            if (condition.texts.size() > alarm_max_condition_values) {
                return std::unexpected(fmt::format("'{}' kuralının bir koşulunda en fazla {} değer olabilir.", named,
                                                   alarm_max_condition_values));
            }
            for (const std::string& text : condition.texts) {
                if (auto fits = text_fits("koşul değeri", text); !fits) return fits;
            }
        }
    }
    if (total_values > alarm_max_total_condition_values) {
        return std::unexpected(
            fmt::format("Alarm kurallarının koşullarında toplam en fazla {} değer olabilir "
                        "(gönderilen: {}).",
                        alarm_max_total_condition_values, total_values));
    }
    return {};
}

std::expected<void, std::string> check_alarm_rule_ids(const AlarmRules& rules) {
    std::map<std::string_view, const Rule*> first_with;
    for (const Rule& rule : rules.rules) {
        auto [earlier, added] = first_with.emplace(rule.id, &rule);
        if (added) continue;
        return std::unexpected(
            fmt::format("'{}' ve '{}' kuralları aynı kimliği taşıyor: \"{}\". Her kuralın kimliği "
                        "ayrı olmalı; kurallar kaydedilmedi.",
                        earlier->second->name, rule.name, rule.id));
    }
    return {};
}

nlohmann::ordered_json alarm_rules_json(const AlarmRules& rules) {
    auto list = nlohmann::ordered_json::array();
    for (const Rule& rule : rules.rules) list.push_back(rule_json(rule));
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["rules"] = std::move(list);
    return out;
}

std::string write_alarm_rules_file(const AlarmRules& rules) {
    return services::write_pretty_json(alarm_rules_json(rules));
}

std::string write_alarm_rules_compact(const AlarmRules& rules) {
    return json::write_compact_lossy(alarm_rules_json(rules));
}

fs::path alarm_rules_path_in(const fs::path& folder) { return folder / std::string(alarm_rules_file_name); }

fs::path alarm_rules_path() { return alarm_rules_path_in(user_data::active_data_dir()); }

std::vector<Rule> load_alarm_rules_from(const fs::path& file) {
    std::error_code error;
    const auto status = fs::status(file, error);
    if (error || !fs::exists(status)) return {};
    auto bytes = user_data::read_file_bytes(file);
    if (!bytes || !utf8::is_valid(*bytes)) return {};
    auto read = read_alarm_rules_text(*bytes);
    if (!read) return {};
    std::set<std::string> taken;
    for (const Rule& rule : read->rules) taken.insert(rule.id);
    std::set<std::string> seen;
    for (Rule& rule : read->rules) {
        if (seen.insert(rule.id).second) continue;
        for (std::size_t n = 2;; ++n) {
            std::string own = fmt::format("{}-{}", rule.id, n);
            if (!taken.insert(own).second) continue;
            rule.id = std::move(own);
            seen.insert(rule.id);
            break;
        }
    }
    return std::move(read->rules);
}

std::vector<Rule> load_alarm_rules() { return load_alarm_rules_from(alarm_rules_path()); }

std::expected<void, std::string> save_alarm_rules_to(const fs::path& file, const AlarmRules& rules,
                                                     const std::function<std::int64_t()>& now_seconds) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error)) && !file_reads_as_rules(file)) {
        const fs::path kept =
            fs::path(file).concat(fmt::format(".bozuk-{}", now_seconds ? now_seconds() : system_seconds()));
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing, error);
        if (error) return std::unexpected("Okunamayan alarm-rules.json yedeklenemedi: " + os_error_text(error));
    }
    if (auto written = write_file_atomic(file, write_alarm_rules_file(rules)); !written) {
        return std::unexpected(os_error_text(written.error()));
    }
    return {};
}

}  // namespace helvo::services::alarm
