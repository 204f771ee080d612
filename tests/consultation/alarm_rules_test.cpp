// The alarm rules: their reader (page values and file texts), the two written forms, the rules file's load and
// save, and the two rule commands through the dispatcher.

#include "services/alarm/rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../dispatcher/call_helper.h"
#include "../helvo_core/test_support.h"
#include "services/alarm/alarm.h"
#include "services/user_data/data_dir.h"

namespace helvo {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
namespace alarm = services::alarm;
using testing::call_command;

json rule_with(json extra) {
    json rule = {{"id", "r1"}, {"name", "Uzun bekleyen"}};
    for (auto& [key, value] : extra.items()) rule[key] = value;
    return rule;
}

json rules_of(json rule) { return json{{"rules", json::array({std::move(rule)})}}; }

const alarm::Rule& only_rule(const std::expected<alarm::AlarmRules, std::string>& read) {
    static const alarm::Rule none;
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
    if (!read || read->rules.size() != 1) return none;
    return read->rules.front();
}

TEST(AlarmRulesReader, RefusesWhatCannotBeKeptFaithfully) {
    struct Case {
        const char* what;
        json rule;
        std::string error;
    };
    const Case cases[] = {
        {"volume written with a fraction", rule_with({{"volume", json::parse("70.0")}}),
         "invalid type: floating point `70.0`, expected u8"},
        {"volume above a byte", rule_with({{"volume", 256}}), "invalid value: integer `256`, expected u8"},
        {"volume negative", rule_with({{"volume", -1}}), "invalid value: integer `-1`, expected u8"},
        {"count beyond 32 bits", rule_with({{"periodicCount", 4294967296LL}}),
         "invalid value: integer `4294967296`, expected u32"},
        {"interval beyond a float", rule_with({{"periodicIntervalSec", 1e39}}),
         "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected a finite f32"},
        {"unknown play mode", rule_with({{"playMode", "loud"}}),
         "unknown variant `loud`, expected one of `once`, `periodic`, `silent`"},
        {"play mode object with a value", rule_with({{"playMode", {{"silent", 1}}}}),
         "invalid type: integer `1`, expected unit"},
        {"play mode object with two keys", rule_with({{"playMode", {{"once", nullptr}, {"silent", nullptr}}}}),
         "invalid length 2, expected a map with a single key"},
        {"department as one text",
         rule_with({{"conditions", {{{"type", "department"}, {"op", "in"}, {"value", "Acil"}}}}}),
         "invalid type: string \"Acil\", expected a sequence"},
        {"condition without a tag", rule_with({{"conditions", {{{"op", "gt"}, {"value", 1}}}}}),
         "missing field `type`"},
        {"unknown condition", rule_with({{"conditions", {{{"type", "age"}, {"op", "gt"}, {"value", 1}}}}}),
         "unknown variant `age`, expected one of `maxWait`, `accumulation`, `department`, `priority`"},
        {"unknown operator", rule_with({{"conditions", {{{"type", "maxWait"}, {"op", "ge"}, {"value", 1}}}}}),
         "unknown variant `ge`, expected one of `gt`, `gte`, `lt`, `lte`, `eq`, `neq`, `in`, `notIn`"},
        {"accumulation with a fraction",
         rule_with({{"conditions", {{{"type", "accumulation"}, {"op", "gte"}, {"value", 2.5}}}}}),
         "invalid type: floating point `2.5`, expected u32"},
        {"condition without value", rule_with({{"conditions", {{{"type", "maxWait"}, {"op", "gt"}}}}}),
         "missing field `value`"},
        {"unknown schedule", rule_with({{"schedule", {{"type", "weekdays"}}}}),
         "unknown variant `weekdays`, expected one of `always`, `timeRange`, `after`, `before`"},
        {"time range without end", rule_with({{"schedule", {{"type", "timeRange"}, {"start", "08:00"}}}}),
         "missing field `end`"},
        {"null colour", rule_with({{"color", nullptr}}), "invalid type: null, expected a string"},
        {"null schedule", rule_with({{"schedule", nullptr}}),
         "invalid type: null, expected internally tagged enum Schedule"},
        {"rule without name", json{{"id", "r1"}}, "missing field `name`"},
        {"positional rule too long",
         json::array({"r", "n", true, json::array(), "", 1, "once", 1, 1, true, "", {{"type", "always"}}, "extra"}),
         "invalid length 13, expected struct Rule with 12 elements"},
    };
    for (const auto& c : cases) {
        auto read = alarm::read_alarm_rules_value(rules_of(c.rule));
        ASSERT_FALSE(read.has_value()) << c.what;
        EXPECT_EQ(read.error(), c.error) << c.what;
    }
    // The outer record must hold the key; a bare list of rules is the positional form of the wrong thing.
    EXPECT_EQ(alarm::read_alarm_rules_value(json::object()).error(), "missing field `rules`");
}

TEST(AlarmRulesReader, AcceptsEveryFormAndKeepsValuesUnchecked) {
    const auto defaults = only_rule(alarm::read_alarm_rules_value(rules_of(rule_with({{"extra", {1, 2}}}))));
    EXPECT_EQ(defaults, (alarm::Rule{.id = "r1", .name = "Uzun bekleyen"}));

    const auto forms = only_rule(alarm::read_alarm_rules_value(rules_of(rule_with({
        {"playMode", {{"silent", nullptr}}},
        {"periodicIntervalSec", 2},
        {"conditions", json::array({json::array({"maxWait", "gt", 30}),
                                    {{"type", "department"}, {"value", json::array()}, {"op", {{"notIn", nullptr}}}},
                                    {{"type", "priority"}, {"op", "neq"}, {"value", {"Urgent"}}}})},
        {"schedule", json::array({"after", "abc"})},
    }))));
    EXPECT_EQ(forms.play_mode, alarm::PlayMode::silent);
    EXPECT_EQ(forms.periodic_interval_sec, 2.0f);
    ASSERT_EQ(forms.conditions.size(), 3u);
    EXPECT_EQ(forms.conditions[0],
              (alarm::Condition{.kind = alarm::ConditionKind::max_wait, .op = alarm::ConditionOp::gt, .minutes = 30}));
    EXPECT_EQ(forms.conditions[1].op, alarm::ConditionOp::not_in);
    EXPECT_EQ(forms.conditions[2].texts, std::vector<std::string>{"Urgent"});
    EXPECT_EQ(forms.schedule, (alarm::Schedule{.kind = alarm::ScheduleKind::after, .start = "abc"}));

    // "always" ignores further keys; a positional rule may leave its defaulted tail off.
    auto always = alarm::read_alarm_rules_value(
        json::array({json::array({json::array({"r", "n", false, json::array(), "s", 255}),
                                  rule_with({{"schedule", {{"type", "always"}, {"start", 5}}}})})}));
    ASSERT_TRUE(always) << always.error();
    EXPECT_EQ(always->rules[0].volume, 255);
    EXPECT_FALSE(always->rules[0].enabled);
    EXPECT_EQ(always->rules[1].schedule.kind, alarm::ScheduleKind::always);
}

TEST(AlarmRulesReader, FileTextsPlaceTheirErrorsAndRefuseRepeatedKeys) {
    auto repeated = alarm::read_alarm_rules_text(R"({"rules":[{"id":"a","name":"n","id":"b"}]})");
    ASSERT_FALSE(repeated);
    EXPECT_EQ(repeated.error(), "duplicate field `id` at line 1 column 35");
    auto tag = alarm::read_alarm_rules_text(
        R"({"rules":[{"id":"a","name":"n","schedule":{"type":"always","type":"always"}}]})");
    ASSERT_FALSE(tag);
    EXPECT_EQ(tag.error().rfind("duplicate field `type`", 0), 0u) << tag.error();
    auto typed = alarm::read_alarm_rules_text("{\n  \"rules\": [{\"id\": 7}]\n}");
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error(), "invalid type: integer `7`, expected a string at line 2 column 20");
}

TEST(AlarmRulesWriter, FileFormHasEveryKeyInOrderAndCompactFormNoBlank) {
    alarm::AlarmRules rules{{alarm::Rule{
        .id = "r1",
        .name = "Gece",
        .conditions = {{.kind = alarm::ConditionKind::max_wait, .op = alarm::ConditionOp::gte, .minutes = 30},
                       {.kind = alarm::ConditionKind::priority, .op = alarm::ConditionOp::in, .texts = {}}},
        .periodic_interval_sec = 0.1f,
        .schedule = {.kind = alarm::ScheduleKind::time_range, .start = "22:00", .end = "06:00"}}}};
    EXPECT_EQ(alarm::write_alarm_rules_file(rules), R"({
  "rules": [
    {
      "id": "r1",
      "name": "Gece",
      "enabled": true,
      "conditions": [
        {
          "type": "maxWait",
          "op": "gte",
          "value": 30.0
        },
        {
          "type": "priority",
          "op": "in",
          "value": []
        }
      ],
      "sound": "",
      "volume": 70,
      "playMode": "once",
      "periodicIntervalSec": 0.1,
      "periodicCount": 5,
      "showOverlay": true,
      "color": "",
      "schedule": {
        "type": "timeRange",
        "start": "22:00",
        "end": "06:00"
      }
    }
  ]
})");
    EXPECT_EQ(alarm::write_alarm_rules_compact(alarm::AlarmRules{{alarm::Rule{.id = "a", .name = "b"}}}),
              R"({"rules":[{"id":"a","name":"b","enabled":true,"conditions":[],"sound":"","volume":70,)"
              R"("playMode":"once","periodicIntervalSec":3.0,"periodicCount":5,"showOverlay":true,"color":"",)"
              R"("schedule":{"type":"always"}}]})");
    EXPECT_EQ(alarm::write_alarm_rules_compact({}), R"({"rules":[]})");
    // What is written reads back the same, the largest float included.
    rules.rules[0].periodic_interval_sec = std::numeric_limits<float>::max();
    EXPECT_EQ(alarm::read_alarm_rules_text(alarm::write_alarm_rules_file(rules)), rules);
}

TEST(AlarmRulesFile, AnythingThatDoesNotReadLoadsAsNoRules) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "alarm-rules.json";
    EXPECT_TRUE(helvo::services::alarm::load_alarm_rules_from(file).empty()) << "missing";
    const std::string good = R"({"rules":[{"id":"a","name":"n"}]})";
    const std::pair<const char*, std::string> broken[] = {
        {"empty object", "{}"},
        {"rule without name", R"({"rules":[{"id":"a"}]})"},
        {"text after the brace", good + " x"},
        {"byte-order mark", "\xEF\xBB\xBF" + good},
        {"not UTF-8", R"({"rules":[{"id":"a","name":"n)"
                      "\xFF"
                      R"("}]})"},
        {"a folder", ""},
    };
    for (const auto& [what, text] : broken) {
        fs::remove_all(file);
        if (std::string_view(what) == "a folder")
            fs::create_directories(file);
        else
            testing::write_file(file, text);
        EXPECT_TRUE(helvo::services::alarm::load_alarm_rules_from(file).empty()) << what;
    }
    fs::remove_all(file);
    testing::write_file(file, " \r\n\t" + good + "\n");
    EXPECT_EQ(alarm::load_alarm_rules_from(file).size(), 1u);
}

// A file written before sets were checked for repeated ids loads with each repeat under an id of its own, the
// first rule of an id keeping it: an alarm always names one rule, and the page's next save is taken.
TEST(AlarmRulesFile, RepeatedIdsLoadAsIdsOfTheirOwn) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "alarm-rules.json";
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{"a", "b"}, {"a", "b"}},
        {{"a", "a"}, {"a", "a-2"}},
        {{"a", "a", "a"}, {"a", "a-2", "a-3"}},
        {{"a", "a", "a-2"}, {"a", "a-3", "a-2"}},  // an id a later rule has is not taken
        {{"a", "A", "a"}, {"a", "A", "a-2"}},      // ids differ by any byte
        {{"", ""}, {"", "-2"}},
    };
    for (const auto& c : cases) {
        json rules = json::array();
        for (std::size_t i = 0; i < c.in.size(); ++i) {
            rules.push_back({{"id", c.in[i]}, {"name", "kural " + std::to_string(i)}});
        }
        testing::write_file(file, json{{"rules", rules}}.dump());
        std::vector<std::string> ids, names;
        for (const alarm::Rule& rule : alarm::load_alarm_rules_from(file)) {
            ids.push_back(rule.id);
            names.push_back(rule.name);
        }
        EXPECT_EQ(ids, c.out) << rules;
        EXPECT_EQ(names.size(), c.in.size());
        EXPECT_TRUE(alarm::check_alarm_rule_ids(alarm::AlarmRules{alarm::load_alarm_rules_from(file)}).has_value());
    }
}

// The commands on a private data root, with the alarm service the page talks to.
class AlarmRuleCommands : public ::testing::Test {
protected:
    AlarmRuleCommands() : data_("HELVO_DATA_DIR", (dir_.path() / "data").string()) {
        state_->alarm = std::make_shared<helvo::services::alarm::AlarmService>(nullptr, alarm::load_alarm_rules());
    }
    ~AlarmRuleCommands() override { (void)services::user_data::set_current_user(std::nullopt, nullptr); }

    fs::path user_file(const std::string& user) const {
        return dir_.path() / "data" / "users" / user / "alarm-rules.json";
    }
    testing::Answer call(const std::string& cmd, json args = json::object()) {
        return call_command(cmd, std::move(args), state_);
    }
    std::size_t rule_count() { return json::parse(call("alarm_get_rules").json)["rules"].size(); }

    testing::TempDir dir_;
    testing::ScopedEnv data_;
    std::shared_ptr<helvo::AppState> state_ = std::make_shared<helvo::AppState>();
};

TEST_F(AlarmRuleCommands, SaveCreatesTheUserFolderAndRefusalsChangeNothing) {
    // Nobody's rules are neither read nor written: no device-wide rules file.
    EXPECT_EQ(call("alarm_get_rules").message(), "Bu işlem için önce Helvo'ya giriş yapın.");
    EXPECT_EQ(call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}}).message(),
              "Bu işlem için önce Helvo'ya giriş yapın.");
    EXPECT_FALSE(fs::exists(dir_.path() / "data" / "alarm-rules.json"));
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    EXPECT_EQ(call("alarm_get_rules").json, R"({"rules":[]})");
    EXPECT_FALSE(fs::exists(user_file("ayse"))) << "reading creates no file";

    auto saved = call("alarm_set_rules", {{"rules", rules_of(rule_with({{"periodicIntervalSec", 2}}))}});
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_EQ(saved.json, "null");
    const std::string written = testing::read_file(user_file("ayse"));
    EXPECT_NE(written.find("\"periodicIntervalSec\": 2.0,"), std::string::npos) << written;
    EXPECT_NE(written.back(), '\n');

    auto refused = call("alarm_set_rules", {{"rules", rules_of(rule_with({{"volume", 256}}))}});
    EXPECT_EQ(refused.message(),
              "invalid args `rules` for command `alarm_set_rules`: invalid value: integer `256`, expected u8");
    EXPECT_EQ(call("alarm_set_rules", json::object()).message(),
              "invalid args `rules` for command `alarm_set_rules`: command alarm_set_rules missing required key rules");
    EXPECT_EQ(testing::read_file(user_file("ayse")), written);
    EXPECT_EQ(rule_count(), 1u);

    // Another user starts with their own (missing) file; the first user's file stays.
    ASSERT_TRUE(call("set_current_user", {{"userId", "mehmet"}}).ok);
    EXPECT_EQ(rule_count(), 0u);
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    EXPECT_EQ(rule_count(), 1u);
}

// A set past a limit (hundreds of thousands of rules were taken, and evaluated at every tick) is refused with a text that says which
// limit, and neither the file nor the rules in force change; a set at the limits is taken.
TEST_F(AlarmRuleCommands, SetsPastTheirLimitsAreRefusedAndChangeNothing) {
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}}).ok);
    const std::string saved = testing::read_file(user_file("ayse"));
    const auto many = [](std::size_t n) {
        json rules = json::array();
        for (std::size_t i = 0; i < n; ++i) rules.push_back(rule_with({{"id", "r" + std::to_string(i)}}));
        return json{{"rules", rules}};
    };
    const auto condition = [](std::size_t values, const std::string& value) {
        return json{{"type", "department"}, {"op", "in"}, {"value", std::vector<std::string>(values, value)}};
    };
    const std::string long_text(201, 'x');
    const auto many_with_values = [&](std::size_t n, std::size_t conditions, std::size_t values) {
        json rules = json::array();
        for (std::size_t i = 0; i < n; ++i) {
            rules.push_back(rule_with({{"id", "r" + std::to_string(i)},
                                       {"conditions", std::vector<json>(conditions, condition(values, "Dahiliye"))}}));
        }
        return json{{"rules", rules}};
    };
    struct Case {
        json rules;
        std::string error;
    };
    const Case cases[] = {
        {many(2'000), "En fazla 100 alarm kuralı kaydedilebilir (gönderilen: 2000)."},
        {many(101), "En fazla 100 alarm kuralı kaydedilebilir (gönderilen: 101)."},
        {rules_of(rule_with({{"name", std::string(201, 'a')}})),
         "'" + std::string(40, 'a') + "…' kuralının adı çok uzun: en fazla 200 karakter olabilir."},
        {rules_of(rule_with({{"sound", long_text}})),
         "'Uzun bekleyen' kuralının sesi çok uzun: en fazla 200 karakter olabilir."},
        {rules_of(rule_with({{"conditions", std::vector<json>(21, condition(1, "Dahiliye"))}})),
         "'Uzun bekleyen' kuralında en fazla 20 koşul olabilir."},
        {rules_of(rule_with({{"conditions", {condition(501, "Dahiliye")}}})),
         "'Uzun bekleyen' kuralının bir koşulunda en fazla 500 değer olabilir."},
        {rules_of(rule_with({{"conditions", {condition(1, long_text)}}})),
         "'Uzun bekleyen' kuralının koşul değeri çok uzun: en fazla 200 karakter olabilir."},
        // Each rule within its limits, the set past its own (the limits of one rule multiplied allow a million
        // values, read against every request at every tick).
        {many_with_values(100, 20, 2),
         "Alarm kurallarının koşullarında toplam en fazla 2000 değer olabilir (gönderilen: 4000)."},
        {many_with_values(5, 1, 401),
         "Alarm kurallarının koşullarında toplam en fazla 2000 değer olabilir (gönderilen: 2005)."},
    };
    for (const auto& c : cases) {
        auto refused = call("alarm_set_rules", {{"rules", c.rules}});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.message(), c.error);
    }
    EXPECT_EQ(testing::read_file(user_file("ayse")), saved);
    EXPECT_EQ(rule_count(), 1u);

    ASSERT_TRUE(call("alarm_set_rules", {{"rules", many_with_values(4, 1, 500)}}).ok);
    EXPECT_EQ(rule_count(), 4u);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", many(100)}}).ok);
    EXPECT_EQ(rule_count(), 100u);
}

// Alarms are dismissed and snoozed by their rule's id: a set in which two rules share one is refused, naming the id
// and both rules, and neither the file nor the rules in force change. Ids that differ in any way are two ids.
TEST_F(AlarmRuleCommands, ASetWhoseRulesShareAnIdIsRefusedNamingIt) {
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}}).ok);
    const std::string saved = testing::read_file(user_file("ayse"));
    const auto set_of = [](std::vector<std::pair<std::string, std::string>> rules) {
        json list = json::array();
        for (const auto& [id, name] : rules) list.push_back(rule_with({{"id", id}, {"name", name}}));
        return json{{"rules", list}};
    };
    struct Case {
        json rules;
        std::string error;
    };
    const Case refused[] = {
        {set_of({{"r7", "Acil 30 dk"}, {"r7", "Dahiliye birikme"}}),
         "'Acil 30 dk' ve 'Dahiliye birikme' kuralları aynı kimliği taşıyor: \"r7\". Her kuralın kimliği ayrı "
         "olmalı; kurallar kaydedilmedi."},
        // the first id repeated, further down the list, between rules of other ids
        {set_of({{"a", "Bir"}, {"b", "İki"}, {"c", "Üç"}, {"b", "Dört"}, {"a", "Beş"}}),
         "'İki' ve 'Dört' kuralları aynı kimliği taşıyor: \"b\". Her kuralın kimliği ayrı olmalı; kurallar "
         "kaydedilmedi."},
        {set_of({{"", "Adsız bir"}, {"", "Adsız iki"}}),
         "'Adsız bir' ve 'Adsız iki' kuralları aynı kimliği taşıyor: \"\". Her kuralın kimliği ayrı olmalı; "
         "kurallar kaydedilmedi."},
    };
    for (const auto& c : refused) {
        auto answer = call("alarm_set_rules", {{"rules", c.rules}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.message(), c.error);
    }
    EXPECT_EQ(testing::read_file(user_file("ayse")), saved);
    EXPECT_EQ(rule_count(), 1u);

    auto distinct = call("alarm_set_rules", {{"rules", set_of({{"r7", "a"}, {"R7", "b"}, {"r7 ", "c"}, {"r8", "d"}})}});
    ASSERT_TRUE(distinct.ok) << distinct.json;
    EXPECT_EQ(rule_count(), 4u);
}

// A set saved for the user it was loaded for: one that names another user than the current one (the page still
// held the previous clinician's rules) is refused and touches no file; a set naming the current user lands in that
// user's file.
TEST_F(AlarmRuleCommands, ASaveForAnotherUserThanTheCurrentOneWritesNothing) {
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}, {"userId", "ayse"}}).ok);
    const std::string ayse = testing::read_file(user_file("ayse"));
    ASSERT_TRUE(call("set_current_user", {{"userId", "mehmet"}}).ok);

    auto off = rule_with({{"enabled", false}});
    auto refused = call("alarm_set_rules", {{"rules", rules_of(off)}, {"userId", "ayse"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message(), "Bildirim kuralları başka bir kullanıcı için açılmıştı; değişiklik kaydedilmedi.");
    EXPECT_EQ(testing::read_file(user_file("ayse")), ayse);
    EXPECT_FALSE(fs::exists(user_file("mehmet")));
    EXPECT_EQ(rule_count(), 0u);

    EXPECT_EQ(call("alarm_set_rules", {{"rules", rules_of(off)}, {"userId", "../ayse"}}).message(),
              "Geçersiz kimlik: ../ayse");
    ASSERT_TRUE(call("set_current_user", json::object()).ok);
    EXPECT_FALSE(call("alarm_set_rules", {{"rules", rules_of(off)}, {"userId", "mehmet"}}).ok) << "nobody signed in";
    EXPECT_FALSE(fs::exists(user_file("mehmet")));

    ASSERT_TRUE(call("set_current_user", {{"userId", "mehmet"}}).ok);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", rules_of(off)}, {"userId", "mehmet"}}).ok);
    EXPECT_EQ(alarm::load_alarm_rules_from(user_file("mehmet")).at(0).enabled, false);
    EXPECT_EQ(testing::read_file(user_file("ayse")), ayse);
    EXPECT_EQ(rule_count(), 1u);
}

TEST_F(AlarmRuleCommands, AFailedSaveKeepsTheOldListAndABrokenFileIsSetAside) {
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    fs::create_directories(user_file("ayse").parent_path());
    testing::write_file(user_file("ayse"), "{\"rules\": [ elle yazılmış");
    ASSERT_TRUE(call("set_current_user", {{"userId", "ayse"}}).ok);
    EXPECT_EQ(rule_count(), 0u);
    ASSERT_TRUE(call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}}).ok);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(user_file("ayse").parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("alarm-rules.json.bozuk-", 0) == 0) kept.push_back(name);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::read_file(user_file("ayse").parent_path() / kept[0]), "{\"rules\": [ elle yazılmış");
    EXPECT_EQ(alarm::load_alarm_rules_from(user_file("ayse")).size(), 1u);

    // A user whose folder cannot be made (a file stands in its place): the system's error, the list as it was.
    fs::create_directories(dir_.path() / "data" / "users");
    testing::write_file(dir_.path() / "data" / "users" / "dosya", "x");
    ASSERT_TRUE(call("set_current_user", {{"userId", "dosya"}}).ok);
    state_->alarm->replace_rules({alarm::Rule{.id = "eski", .name = "n"}});
    auto failed = call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message(), "Not a directory (os error 20)");
    EXPECT_EQ(json::parse(call("alarm_get_rules").json)["rules"][0]["id"], "eski");

    // A broken file that cannot be copied aside (a folder in its place) is not replaced.
    ASSERT_TRUE(call("set_current_user", {{"userId", "klasor"}}).ok);
    fs::create_directories(user_file("klasor"));
    auto refused = call("alarm_set_rules", {{"rules", rules_of(rule_with({}))}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message().rfind("Okunamayan alarm-rules.json yedeklenemedi: ", 0), 0u) << refused.message();
    EXPECT_TRUE(fs::is_directory(user_file("klasor")));
}

}  // namespace
}  // namespace helvo
