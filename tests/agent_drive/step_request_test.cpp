// The drive step and go-home records: what the readers accept and refuse, and the whole-step checks in their
// order. Every case is a JSON text; refusals are named by a word the reason must hold, validations by their
// exact message.

#include "drive/step_request.h"
#include "drive/validate.h"

#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace helvo::agent {
namespace step_request_test {

using nlohmann::json;
using ::testing::HasSubstr;

struct ReadCase {
    std::string json_text;
    const char* refusal;  // nullptr: accepted
};

template <class T>
void run_read_cases(const std::function<std::expected<T, std::string>(const json&)>& read,
                    const std::vector<ReadCase>& cases, const std::function<void(const T&)>& check = {}) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.json_text);
        auto read_value = read(json::parse(c.json_text));
        if (c.refusal) {
            ASSERT_FALSE(read_value.has_value());
            EXPECT_THAT(read_value.error(), HasSubstr(c.refusal));
        } else {
            ASSERT_TRUE(read_value.has_value()) << read_value.error();
            if (check) check(*read_value);
        }
    }
}

const std::string button = R"({"className": "Button", "controlType": "Button", "name": "Ara"})";
const std::string invoke = R"({"kind": "invoke", "target": )" + button + "}";

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ActionReader, KindsFieldsAndForms) {
    const std::function<std::expected<Action, std::string>(const json&)> read = [](const json& v) {
        return read_action(v);
    };
    run_read_cases<Action>(read, {{invoke, nullptr}, {"[\"invoke\", " + button + "]", nullptr}}, [](const Action& a) {
        EXPECT_EQ(a.kind, ActionKind::invoke);
        EXPECT_EQ(a.target.class_name, "Button");
        EXPECT_EQ(a.target.name, "Ara");
    });
    run_read_cases<Action>(read,
                           {{R"({"kind": "none"})", nullptr},
                            // Once the kind is "none" the other entries are not looked at.
                            {R"({"kind": "none", "target": {"className": 1}, "x": 1})", nullptr},
                            {R"(["none"])", nullptr}},
                           [](const Action& a) { EXPECT_EQ(a, Action{}); });
    run_read_cases<Action>(
        read, {
                  {R"({"kind": "Click", "target": {}})", "unknown variant `Click`"},
                  {R"({"kind": 5})", "integer `5`"},
                  {R"({"target": {"className": "B", "controlType": "B"}, "value": "x"})", "missing field `kind`"},
                  {R"([])", "missing field `kind`"},
                  {R"(["none", 1])", "invalid length"},
                  {R"(null)", "internally tagged enum Action"},
                  // Keys of another kind are unknown to this one.
                  {R"({"kind": "invoke", "target": )" + button + R"(, "value": "Ara"})", "unknown field `value`"},
                  {R"({"kind": "setValue", "target": )" + button + "}", "missing field `value`"},
                  {R"({"kind": "setValue", "value": "Ara"})", "missing field `target`"},
                  {R"({"kind": "setValue", "target": null, "value": "Ara"})", "null"},
                  {R"({"kind": "click", "target": )" + button + R"(, "offsetPx": {"x": 4}})", "missing field `y`"},
                  {R"({"kind": "keys", "target": )" + button + R"(, "keys": "enter"})", "expected a sequence"},
                  {R"({"kind": "keys", "target": )" + button + R"(, "keys": ["enter", null]})", "null"},
                  {R"({"kind": "menuItem", "name": "Ara", "target": )" + button + "}", "unknown field `target`"},
                  {R"({"kind": "menuItem"})", "missing field `name`"},
                  {R"(["invoke"])", "invalid length 0, expected struct variant Action::Invoke with 1 elements"},
                  {"[\"invoke\", " + button + ", 1]", "invalid length 2"},
                  {R"(["click", ["Button", "Button"], [4, 3], 1])", "invalid length 3"},
              });

    // Optional offset: absent, null, given, and in the array form.
    struct OffsetCase {
        std::string json_text;
        std::optional<OffsetPx> offset;
    };
    const std::vector<OffsetCase> offsets = {
        {R"({"kind": "click", "target": )" + button + "}", std::nullopt},
        {R"({"kind": "rightClick", "target": )" + button + R"(, "offsetPx": null})", std::nullopt},
        {R"({"kind": "doubleClick", "target": )" + button + R"(, "offsetPx": {"x": 4, "y": 3}})", OffsetPx{4, 3}},
        {R"(["click", ["Button", "Button"], [4, 3]])", OffsetPx{4, 3}},
        {R"(["click", ["Button", "Button"]])", std::nullopt},
    };
    for (const auto& c : offsets) {
        auto action = read_action(json::parse(c.json_text));
        ASSERT_TRUE(action.has_value()) << c.json_text << ": " << action.error();
        EXPECT_EQ(action->offset_px, c.offset) << c.json_text;
    }

    auto set_value = read_action(json::parse(R"({"kind": "setValue", "target": )" + button + R"(, "value": ""})"));
    ASSERT_TRUE(set_value.has_value());
    EXPECT_EQ(set_value->value, "");
    auto keys = read_action(json::parse(R"(["keys", ["Edit", "Edit"], []])"));
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->kind, ActionKind::keys);
    EXPECT_TRUE(keys->keys.empty());
}

TEST(ExpectReader, FieldsAlternativesAndRegions) {
    const std::function<std::expected<Expect, std::string>(const json&)> read = [](const json& v) {
        return read_expect(v);
    };
    run_read_cases<Expect>(read, {{"{}", nullptr}, {R"({"changed": null, "anyOf": []})", nullptr}},
                           [](const Expect& e) { EXPECT_EQ(e, Expect{}); });
    run_read_cases<Expect>(
        read, {
                  {"null", "struct Expect"},
                  {R"({"subStateKey": ["K1"]})", "expected a string"},
                  {R"({"changed": "true"})", "string \"true\""},
                  {R"({"anyOf": null})", "null"},
                  {R"({"anyOf": [{"stateKey": "K"}]})", "unknown field `stateKey`"},
                  {R"({"anyOf": [null]})", "struct ArrivalSpec"},
                  {R"({"focus": {"className": "Edit"}})", "missing field `controlType`"},
                  {R"({"focus": {"className": "Edit", "controlType": null}})", "null"},
                  {R"({"focus": ["Edit"]})", "invalid length 1"},
                  {R"({"window": {"opened": 1}})", "integer"},
                  {R"({"region": {"changed": "yes"}})", "expect.region.changed true/false olmalı"},
                  {R"({"region": {"changed": null}})", "expect.region.changed true/false olmalı"},
                  {R"({"region": []})", "expect.region bir nesne olmalı"},
                  {R"({"region": 5})", "expect.region bir nesne olmalı"},
                  // The region's own texts stand inside an alternative too.
                  {R"({"anyOf": [{"region": 5}]})", "expect.region bir nesne olmalı"},
                  {R"({"region": {"changed": true, "foo": 1}})", "expect.region okunamadı: unknown field `foo`"},
                  {R"({"region": {}})", "expect.region okunamadı: missing field `className`"},
                  {R"({"stateKey": 1})", "StateMatch"},
                  {R"([null, null, null, null, null, null, null, null, null, [], 1])", "invalid length 11"},
              });

    auto full = read_expect(json::parse(R"({
        "stateKey": ["K1", "K2"], "subStateKey": "S", "changed": true,
        "present": {"className": "Edit", "controlType": "Edit"}, "absent": null,
        "window": {"opened": "#32770", "closed": "X"}, "mdiChild": "M",
        "focus": ["Edit", "Edit"],
        "region": {"changed": true, "className": "Grid", "controlType": "Table", "ref": "w7"},
        "anyOf": [{}, {"window": {}}, [null, "M2"]]})"));
    ASSERT_TRUE(full.has_value()) << full.error();
    EXPECT_EQ(full->state_key, (StateMatch{std::vector<std::string>{"K1", "K2"}}));
    EXPECT_EQ(full->sub_state_key, "S");
    EXPECT_EQ(full->changed, true);
    EXPECT_EQ(full->present->control_type, "Edit");
    EXPECT_FALSE(full->absent.has_value());
    EXPECT_EQ(full->window, (WindowExpect{"#32770", "X"}));
    EXPECT_EQ(full->focus, (FocusExpect{"Edit", "Edit"}));
    ASSERT_TRUE(full->region.has_value());
    EXPECT_TRUE(full->region->changed);
    EXPECT_EQ(full->region->evidence.ref, "w7");
    ASSERT_EQ(full->any_of.size(), 3u);
    EXPECT_TRUE(full->any_of[0].empty());
    EXPECT_EQ(full->any_of[1].window, WindowExpect{});
    EXPECT_EQ(full->any_of[2].mdi_child, "M2");
    EXPECT_EQ(direct_arrival_spec(*full), (ArrivalSpec{full->window, full->mdi_child, full->focus, full->region}));

    // Without "changed" the region keeps changed false (the validation refuses it later).
    auto unchanged = read_expect(json::parse(R"({"region": {"className": "Grid", "controlType": "Table"}})"));
    ASSERT_TRUE(unchanged.has_value());
    EXPECT_FALSE(unchanged->region->changed);
}

TEST(StepRequestReader, DefaultsStayAbsentAndFormsAreStrict) {
    const std::function<std::expected<StepRequest, std::string>(const json&)> read = [](const json& v) {
        return read_step_request(v);
    };
    run_read_cases<StepRequest>(read,
                                {{R"({"action": )" + invoke + "}", nullptr},
                                 {R"({"action": )" + invoke + R"(, "timeoutMs": null, "instruction": null,
                                           "stepIndex": null, "mode": null})",
                                  nullptr}},
                                [](const StepRequest& s) {
                                    EXPECT_FALSE(s.timeout_ms || s.manual_timeout_ms || s.settle_ms || s.ladder ||
                                                 s.mode || s.state || s.at || s.instruction || s.step_index);
                                    EXPECT_FALSE(s.allow_input);
                                    EXPECT_EQ(s.expect, Expect{});
                                    EXPECT_EQ(s.policy, Policy{});
                                    EXPECT_EQ(s.action.kind, ActionKind::invoke);
                                });
    const std::string with = R"({"action": )" + invoke + ", ";
    run_read_cases<StepRequest>(
        read, {
                  {"{}", "missing field `action`"},
                  {"null", "struct StepRequest"},
                  {"5", "struct StepRequest"},
                  {with + R"("foo": 1})", "unknown field `foo`"},
                  {with + R"("timeoutMs": 1.0})", "floating point"},
                  {with + R"("timeoutMs": 1e4})", "floating point"},
                  {with + R"("manualTimeoutMs": -1})", "integer `-1`"},
                  {with + R"("settleMs": "300"})", "string"},
                  {with + R"("ladder": [256]})", "256"},
                  {with + R"("ladder": [1.5]})", "floating point"},
                  {with + R"("allowInput": null})", "null"},
                  {with + R"("expect": null})", "struct Expect"},
                  {with + R"("policy": null})", "null"},
                  {with + R"("stepIndex": 4294967296})", "4294967296"},
                  {with + R"("action": null})", "internally tagged enum Action"},
                  {R"([null, null, null])", "invalid length 3"},
                  {"[" + repeat("null, ", 3) + invoke + repeat(", null", 10) + "]", "invalid length 14"},
              });
    // An unknown key's refusal lists all thirteen keys.
    auto unknown = read_step_request(json::parse(with + R"("foo": 1})"));
    for (const char* key : {"state", "mode", "at", "action", "expect", "timeoutMs", "allowInput", "ladder", "policy",
                            "instruction", "manualTimeoutMs", "settleMs", "stepIndex"}) {
        EXPECT_THAT(unknown.error(), HasSubstr(std::string("`") + key + "`"));
    }

    auto given = read_step_request(json::parse(with + R"("state": [], "timeoutMs": 0, "ladder": [], "stepIndex": 7,
        "manualTimeoutMs": 600000, "settleMs": 0, "allowInput": true, "instruction": "Kaydet'e basın",
        "policy": {"interruptions": []}})"));
    ASSERT_TRUE(given.has_value()) << given.error();
    EXPECT_EQ(given->state, (StateMatch{std::vector<std::string>{}}));
    EXPECT_EQ(given->timeout_ms, 0u);
    EXPECT_EQ(given->ladder, std::vector<uint8_t>{});
    EXPECT_EQ(given->step_index, 7u);
    EXPECT_EQ(given->manual_timeout_ms, 600000u);
    EXPECT_EQ(given->settle_ms, 0u);
    EXPECT_TRUE(given->allow_input);

    auto ladder = read_step_request(json::parse(with + R"("ladder": [4, 4, 1, 0]})"));
    ASSERT_TRUE(ladder.has_value());
    EXPECT_EQ(ladder->ladder, (std::vector<uint8_t>{4, 4, 1, 0}));

    auto positional = read_step_request(json::parse(R"([null, "fast", {"window": "W"}, ["none"]])"));
    ASSERT_TRUE(positional.has_value()) << positional.error();
    EXPECT_EQ(positional->mode, DriveMode::fast);
    EXPECT_EQ(positional->at, (AtState{"W", std::nullopt}));
    EXPECT_EQ(positional->action.kind, ActionKind::none);
}

TEST(GoHomeRequestReader, HomeNamesPathAndForms) {
    const std::function<std::expected<GoHomeRequest, std::string>(const json&)> read = [](const json& v) {
        return read_go_home_request(v);
    };
    run_read_cases<GoHomeRequest>(read, {{"{}", nullptr}, {"[]", nullptr}},
                                  [](const GoHomeRequest& r) { EXPECT_EQ(r, GoHomeRequest{}); });
    run_read_cases<GoHomeRequest>(read,
                                  {{R"({"home": {"window": "W"}})", nullptr},
                                   {R"({"homeAt": {"window": "W"}})", nullptr},
                                   {R"([null, {"window": "W"}])", nullptr}},
                                  [](const GoHomeRequest& r) {
                                      EXPECT_EQ(r.home_at, (AtState{"W", std::nullopt}));
                                      EXPECT_FALSE(r.home_state.has_value());
                                  });
    const std::string step = R"({"action": )" + invoke + "}";
    run_read_cases<GoHomeRequest>(
        read, {
                  {R"({"home": {"window": "W"}, "homeAt": {"window": "W"}})", "duplicate field `homeAt`"},
                  {R"({"homeState": "K", "path": null})", "null"},
                  {R"({"homeState": "K", "path": [{}]})", "missing field `action`"},
                  {R"({"homeState": "K", "path": [)" + step + R"(, 5]})", "struct StepRequest"},
                  {R"({"homeState": "K", "policy": null})", "null"},
                  {R"({"homeState": "K", "allowInput": 1})", "integer"},
                  {R"({"homeState": "K", "mode": "slow"})", "slow"},
                  {R"([null, null, null, [], {"interruptions": []}, false, 1])", "invalid length 7"},
                  {"null", "struct GoHomeRequest"},
                  {R"("K")", "struct GoHomeRequest"},
              });
    auto unknown = read_go_home_request(json::parse(R"({"homeState": "K", "extra": 1})"));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(),
              "unknown field `extra`, expected one of `homeState`, `home`, `homeAt`, `mode`, `path`, "
              "`policy`, `allowInput`");

    // The reader sets no limit on the path; the handler does.
    std::string path = "[" + step;
    for (int i = 1; i < 21; ++i) path += ", " + step;
    path += "]";
    auto long_path = read_go_home_request(json::parse(R"({"homeState": "K", "mode": "fast", "path": )" + path +
                                                      R"(, "allowInput": true, "homeAt": {}})"));
    ASSERT_TRUE(long_path.has_value()) << long_path.error();
    EXPECT_EQ(long_path->path.size(), 21u);
    EXPECT_EQ(long_path->mode, DriveMode::fast);
    EXPECT_EQ(long_path->home_at, AtState{});
    EXPECT_TRUE(long_path->allow_input);
    EXPECT_FALSE(long_path->path[0].mode.has_value());  // a step keeps its own absent mode
}

// ---- validation ----

json base_step() { return json::parse(R"({"action": )" + invoke + "}"); }

// The message of the first broken rule, "" when the step passes; the code must be BAD_REQUEST.
std::string validation_message(const json& step_json) {
    auto step = read_step_request(step_json);
    if (!step) return "okunamadı: " + step.error();
    auto valid = validate_step_request(*step);
    if (valid) return "";
    EXPECT_EQ(valid.error().code, ErrorCode::BadRequest) << step_json;
    return valid.error().message;
}

struct ValidationCase {
    std::string patch;    // merged into the base step (an invoke of a named button, careful)
    std::string message;  // "" when the step passes
};

void run_validation_cases(const std::vector<ValidationCase>& cases) {
    for (const ValidationCase& c : cases) {
        json step = base_step();
        json patch = json::parse(c.patch);
        // A patch that names a kind brings a whole action of its own; otherwise it adjusts the base action.
        if (patch.contains("action") && patch["action"].contains("kind")) {
            step["action"] = patch["action"];
            patch.erase("action");
        }
        step.merge_patch(patch);
        EXPECT_EQ(validation_message(step), c.message) << c.patch;
    }
}

const std::string ref_button = R"({"className": "Button", "controlType": "Button", "name": "Ara", "ref": "w1"})";
const std::string window_path = R"([{"controlType": "Window", "className": "Main", "hasHwnd": true}])";

TEST(StepValidation, LimitsLadderAndModes) {
    const std::string ladder = "ladder 1-4 arası basamaklardan oluşan boş olmayan bir liste olmalı.";
    const std::string fast_target = "fast kipte hedef kanıtı ref ya da üst pencereden başlayan path taşımalı.";
    run_validation_cases({
        {R"({"timeoutMs": 0})", "timeoutMs 1 ile 120000 arasında olmalı."},
        {R"({"timeoutMs": 120001})", "timeoutMs 1 ile 120000 arasında olmalı."},
        {R"({"timeoutMs": 1, "manualTimeoutMs": 600000, "settleMs": 5000})", ""},
        {R"({"timeoutMs": 120000, "settleMs": 0})", ""},
        {R"({"manualTimeoutMs": 0})", "manualTimeoutMs 1 ile 600000 arasında olmalı."},
        {R"({"manualTimeoutMs": 600001})", "manualTimeoutMs 1 ile 600000 arasında olmalı."},
        {R"({"settleMs": 5001})", "settleMs en çok 5000 olabilir."},
        {R"({"ladder": []})", ladder},
        {R"({"ladder": [0]})", ladder},
        {R"({"ladder": [1, 5]})", ladder},
        {R"({"ladder": [4]})", ""},
        {R"({"ladder": [4, 4, 1]})", ""},
        // Fast mode: the target must be pinned; no manual rung; no screen-change expectation.
        {R"({"mode": "fast"})", fast_target},
        {R"({"mode": "fast", "action": {"target": {"path": []}}})", fast_target},
        {R"({"mode": "fast", "action": {"target": {"path": )" + window_path + "}}}", ""},
        {R"({"mode": "fast", "action": {"kind": "menuItem", "name": "Kaydet"}})", ""},
        {R"({"mode": "fast", "action": {"target": {"ref": "w1"}}, "ladder": [4]})",
         "Elle adım (basamak 4) yalnız temkinli kipte."},
        {R"({"mode": "fast", "action": {"target": {"ref": "w1"}}, "ladder": [1, 2, 3], "at": {"window": "W"}})", ""},
        {R"({"mode": "fast", "action": {"target": {"ref": "w1"}}, "expect": {"changed": true}})",
         "fast kipte expect.changed yok: expect.window, expect.mdiChild ya da expect.region kullanın."},
        {R"({"mode": "fast", "action": {"target": {"ref": "w1"}}, "expect": {"changed": false}})", ""},
        // Careful mode refuses "at" ahead of every later fault (here a long instruction, a bad expectation and a
        // nameless invoke).
        {R"({"at": {"window": "W"}, "instruction": ")" + repeat("x", 301) +
             R"(", "expect": {"window": {}}, "action": {"target": {"name": null}}})",
         "at yalnız fast kipte; temkinli kipte state kullanın."},
        {R"({"instruction": ")" + repeat("ş", 300) + R"("})", ""},
        {R"({"instruction": ")" + repeat("ş", 301) + R"("})", "instruction en çok 300 karakter olabilir."},
    });
}

TEST(StepValidation, ActionSizesAndKeyNames) {
    const std::string setv = R"({"action": {"kind": "setValue", "target": {"className": "E", "controlType": "Edit"},
                                 "value": ")";
    const std::string keys = R"({"action": {"kind": "keys", "target": {"className": "E", "controlType": "Edit"},
                                 "keys": )";
    std::string forty_one = "[\"F1\"";
    for (int i = 1; i < 41; ++i) forty_one += ", \"F1\"";
    forty_one += "]";
    run_validation_cases({
        {setv + repeat("ğ", 4000) + "\"}}", ""},
        {setv + repeat("ğ", 4001) + "\"}}", "value en çok 4000 karakter olabilir."},
        {keys + "[]}}", "keys 1 ile 40 arasında tuş içermeli."},
        // Counted before any name is parsed: none of these forty-one names would pass.
        {keys + forty_one + "}}", "keys 1 ile 40 arasında tuş içermeli."},
        {keys + R"([" Page Up ", "RETURN", "Ctrl + A", "left", "PageDown", "end"]}})", ""},
    });
    auto step = read_step_request(json::parse(keys + R"(["enter", "F5", "home"]}})"));
    ASSERT_TRUE(step.has_value());
    auto refused = validate_step_request(*step);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              AgentError::make(ErrorCode::ForbiddenKey,
                               "Bu tuş sürücüde gönderilemez: F5. İzinli tuşlar: Enter, Ctrl+A, yön tuşları, Home, "
                               "End, PageUp, PageDown ve yazı karakterleri."));
}

TEST(StepValidation, KeyNamesFoldTrimAndCutTheRefusedName) {
    struct KeyCase {
        const char* name;
        std::optional<KeyStroke::Kind> kind;  // none: refused
    };
    const std::vector<KeyCase> cases = {
        {"Enter", KeyStroke::Kind::enter},
        {"Return", KeyStroke::Kind::enter},
        {"\u00a0enter\t", KeyStroke::Kind::enter},  // trimmed of any white space
        {"Page Up", KeyStroke::Kind::page_up},
        {"PAGEUP", KeyStroke::Kind::page_up},
        {"page  down", KeyStroke::Kind::page_down},
        {"CTRL+A", KeyStroke::Kind::ctrl_a},
        {"HOME", KeyStroke::Kind::home},
        {"Up", KeyStroke::Kind::up},
        {"ctrl+c", std::nullopt},
        {"a", std::nullopt},
        {"F5", std::nullopt},
        {"", std::nullopt},
        {"en\u00a0ter", std::nullopt},  // only plain spaces are removed inside the name
    };
    for (const KeyCase& c : cases) {
        auto key = parse_key_name(c.name);
        if (c.kind) {
            ASSERT_TRUE(key.has_value()) << c.name;
            EXPECT_EQ(key->kind, *c.kind) << c.name;
        } else {
            ASSERT_FALSE(key.has_value()) << c.name;
            EXPECT_EQ(key.error().code, ErrorCode::ForbiddenKey) << c.name;
        }
    }
    // The name in the message is cut to its first 20 characters, counted as characters.
    auto long_name = parse_key_name(repeat("ş", 25));
    ASSERT_FALSE(long_name.has_value());
    EXPECT_THAT(long_name.error().message, HasSubstr("gönderilemez: " + repeat("ş", 20) + ". İzinli"));
}

TEST(StepValidation, ExpectationsInOrder) {
    std::string nine = "[";
    for (int i = 0; i < 9; ++i) nine += std::string(i ? ", " : "") + R"({"mdiChild": "M"})";
    nine += "]";
    run_validation_cases({
        {R"({"expect": {"window": {}}})", "expect.window opened ya da closed taşımalı."},
        {R"({"expect": {"window": {"closed": "X"}, "mdiChild": "M", "focus": ["E", "Edit"]}})", ""},
        // A region asking for no change is refused before its evidence is looked at.
        {R"({"expect": {"region": {"className": "G", "controlType": "Table"}}})",
         "expect.region yalnız changed: true ile."},
        {R"({"expect": {"region": {"changed": true, "className": "G", "controlType": "Table", "path": []}}})",
         "expect.region kanıtı ref ya da üst pencereden başlayan path taşımalı."},
        {R"({"expect": {"region": {"changed": true, "className": "G", "controlType": "Table", "ref": "w3"}}})", ""},
        // The region is judged before the window of the same alternative.
        {R"({"expect": {"window": {}, "region": {"className": "G", "controlType": "Table"}}})",
         "expect.region yalnız changed: true ile."},
        {R"({"expect": {"anyOf": )" + nine + "}}", "expect.anyOf en çok 8 seçenek olabilir."},
        {R"({"expect": {"anyOf": [{"mdiChild": "M"}, {}]}})", "expect.anyOf[1] boş olamaz."},
        {R"({"expect": {"anyOf": [{"mdiChild": "M"}, {"focus": ["E", "Edit"]}, {"window": {}}]}})",
         "expect.anyOf[2].window opened ya da closed taşımalı."},
        {R"({"expect": {"anyOf": [{"region": {"changed": true, "className": "G", "controlType": "Table"}}]}})",
         "expect.anyOf[0].region kanıtı ref ya da üst pencereden başlayan path taşımalı."},
        // The direct expectation comes before the alternatives, and the expectation before the target rules.
        {R"({"expect": {"window": {}, "anyOf": [{}]}})", "expect.window opened ya da closed taşımalı."},
        {R"({"action": {"target": {"name": null}}, "expect": {"anyOf": [{}]}})", "expect.anyOf[0] boş olamaz."},
    });
}

TEST(StepValidation, TargetRulesPerKind) {
    const std::string invoke_rule = "invoke kanıtında ad (name) zorunlu: adsız kanıt başka bir butona çözülebilir.";
    const std::string offset = "offsetPx hedefin sol üst köşesinden negatif olmayan piksel olmalı.";
    const std::string nameless =
        "click kanıtında ad (name) zorunlu (ağaç, liste, tablo ve sekme öğeleri hariç; "
        "ofsetli tıkta tam path).";
    const std::string full_path =
        "adsız click hedefi üst pencereden başlayan tam path taşımalı (ilk adım pencereli Window).";
    auto click = [](const std::string& kind, const std::string& target, const std::string& offset_json) {
        return R"({"action": {"kind": ")" + kind + R"(", "target": )" + target +
               (offset_json.empty() ? "" : R"(, "offsetPx": )" + offset_json) + "}}";
    };
    const std::string nameless_button = R"({"className": "B", "controlType": "Button"})";
    const std::string blank_button = R"({"className": "B", "controlType": "Button", "name": " \u00a0\t"})";
    auto with_path = [](const std::string& path) {
        return R"({"className": "B", "controlType": "Pane", "path": )" + path + "}";
    };
    run_validation_cases({
        {R"({"action": {"target": {"name": null}}})", invoke_rule},
        {R"({"action": {"target": {"name": " \u00a0"}}})", invoke_rule},
        {click("click", R"({"className": "L", "controlType": "ListItem"})", ""), ""},
        {click("click", R"({"className": "T", "controlType": "TabItem"})", R"({"x": 2, "y": 2})"), ""},
        {click("click", nameless_button, ""), nameless},
        {click("click", blank_button, ""), nameless},
        {click("click", ref_button, R"({"x": -1, "y": 0})"), offset},
        {click("click", with_path(window_path), R"({"x": 3, "y": 4})"), ""},
        {click("click", with_path(R"([])"), R"({"x": 3, "y": 4})"), full_path},
        {click("click", nameless_button, R"({"x": 3, "y": 4})"), full_path},
        {click("click", with_path(R"([{"controlType": "Pane", "className": "M", "hasHwnd": true}])"),
               R"({"x": 3, "y": 4})"),
         full_path},
        {click("click", with_path(R"([{"controlType": "Window", "className": "M"}])"), R"({"x": 3, "y": 4})"),
         full_path},
        {click("rightClick", nameless_button, ""), ""},
        {click("doubleClick", nameless_button, R"({"x": 0, "y": -2})"), offset},
        {R"({"action": {"kind": "menuItem", "name": "  "}})", "menuItem adı (name) boş olamaz."},
        {R"({"action": {"kind": "select", "target": )" + nameless_button + "}}", ""},
        {R"({"action": {"kind": "none"}})", ""},
    });
    // The read channels call the target rules alone.
    Action nameless_click{ActionKind::click, Evidence{"B", "Button"}, "", std::nullopt, {}, ""};
    EXPECT_EQ(check_evidence_rules(nameless_click).error().message, nameless);
    EXPECT_TRUE(check_range_ms(std::nullopt, 10, "x").has_value());
    EXPECT_EQ(check_range_ms(11, 10, "waitMs").error().message, "waitMs 1 ile 10 arasında olmalı.");
}

}  // namespace step_request_test
}  // namespace helvo::agent
