#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;

// Where a fragment of a table case stands inside a whole fixture.
enum class Place { fixture, node, event, effect, reaction };

std::string wrap(Place place, const std::string& fragment) {
    switch (place) {
        case Place::fixture: return fragment;
        case Place::node: return R"({"processes":[{"pid":1,"name":"a.exe","windows":[)" + fragment + "]}]}";
        case Place::event: return R"({"processes":[],"events":[)" + fragment + "]}";
        case Place::effect: return R"({"processes":[],"reactions":[{"on":"k","effects":[)" + fragment + "]}]}";
        case Place::reaction: return R"({"processes":[],"reactions":[)" + fragment + "]}";
    }
    return fragment;
}

struct Case {
    Place place;
    std::string text;
    // Empty: the text is accepted. Else a part of the refusal's message.
    std::string refusal;
};

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string text = wrap(c.place, c.text);
        const auto result = read_fixture_text(text);
        if (c.refusal.empty()) {
            EXPECT_TRUE(result.has_value()) << text << "\n  -> " << (result ? "" : result.error());
        } else if (result) {
            ADD_FAILURE() << text << "\n  was accepted, expected: " << c.refusal;
        } else {
            EXPECT_NE(result.error().find(c.refusal), std::string::npos)
                << text << "\n  -> " << result.error() << "\n  expected: " << c.refusal;
        }
    }
}

Fixture read_ok(const std::string& text) {
    auto result = read_fixture_text(text);
    EXPECT_TRUE(result.has_value()) << text << " -> " << (result ? "" : result.error());
    return result.value_or(Fixture{});
}

FixtureNode only_window(const Fixture& fixture) { return fixture.processes.at(0).windows.at(0); }

std::vector<Effect> only_effects(const Fixture& fixture) { return fixture.reactions.at(0).effects; }

TEST(FixtureReader, FixtureProcessClipboardAndFaultRecords) {
    check_cases({
        {Place::fixture, R"({"processes":[]})", ""},
        {Place::fixture, R"({})", "missing field `processes` at line 1 column 2"},
        {Place::fixture, R"({"processes":[{"name":"a.exe"}]})", "missing field `pid`"},
        {Place::fixture, R"({"processes":[{"pid":1}]})", "missing field `name`"},
        {Place::fixture, R"({"processes":[],"future":{"a":[1,{"b":null}]}})", ""},
        {Place::fixture, R"({"processes":[],"faults":{"future":{"x":[1]}}})", ""},
        {Place::fixture, R"({"processes":[],"clipboard":{"colour":1}})",
         "unknown field `colour`, expected one of `ownerPid`, `text`, `formats`, `sequence`"},
        {Place::fixture, R"({"processes":[],"ownIntegrity":"Medium"})", "unknown variant `Medium`"},
        {Place::fixture, R"({"processes":[{"pid":-1,"name":"a"}]})",
         "invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
        {Place::fixture, R"({"processes":[{"pid":4294967296,"name":"a"}]})", "invalid value: integer `4294967296`"},
        {Place::fixture, R"({"processes":[{"pid":1.5,"name":"a"}]})", "invalid type: floating point `1.5`"},
        // Integers are judged by how they are written, not by their value.
        {Place::fixture, R"({"processes":[{"pid":1.0,"name":"a"}]})", "invalid type: floating point `1.0`"},
        {Place::fixture, R"({"processes":[{"pid":1e2,"name":"a"}]})", "invalid type: floating point `1e2`"},
        {Place::fixture, R"({"processes":[{"pid":"1","name":"a"}]})", "invalid type: string \"1\""},
        // A long value is quoted in part; the cut falls before the two-byte letter that would straddle it.
        {Place::fixture,
         R"({"processes":[{"pid":")" + std::string(63, 'x') + "ğ" + std::string(1000, 'y') + R"(","name":"a"}]})",
         "invalid type: string \"" + std::string(63, 'x') + "…\", expected"},
        {Place::fixture, R"({"processes":[],"processes":[]})", "duplicate field `processes`"},
        {Place::fixture, R"({"processes":[{"pid":1,"name":"a","name":"b"}]})", "duplicate field `name`"},
        {Place::fixture, R"({"processes":[],"faults":{"panicOn":[],"panicOn":[]}})", "duplicate field `panicOn`"},
        {Place::fixture, R"({"processes":[],"foregroundPid":null,"clipboard":null})", ""},
        {Place::fixture, R"({"processes":[],"faults":null})", "invalid type: null"},
        {Place::fixture, R"({"processes":[],"clipboard":{"sequence":null}})", "invalid type: null"},
        {Place::fixture, R"({"processes":[],"faults":{"afterSnapshot":{"x":[]}}})", "expected a read number"},
        {Place::fixture, R"({"processes":[],"faults":{"afterSnapshot":{"01":[]}}})", "expected a read number"},
        {Place::fixture, R"({"processes":[],"faults":{"afterSnapshot":{"+1":[]}}})", "expected a read number"},
        {Place::fixture, R"({"processes":[],"faults":{"beforePathSnapshot":{"4294967296":[]}}})",
         "expected a read number"},
        {Place::fixture, R"({"processes":[],"faults":{"beforeTopWindowSnapshot":{"4294967295":[]}}})", ""},
        {Place::fixture, R"({"processes":[],"faults":{"hangMs":{"act":-1}}})", "invalid value: integer `-1`"},
        {Place::fixture, R"({"processes":[],"faults":{"hangSequenceMs":{"act":[1,"2"]}}})", "invalid type: string"},
        {Place::fixture, R"({"processes":[],"faults":{"chaosBox":null}})", ""},
        {Place::fixture, R"({"processes":[],"faults":{"chaosBox":{}}})", "missing field `controlType`"},
        // Array forms: field values by position, trailing ones left off.
        {Place::fixture, R"(["high",[[7,"a.exe"]]])", ""},
        {Place::fixture, R"(["high"])", "invalid length 1, expected at least 2 values"},
        {Place::fixture, R"(["medium",[],{},false,[],null,[],null,"extra"])", "invalid length 9, expected at most 8"},
        {Place::fixture, R"({"processes":[],"clipboard":[null]})", ""},
        {Place::fixture, R"({"processes":[],"clipboard":[]})", "invalid length 0, expected at least 1"},
        {Place::fixture, R"({"processes":[],"faults":[]})", ""},
        // The whole text is one value: nothing may stand before or after it.
        {Place::fixture, "\xEF\xBB\xBF{\"processes\":[]}", "expected value at line 1 column 1"},
        {Place::fixture, R"({"processes":[]} {})", "trailing characters"},
        {Place::fixture,
         R"({"processes":[]})"
         "\n\t \r\n",
         ""},
        {Place::fixture, "", "EOF"},
        {Place::fixture, R"([{"processes":[]}])", "invalid length 1, expected at least 2 values for a fixture"},
    });
}

TEST(FixtureReader, AbsentFieldsTakeTheirDefaults) {
    const Fixture fixture = read_ok(R"({"processes":[]})");
    EXPECT_EQ(fixture, Fixture{});
    EXPECT_EQ(fixture.own_integrity, IntegrityLevel::medium);
    EXPECT_FALSE(fixture.clipboard.has_value());

    const Fixture with_clipboard = read_ok(R"({"processes":[{"pid":3,"name":"a.exe"}],"clipboard":{}})");
    EXPECT_EQ(with_clipboard.clipboard, FixtureClipboard{});
    EXPECT_EQ(with_clipboard.clipboard->sequence, 1u);
    EXPECT_EQ(with_clipboard.processes.at(0), (FixtureProcess{3, "a.exe", IntegrityLevel::medium, false, {}}));

    const FixtureNode window = only_window(read_ok(wrap(Place::node, R"({"controlType":"Window"})")));
    FixtureNode expected;
    expected.control_type = "Window";
    EXPECT_EQ(window, expected);
    EXPECT_TRUE(window.enabled && window.visible && window.focusable);
    EXPECT_FALSE(window.has_hwnd || window.focused || window.bounds || window.window_kind);
}

TEST(FixtureReader, ObjectAndArrayFormsGiveTheSameRecords) {
    EXPECT_EQ(read_ok(R"(["high",[[7,"a.exe","low",true]],[],true,[],[5,"t",["CF_TEXT"],9],[],7])"),
              read_ok(R"({"ownIntegrity":"high","clipboardHistoryOn":true,"foregroundPid":7,
                         "processes":[{"pid":7,"name":"a.exe","integrity":"low","tokenAccessDenied":true}],
                         "clipboard":{"ownerPid":5,"text":"t","formats":["CF_TEXT"],"sequence":9}})"));
    EXPECT_EQ(read_ok(wrap(Place::node, R"(["", "Button"])")),
              read_ok(wrap(Place::node, R"({"controlType":"Button"})")));
    EXPECT_EQ(read_ok(wrap(Place::effect, R"(["rename","t","Yeni"])")),
              read_ok(wrap(Place::effect, R"({"do":"rename","tag":"t","name":"Yeni"})")));
    EXPECT_EQ(read_ok(wrap(Place::effect, R"(["setVisible","",null,false])")),
              read_ok(wrap(Place::effect, R"({"do":"setVisible","visible":false})")));
    EXPECT_EQ(read_ok(wrap(Place::reaction, R"(["k",[["userInput"]],true])")),
              read_ok(wrap(Place::reaction, R"({"on":"k","effects":[{"do":"userInput"}],"repeat":true})")));
}

TEST(FixtureReader, ElementNodes) {
    const std::string twenty_two =
        R"(["","Button","","",true,true,null,false,[],{},false,null,"","",true,"",0,"",0,[],0,"x"])";
    check_cases({
        {Place::node, R"({})", "missing field `controlType`"},
        {Place::node, R"({"className":"Edit"})", "missing field `controlType`"},
        {Place::node, R"([])", "invalid length 0, expected at least 2"},
        {Place::node, R"(["Button"])", "invalid length 1, expected at least 2"},
        {Place::node, twenty_two, "invalid length 22, expected at most 21"},
        {Place::node, R"({"controlType":"Pane","bounds":null})", ""},
        {Place::node, R"({"controlType":"Pane","bounds":[1,2,3]})", "invalid length 3"},
        {Place::node, R"({"controlType":"Pane","bounds":[1,2,3,4,5]})", "invalid length 5"},
        {Place::node, R"({"controlType":"Pane","bounds":[-5,-5,10,10]})", ""},
        {Place::node, R"({"controlType":"Pane","bounds":[0.5,0,1,1]})", "invalid type: floating point `0.5`"},
        {Place::node, R"({"controlType":"Pane","bounds":[2147483648,0,1,1]})", "invalid value: integer `2147483648`"},
        {Place::node, R"({"controlType":"Pane","windowKind":"Dialog"})", "unknown variant `Dialog`"},
        {Place::node, R"({"controlType":"Pane","windowKind":null})", ""},
        {Place::node, R"({"controlType":"Pane","legacyRole":-1})", "invalid value: integer `-1`"},
        {Place::node, R"({"controlType":"Pane","legacyRole":4294967296})", "invalid value"},
        {Place::node, R"({"controlType":"Pane","legacyRole":4294967295,"legacyState":4294967295})", ""},
        {Place::node, R"({"controlType":"Pane","enabled":null})", "invalid type: null, expected a boolean"},
        {Place::node, R"({"controlType":"Pane","enabled":"true"})", "invalid type: string \"true\""},
        {Place::node, R"({"controlType":"Pane","name":null})", "invalid type: null, expected a string"},
        {Place::node, R"({"controlType":"Pane","future":{"a":[1,2,{}]},"name":"x"})", ""},
        {Place::node, R"({"controlType":"Pane","name":"a","name":"b"})", "duplicate field `name`"},
        {Place::node, R"({"controlType":"Pane","patterns":["Invoke",3]})", "invalid type: integer `3`"},
        {Place::node, R"({"controlType":"Pane","patterns":"Invoke"})", "invalid type: string"},
        {Place::node, R"({"controlType":"Pane","messages":{"WM_GETTEXT":1}})", "invalid type: integer `1`"},
        {Place::node, R"({"controlType":"Pane","messages":[]})", "invalid type: sequence"},
        {Place::node, R"({"controlType":"Pane","children":{}})", "invalid type: map"},
        {Place::node, R"({"controlType":"Pane","children":[{"name":"x"}]})", "missing field `controlType`"},
        {Place::node, R"({"controlType":"Pane","heavyItems":100000})", ""},
        {Place::node, R"({"controlType":"List","name":"Hastalar","heavyItems":100001})",
         "heavyItems 100001 is more than the 100000"},
    });
}

TEST(FixtureReader, ElementNodeValues) {
    const FixtureNode node = only_window(read_ok(wrap(Place::node, R"({
        "controlType":"Edit","bounds":[-5,-5,10,10],"windowKind":"dialog","legacyRole":4294967295,
        "messages":{"WM_GETTEXT":"eski","WM_COPY":"a","WM_GETTEXT":"yeni"},
        "children":[["Cls","Text"]]})")));
    EXPECT_EQ(node.bounds, (PixelRect{-5, -5, 10, 10}));
    EXPECT_EQ(node.window_kind, WindowKind::dialog);
    EXPECT_EQ(node.legacy_role, 4294967295u);
    // A repeated message name keeps its later answer.
    EXPECT_EQ(node.messages, (std::map<std::string, std::string>{{"WM_COPY", "a"}, {"WM_GETTEXT", "yeni"}}));
    ASSERT_EQ(node.children.size(), 1u);
    EXPECT_EQ(node.children[0].class_name, "Cls");
}

TEST(FixtureReader, ElementEntriesAreBounded) {
    // Three lists of 100000 generated rows would take 1200003 arena entries.
    std::string windows;
    for (const char* name : {"Bir", "Iki", "Uc"}) {
        if (!windows.empty()) windows += ",";
        windows += std::string(R"({"controlType":"List","name":")") + name + R"(","heavyItems":100000})";
    }
    const auto refused = read_fixture_text(wrap(Place::node, windows));
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("`List` node \"Uc\" takes the fixture beyond 1000000 elements"), std::string::npos)
        << refused.error();

    // Nodes inside effects count too: they enter the arena when the effect is applied.
    const auto in_effect = read_fixture_text(wrap(
        Place::effect,
        R"({"do":"after","ms":0,"effects":[{"do":"open","pid":1,"window":{"controlType":"List","heavyItems":100000}},
                         {"do":"open","pid":1,"window":{"controlType":"List","heavyItems":100000}},
                         {"do":"open","pid":1,"window":{"controlType":"List","heavyItems":100000}}]})"));
    EXPECT_FALSE(in_effect.has_value());
}

std::string nested_nodes(int levels, bool last_has_children) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"controlType":"Pane","children":[)";
    text.resize(text.size() - std::string(R"(,"children":[)").size());
    text += last_has_children ? R"(,"children":[]})" : "}";
    for (int i = 1; i < levels; ++i) text += "]}";
    return text;
}

TEST(FixtureReader, NestingStopsAt127Levels) {
    // Fixture object, processes, process, windows: 4 levels; each node level adds two after the first.
    EXPECT_TRUE(read_fixture_text(wrap(Place::node, nested_nodes(62, false))).has_value());
    const auto deep = read_fixture_text(wrap(Place::node, nested_nodes(62, true)));
    ASSERT_FALSE(deep.has_value());
    EXPECT_NE(deep.error().find("recursion limit"), std::string::npos) << deep.error();
}

TEST(FixtureReader, ScriptedEvents) {
    check_cases({
        {Place::event, R"({"type":"exit","pid":1})", "missing field `atMs`"},
        {Place::event, R"({"atMs":0,"pid":1})", "missing field `type`"},
        {Place::event, R"({"atMs":0,"type":"Exit","pid":1})", "unknown variant `Exit`"},
        {Place::event, R"([0,"exit",1])", "invalid type: sequence"},
        {Place::event, R"({"atMs":0,"type":"window.foreground","pid":1,"hwnd":2})", "missing field `className`"},
        {Place::event, R"({"atMs":0,"type":"click","x":1,"y":2,"pid":3})",
         "unknown field `pid`, expected one of `atMs`, `type`, `x`, `y`, `button`"},
        {Place::event, R"({"atMs":0,"type":"focus","x":1,"y":2,"button":"left"})", "unknown field `button`"},
        {Place::event, R"({"atMs":0,"type":"click","x":-5,"y":-2147483648})", ""},
        {Place::event, R"({"atMs":0,"type":"click","x":2147483648,"y":0})", "invalid value: integer `2147483648`"},
        {Place::event, R"({"atMs":0,"type":"click","x":0,"y":0,"button":"Left"})", "unknown variant `Left`"},
        {Place::event, R"({"atMs":18446744073709551615,"type":"tree.changed","pid":1})", ""},
        {Place::event, R"({"atMs":18446744073709551616,"type":"tree.changed","pid":1})",
         "invalid value: integer `18446744073709551616`"},
        {Place::event, R"({"atMs":0,"type":"window.opened","pid":1,"hwnd":1,"className":"C","kind":"Window"})",
         "unknown variant `Window`"},
        {Place::event, R"({"atMs":0,"type":"window.opened","pid":1,"hwnd":1,"className":null})", "invalid type: null"},
        {Place::event, R"({"atMs":0,"type":"menu.start","pid":1,"popup":null})", "invalid type: null"},
        {Place::event, R"({"atMs":0,"type":"exit","type":"exit","pid":1})", "duplicate field `type`"},
        {Place::event, R"({"atMs":0,"atMs":1,"type":"exit","pid":1})", "duplicate field `atMs`"},
    });
}

TEST(FixtureReader, ScriptedEventValues) {
    const Fixture fixture = read_ok(R"({"processes":[],"events":[
        {"atMs":500,"type":"click","x":1,"y":2},
        {"type":"window.opened","atMs":100,"pid":4,"hwnd":18446744073709551615,"className":"Dlg"},
        {"atMs":0,"type":"menu.start","pid":4},
        {"atMs":0,"type":"window.closed","pid":4,"hwnd":1,"className":null},
        {"atMs":0,"type":"window.closed","pid":4,"hwnd":1}]})");
    const std::vector<ScriptEvent> expected = {
        {500, ScriptClick{1, 2, MouseButton::left}},
        {100, ScriptWindowOpened{4, 18446744073709551615u, "Dlg", WindowKind::window}},
        {0, ScriptMenuStart{4, false}},
        {0, ScriptWindowClosed{4, 1, std::nullopt}},
        {0, ScriptWindowClosed{4, 1, std::nullopt}},
    };
    EXPECT_EQ(fixture.events, expected);
}

TEST(FixtureReader, Effects) {
    check_cases({
        {Place::effect, R"({"do":"close"})", "missing field `tag`"},
        {Place::effect, R"({"do":"close","tag":"a","extra":1})", "unknown field `extra`, expected `tag`"},
        {Place::effect, R"({"do":"rename"})", "missing field `tag`"},
        {Place::effect, R"({"do":"rename","name":"x"})", "missing field `tag`"},
        {Place::effect, R"({"do":"userInput","anything":{"x":[null]},"anything":2})", ""},
        {Place::effect, R"({"do":"actionError","tag":5})", ""},
        {Place::effect, R"({"do":"Close","tag":"a"})", "unknown variant `Close`, expected one of `open`, `close`"},
        {Place::effect, R"({"do":1,"tag":"a"})", "invalid type: integer `1`, expected an effect name"},
        {Place::effect, R"({"do":"close","do":"close","tag":"a"})", "duplicate field `do`"},
        {Place::effect, R"({"tag":"a"})", "missing field `do`"},
        {Place::effect, R"({"do":"close","tag":"a","tag":"b"})", "duplicate field `tag`"},
        {Place::effect, R"({"do":"clipboard","text":"x","ownerPid":-1})", "invalid value: integer `-1`"},
        {Place::effect, R"({"do":"clipboard","text":"x","ownerPid":4294967296})", "invalid value"},
        {Place::effect, R"({"do":"clipboard","ownerPid":1})", "missing field `text`"},
        {Place::effect, R"({"do":"setVisible","tag":"a"})", "missing field `visible`"},
        {Place::effect, R"({"do":"setVisible","tag":null,"visible":true})", "invalid type: null"},
        {Place::effect, R"({"do":"cursor","name":"c","tag":"t","key":"WM_GETTEXT","values":[],"step":-2})", ""},
        {Place::effect, R"({"do":"cursor","name":"c","tag":"t","key":"k","values":[],"step":1.5})",
         "invalid type: floating point `1.5`"},
        {Place::effect, R"({"do":"cursor","name":"c","tag":"t","key":"k"})", "missing field `values`"},
        {Place::effect, R"({"do":"disableFor","tag":"t","ms":0})", ""},
        {Place::effect, R"({"do":"disableFor","tag":"t","ms":-1})", "invalid value: integer `-1`"},
        {Place::effect, R"({"do":"disableFor","tag":"t","ms":"5"})", "invalid type: string \"5\""},
        {Place::effect, R"({"do":"open","pid":1})", "missing field `window`"},
        {Place::effect, R"({"do":"open","pid":1,"window":{"controlType":"Window","future":true}})", ""},
        {Place::effect, R"({"do":"setMessages","tag":"t","messages":{"WM_GETTEXT":1}})", "invalid type: integer"},
        {Place::effect, R"({"do":"setMessages","tag":"t","messages":{"WM_GETTEXT":null}})", "invalid type: null"},
        {Place::effect, R"({"do":"setChildren","tag":"t","children":[]})", ""},
        {Place::effect, R"({"do":"snapshotErrors","count":4294967296})", "invalid value"},
        {Place::effect, R"({"do":"after","ms":1,"effects":[{"do":"after","ms":2,"effects":[{"do":"Exit"}]}]})",
         "unknown variant `Exit`"},
        {Place::effect, R"("close")", "invalid type: string \"close\""},
        {Place::effect, R"([])", "missing field `do`"},
        {Place::effect, R"(["close"])", "invalid length 1, expected 2 values for the `close` effect"},
        {Place::effect, R"(["userInput"])", ""},
        {Place::effect, R"(["userInput",1])", "invalid length 2, expected 1 values"},
        {Place::effect, R"(["clipboard","x",null])", ""},
        {Place::effect, R"(["clipboard","x"])", "invalid length 2, expected 3"},
        {Place::reaction, R"({"on":"k","effects":[],"repeat":null})", "invalid type: null"},
        {Place::reaction, R"({"On":"k","effects":[]})",
         "unknown field `On`, expected one of `on`, `effects`, `repeat`"},
        {Place::reaction, R"({"on":"k","on":"k","effects":[]})", "duplicate field `on`"},
        {Place::reaction, R"({"effects":[]})", "missing field `on`"},
        {Place::reaction, R"({"on":"k"})", "missing field `effects`"},
        {Place::reaction, R"({"on":"never formed by anything","effects":[]})", ""},
        {Place::reaction, R"(["k"])", "invalid length 1, expected at least 2"},
        {Place::fixture, R"({"processes":[],"reactions":{}})", "invalid type: map"},
    });
}

TEST(FixtureReader, EffectValues) {
    using namespace helvo::agent::fake::effect;
    // "do" may stand anywhere among the keys.
    EXPECT_EQ(read_ok(wrap(Place::effect, R"({"tag":"w","do":"close"})")),
              read_ok(wrap(Place::effect, R"({"do":"close","tag":"w"})")));

    const Fixture fixture = read_ok(wrap(Place::effect, R"(
        {"do":"clipboard","text":"a"},
        {"do":"clipboard","text":"b","ownerPid":null},
        {"do":"setVisible","visible":true},
        {"do":"cursor","name":"c","tag":"t","key":"k","values":[]},
        {"do":"setMessages","tag":"t","messages":{"WM_GETTEXT":"1","WM_GETTEXT":"2"}},
        {"do":"after","ms":100,"effects":[{"do":"after","ms":50,"effects":[{"do":"focus","tag":"t"}]}]})"));
    const std::vector<Effect> expected = {
        {Clipboard{"a", std::nullopt}},
        {Clipboard{"b", std::nullopt}},
        {SetVisible{"", std::nullopt, true}},
        {Cursor{"c", false, 0, "t", "k", {}}},
        {SetMessages{"t", {{"WM_GETTEXT", "2"}}}},
        {After{100, {{After{50, {{Focus{"t"}}}}}}}},
    };
    EXPECT_EQ(only_effects(fixture), expected);
    EXPECT_FALSE(fixture.reactions.at(0).repeat);
}

TEST(FixtureReader, FaultMapsKeepTheLaterValue) {
    const Fixture fixture = read_ok(R"({"processes":[],"faults":{
        "hangMs":{"snapshot":1,"snapshot":20},
        "hangSequenceMs":{"snapshot":[100,0]},
        "panicOn":["targets.list"],
        "afterSnapshot":{"3":[{"do":"userInput"}],"3":[{"do":"actionError"}]},
        "boxEveryReads":2,
        "chaosBox":{"controlType":"Window","tag":"box"}}})");
    EXPECT_EQ(fixture.faults.hang_ms, (std::map<std::string, std::uint64_t>{{"snapshot", 20}}));
    EXPECT_EQ(fixture.faults.hang_sequence_ms.at("snapshot"), (std::vector<std::uint64_t>{100, 0}));
    EXPECT_EQ(fixture.faults.after_snapshot, (EffectsByRead{{3, {{effect::ActionError{}}}}}));
    ASSERT_TRUE(fixture.faults.chaos_box.has_value());
    EXPECT_EQ(fixture.faults.chaos_box->tag, "box");
}

TEST(FixtureReader, PositionsPointAtTheProblem) {
    const std::string text =
        "{\"processes\": [\n  {\"pid\": 1, \"name\": \"a.exe\",\n   \"windows\": [{\"name\": \"x\"}]}\n]}";
    const auto result = read_fixture_text(text);
    ASSERT_FALSE(result.has_value());
    // The node that lacks its control type closes on line 3 at column 28.
    EXPECT_EQ(result.error(), "missing field `controlType` at line 3 column 28");
}

class FixtureFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("helvo-fixture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(FixtureFile, ReadErrorsAndContentErrorsHaveTheirOwnTexts) {
    struct FileCase {
        std::string name;
        std::string bytes;
        std::string prefix;
    };
    const std::vector<FileCase> cases = {
        {"utf16.json", std::string("\xFF\xFE{\0}\0", 6), "fikstür okunamadı: "},
        {"latin1.json", "{\"processes\":[{\"pid\":1,\"name\":\"\xFE\"}]}", "fikstür okunamadı: "},
        {"bom.json", "\xEF\xBB\xBF{\"processes\":[]}", "Sahte arka uç fikstürü okunamadı: "},
        {"two.json", "{\"processes\":[]}\n{\"processes\":[]}", "Sahte arka uç fikstürü okunamadı: "},
        {"empty.json", "", "Sahte arka uç fikstürü okunamadı: "},
    };
    for (const FileCase& c : cases) {
        const auto result = load_fixture(write(c.name, c.bytes).string());
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().rfind(c.prefix, 0), 0u) << c.name << ": " << result.error();
    }

    const auto missing = load_fixture((dir_ / "absent.json").string());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().rfind("fikstür okunamadı: ", 0), 0u) << missing.error();
    EXPECT_NE(missing.error().find("absent.json"), std::string::npos) << missing.error();

    // The path up to the NUL names a fixture that reads well: the whole path is still refused.
    const std::string readable = write("kes.json", "{\"processes\":[]}").string();
    const auto cut = load_fixture(readable + std::string(1, '\0') + "/../other.json");
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().rfind("fikstür okunamadı: ", 0), 0u) << cut.error();
    EXPECT_NE(cut.error().find("NUL"), std::string::npos) << cut.error();

    const auto folder = load_fixture(dir_.string());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().rfind("fikstür okunamadı: ", 0), 0u) << folder.error();

    const auto good = load_fixture(write("gün.json", "{\"processes\":[{\"pid\":1,\"name\":\"ç.exe\"}]}\n").string());
    ASSERT_TRUE(good.has_value()) << good.error();
    EXPECT_EQ(good->processes.at(0).name, "ç.exe");
}

}  // namespace
