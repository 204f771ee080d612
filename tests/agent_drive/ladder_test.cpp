// The action ladder and its real-input means on the scripted backend, in virtual time: which calls reach the
// desktop in which order, what each rung records, and that the input watcher is off again whichever way real
// input ended.

#include "drive/ladder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drive/postcondition.h"
#include "drive/screen_read.h"
#include "drive_fake_support.h"
#include "log_capture.h"
#include "scripted_step.h"

namespace helvo::agent::ladder_tests {

using namespace scripted_step;
using nlohmann::json;
using Strings = std::vector<std::string>;

AgentError error(ErrorCode code) { return AgentError::make(code, "betik"); }

DriveFailure failure(DriveCode code, json detail = json::object()) { return DriveFailure{code, std::move(detail)}; }

// One way a piece of real input can end: the script's setup, the outcome, and what reached the desktop.
struct InputCase {
    const char* name;
    std::function<void(StepFixture&)> setup;
    std::expected<void, DriveFailure> outcome;
    Strings acts;
    bool watched = true;  // the watcher was started (and so switched off again)
};

using ActMouse = StepFixture;

TEST_F(ActMouse, GuardsAroundOneClick) {
    const Strings click = {"send_mouse_click DoubleClick e1 3,4"};
    const json off_target = {{"why", "point-not-on-target"}, {"mouse", "DoubleClick"}};
    const auto raise_user_input_on = [](std::string op) {
        return [op](StepFixture& f) {
            f.script->on_call = [op, s = f.script.get()](const std::string& called) {
                if (called == op) s->user_input = true;
            };
        };
    };
    const InputCase cases[] = {
        {"clicked", [](StepFixture&) {}, {}, click},
        {"stopped",
         [](StepFixture& f) { f.run.env.drive->stopped = true; },
         std::unexpected(failure(DriveCode::STOPPED)),
         {},
         false},
        {"cancelled",
         [](StepFixture& f) { *f.run.env.cancelled = true; },
         std::unexpected(failure(DriveCode::STOPPED)),
         {},
         false},
        {"refused for the job",
         [](StepFixture& f) { f.run.env.input_blocked_by = "request"; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "request"}})),
         {},
         false},
        {"watcher does not start",
         [](StepFixture& f) { f.script->answers["set_input_watch"] = {error(ErrorCode::AccessDenied)}; },
         std::unexpected(
             failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "monitor"}, {"code", "ACCESS_DENIED"}})),
         {}},
        {"foreground elsewhere",
         [](StepFixture& f) { f.script->foreground = false; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 [&] {
                                     json d = off_target;
                                     d["foregroundTarget"] = false;
                                     return d;
                                 }())),
         {}},
        {"foreground unreadable",
         [](StepFixture& f) { f.script->failures["foreground_in_target"] = error(ErrorCode::Backend); },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}})),
         {}},
        {"point misses",
         [](StepFixture& f) { f.script->point_hits = false; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 [&] {
                                     json d = off_target;
                                     d["foregroundTarget"] = true;
                                     return d;
                                 }())),
         {}},
        {"offset outside",
         [](StepFixture& f) { f.script->failures["point_hits_target"] = error(ErrorCode::BadRequest); },
         std::unexpected(
             failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}})),
         {}},
        {"element gone",
         [](StepFixture& f) { f.script->failures["point_hits_target"] = error(ErrorCode::ElementGone); },
         std::unexpected(failure(DriveCode::UNEXPECTED_STATE, {{"code", "ELEMENT_GONE"}})),
         {}},
        {"user moved before the click",
         raise_user_input_on("point_hits_target"),
         std::unexpected(failure(DriveCode::USER_INPUT)),
         {}},
        {"user moved right after the click", raise_user_input_on("send_mouse_click"),
         std::unexpected(failure(DriveCode::USER_INPUT)), click},
        {"click refused",
         [](StepFixture& f) { f.script->failures["send_mouse_click"] = error(ErrorCode::Backend); },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}, {"keySendError", true}})),
         {}},
        {"stopped in the pause", [](StepFixture& f) { f.on_sleep = [&f](auto) { f.run.env.drive->stopped = true; }; },
         std::unexpected(failure(DriveCode::STOPPED)), click},
    };
    for (const InputCase& c : cases) {
        reset();
        script->foreground = true;
        c.setup(*this);
        EXPECT_EQ(act_mouse(run, "e1", ClickKind::double_click, OffsetPx{3, 4}), c.outcome) << c.name;
        EXPECT_EQ(acts(), c.acts) << c.name;
        EXPECT_FALSE(watch_on()) << c.name;
        EXPECT_EQ(calls_of("set_input_watch"), c.watched ? 2u : 0u) << c.name;
    }
}

TEST_F(ActMouse, OrderOfTheChecksAndThePauseAfterTheClick) {
    script->foreground = true;
    ASSERT_TRUE(act_mouse(run, "e1", ClickKind::click, std::nullopt).has_value());
    EXPECT_EQ(script->calls(),
              (Strings{"set_input_watch", "user_input_seen", "foreground_in_target", "point_hits_target",
                       "user_input_seen", "send_mouse_click", "user_input_seen", "set_input_watch"}));
    EXPECT_EQ(acts(), Strings{"send_mouse_click Click e1 centre"});
    EXPECT_EQ(elapsed(), 60ms);
}

using ActKeys = StepFixture;

const std::vector<KeyStroke> three_keys = {KeyStroke::named(KeyStroke::Kind::ctrl_a), KeyStroke::of_char(U'ş'),
                                           KeyStroke::named(KeyStroke::Kind::enter)};

TEST_F(ActKeys, GuardsAroundEachKey) {
    const Strings all = {"send_key Ctrl+A", "send_key Char:ş", "send_key Enter"};
    const KeyboardFocus outside{true, false};
    const InputCase cases[] = {
        {"typed", [](StepFixture&) {}, {}, all},
        {"focus given first",
         [&](StepFixture& f) { f.script->keyboard_focus_answers = {outside}; },
         {},
         Strings{"set_focus e1", "send_key Ctrl+A", "send_key Char:ş", "send_key Enter"}},
        {"focus cannot be given",
         [&](StepFixture& f) {
             f.script->keyboard_focus = outside;
             f.script->answers["set_focus"] = {error(ErrorCode::UnsupportedAction)};
         },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 {{"foregroundTarget", true}, {"focusInside", false}, {"sentKeys", 0}})),
         {}},
        {"focus refused",
         [](StepFixture& f) {
             f.script->keyboard_focus = {false, false};
             f.script->answers["set_focus"] = {error(ErrorCode::AccessDenied)};
         },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "ACCESS_DENIED"}})),
         {}},
        {"focus lost after the first key: not chased",
         [&](StepFixture& f) {
             f.script->keyboard_focus_answers = {{true, true}, {false, true}};
         },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 {{"foregroundTarget", false}, {"focusInside", true}, {"sentKeys", 1}})),
         Strings{"send_key Ctrl+A"}},
        {"second key refused",
         [](StepFixture& f) {
             f.script->answers["send_key"] = {std::nullopt, error(ErrorCode::Backend)};
         },
         std::unexpected(
             failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}, {"keySendError", true}, {"sentKeys", 1}})),
         Strings{"send_key Ctrl+A"}},
        {"user typed after the last key",
         [](StepFixture& f) {
             f.script->on_call = [s = f.script.get(), keys = 0](const std::string& op) mutable {
                 if (op == "send_key" && ++keys == 3) s->user_input = true;
             };
         },
         std::unexpected(failure(DriveCode::USER_INPUT)), all},
        {"user typed between keys",
         [](StepFixture& f) {
             f.script->on_call = [s = f.script.get()](const std::string& op) {
                 if (op == "send_key") s->user_input = true;
             };
         },
         std::unexpected(failure(DriveCode::USER_INPUT)), Strings{"send_key Ctrl+A"}},
        {"user-input flag of the job",
         [](StepFixture& f) { f.on_sleep = [&f](auto) { *f.run.env.user_input = true; }; },
         std::unexpected(failure(DriveCode::STOPPED)), Strings{"send_key Ctrl+A"}},
        {"refused for the job",
         [](StepFixture& f) { f.run.env.input_blocked_by = "observation"; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "observation"}})),
         {},
         false},
    };
    for (const InputCase& c : cases) {
        reset();
        c.setup(*this);
        EXPECT_EQ(act_keys(run, "e1", three_keys), c.outcome) << c.name;
        EXPECT_EQ(acts(), c.acts) << c.name;
        EXPECT_FALSE(watch_on()) << c.name;
        EXPECT_EQ(calls_of("set_input_watch"), c.watched ? 2u : 0u) << c.name;
        EXPECT_LE(calls_of("set_focus"), 1u) << c.name;
    }
}

TEST_F(ActKeys, PausesAndAnEmptyList) {
    script->keyboard_focus_answers = {{false, false}};
    ASSERT_TRUE(act_keys(run, "e1", three_keys).has_value());
    EXPECT_EQ(elapsed(), 150ms + 3 * 60ms);

    reset();
    ASSERT_TRUE(act_keys(run, "e1", {}).has_value());
    EXPECT_EQ(script->calls(), (Strings{"set_input_watch", "user_input_seen", "set_input_watch"}));
}

TEST(TypableText, LettersDigitsOfAnyScriptAndSixMarks) {
    struct Case {
        const char* text;
        bool typable;
    };
    const Case cases[] = {
        {"", true},        {"Ayşe Öztürk", true}, {"12.03.2024 10:30", true},
        {"a/b-c,d", true}, {"Ωμέγα ١٢٣", true},   {"x_y", false},
        {"a\tb", false},   {"50%", false},        {"satır\nsatır", false},
        {"\xff", false},   {"e-posta@", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_typable_text(c.text), c.typable) << c.text;
}

// ---- the ladder ----

Action action_of(ActionKind kind) {
    Action action;
    action.kind = kind;
    action.target.class_name = "TButton";
    action.target.control_type = "Button";
    action.target.name = "Kaydet";
    return action;
}

ElementInfo target_element() {
    ElementInfo element;
    element.ref = "e1";
    element.class_name = "TButton";
    element.control_type = "Button";
    element.name = "Kaydet";
    return element;
}

// The main window with the target button; `extra` changes the screen's structure (and so its state key).
TreeRead main_tree(bool with_target = true, bool extra = false) {
    std::vector<UiNode> children;
    if (with_target) children.push_back(ui("Button", "TButton", "Kaydet"));
    if (extra) children.push_back(ui("Edit", "TEdit", ""));
    return tree(ui("Window", "TAnaForm", "Ana", std::move(children)));
}

struct Ladder : StepFixture {
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    ScreenView before;

    Ladder() {
        run.env.writer = MessageWriter(std::make_unique<drive_fake::LineSink>(lines));
        set_windows({top("TAnaForm", WindowKind::window, big)});
        script->trees[0] = main_tree();
        script->foreground = true;
        before = read_screen(run).value();
        script->log.clear();
    }

    // A box comes up in front of the target when `op` is called.
    void box_on(std::string op) {
        script->on_call = [op, s = script.get()](const std::string& called) {
            if (called == op) s->windows[pid].insert(s->windows[pid].begin(), top("#32770", WindowKind::dialog, small));
        };
    }
    // The screen changes (another structure) when `op` is called.
    void screen_changes_on(std::string op) {
        script->on_call = [op, s = script.get()](const std::string& called) {
            if (called == op) s->trees[0] = main_tree(true, true);
        };
    }
    // The next case of a table: the script, the clock and the screen as at the start.
    void again() {
        reset();
        set_windows({top("TAnaForm", WindowKind::window, big)});
        script->trees[0] = main_tree();
        lines->clear();
    }
    LadderResult ladder(const StepRequest& request, bool careful = true) {
        return run_ladder(run, request, target_element(), careful ? &before : nullptr);
    }
};

StepRequest request_of(Action action, std::optional<std::vector<uint8_t>> ladder = std::nullopt) {
    StepRequest request;
    request.action = std::move(action);
    request.ladder = std::move(ladder);
    return request;
}

json attempt(int rung, std::string result, std::optional<std::string> method = std::nullopt) {
    json a = {{"rung", rung}, {"result", std::move(result)}};
    if (method) a["method"] = *method;
    return a;
}

TEST_F(Ladder, RungsMethodsAndRecords) {
    struct Case {
        const char* name;
        StepRequest request;
        std::function<void(Ladder&)> setup;
        LadderResult outcome;
        std::vector<json> attempts;
        Strings acts;
    };
    const AgentError unsupported = error(ErrorCode::UnsupportedAction);
    const auto fails = [](std::string op, AgentError e) { return [op, e](Ladder& f) { f.script->failures[op] = e; }; };
    const auto none = [](Ladder&) {};
    const auto with = [](ActionKind kind, auto&& fill) {
        Action action = action_of(kind);
        fill(action);
        return action;
    };
    const Action keys = with(ActionKind::keys, [](Action& a) { a.keys = {"Ctrl + A", "return"}; });
    const Action offset_click = with(ActionKind::click, [](Action& a) { a.offset_px = OffsetPx{5, 6}; });
    const Action typed = with(ActionKind::set_value, [](Action& a) { a.value = "Ali 1"; });
    const Action untypable = with(ActionKind::set_value, [](Action& a) { a.value = "a_b"; });
    const Action menu = with(ActionKind::menu_item, [](Action& a) { a.name = "Yazdır"; });
    const std::vector<json> all_na = {attempt(1, "NOT_APPLICABLE"), attempt(2, "NOT_APPLICABLE"),
                                      attempt(3, "NOT_APPLICABLE"), attempt(4, "NOT_APPLICABLE")};
    const auto no_rung = std::unexpected(failure(DriveCode::ACTION_FAILED, {{"why", "no-rung"}}));
    StepRequest fast = request_of(action_of(ActionKind::invoke));
    fast.mode = DriveMode::fast;
    const Case cases[] = {
        {"invoke",
         request_of(action_of(ActionKind::invoke)),
         none,
         LadderSuccess{1, "uia"},
         {attempt(1, "OK", "uia")},
         {"act_by_pattern Invoke e1"}},
        {"invoke by message",
         request_of(action_of(ActionKind::invoke)),
         fails("act_by_pattern", unsupported),
         LadderSuccess{2, "message.click"},
         {attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "OK", "message.click")},
         {"post_click e1"}},
        {"keys on rung 3",
         request_of(keys),
         none,
         LadderSuccess{3, "input.keys"},
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "NOT_APPLICABLE"), attempt(3, "OK", "input.keys")},
         {"send_key Ctrl+A", "send_key Enter"}},
        {"a key that is not sent by name",
         request_of(with(ActionKind::keys, [](Action& a) { a.keys = {"F5"}; })),
         none,
         no_rung,
         all_na,
         {}},
        {"gone element, no effect",
         request_of(action_of(ActionKind::invoke)),
         fails("act_by_pattern", error(ErrorCode::ElementGone)),
         std::unexpected(failure(DriveCode::UNEXPECTED_STATE, {{"code", "ELEMENT_GONE"}})),
         {attempt(1, "ELEMENT_GONE")},
         {}},
        {"offset click, input refused",
         request_of(offset_click, std::vector<uint8_t>{3}),
         [](Ladder& f) { f.run.env.input_blocked_by = "launch-flag"; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "launch-flag"}})),
         {attempt(3, "INPUT_NOT_ALLOWED")},
         {}},
        {"plain click, input refused",
         request_of(action_of(ActionKind::click), std::vector<uint8_t>{3}),
         [](Ladder& f) { f.run.env.input_blocked_by = "launch-flag"; },
         no_rung,
         {attempt(3, "NOT_APPLICABLE")},
         {}},
        {"click on rung 1 only",
         request_of(action_of(ActionKind::click), std::vector<uint8_t>{1}),
         none,
         no_rung,
         {attempt(1, "NOT_APPLICABLE")},
         {}},
        {"manual without a screen expectation",
         request_of(action_of(ActionKind::invoke), std::vector<uint8_t>{4}),
         none,
         no_rung,
         {attempt(4, "NOT_APPLICABLE")},
         {}},
        {"rung numbers out of range",
         request_of(action_of(ActionKind::invoke), std::vector<uint8_t>{0, 9}),
         none,
         no_rung,
         {attempt(0, "NOT_APPLICABLE"), attempt(9, "NOT_APPLICABLE")},
         {}},
        {"offset click by message",
         request_of(offset_click),
         none,
         LadderSuccess{2, "message.mouse"},
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "OK", "message.mouse")},
         {"post_click_at Click e1 5,6"}},
        {"offset outside the target",
         request_of(offset_click),
         fails("post_click_at", error(ErrorCode::BadRequest)),
         std::unexpected(
             failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}})),
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "BAD_REQUEST")},
         {}},
        {"plain click by message",
         request_of(action_of(ActionKind::click)),
         none,
         LadderSuccess{2, "message.click"},
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "OK", "message.click")},
         {"post_click e1"}},
        {"double click at the centre",
         request_of(action_of(ActionKind::double_click)),
         none,
         LadderSuccess{2, "message.mouse"},
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "OK", "message.mouse")},
         {"post_click_at DoubleClick e1 centre"}},
        {"right click by real input",
         request_of(action_of(ActionKind::right_click)),
         fails("post_click_at", unsupported),
         LadderSuccess{3, "input.mouse"},
         {attempt(1, "NOT_APPLICABLE"), attempt(2, "UNSUPPORTED_ACTION"), attempt(3, "OK", "input.mouse")},
         {"send_mouse_click RightClick e1 centre"}},
        {"value by message",
         request_of(typed),
         fails("act_by_pattern", unsupported),
         LadderSuccess{2, "message.settext"},
         {attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "OK", "message.settext")},
         {"post_set_text e1 Ali 1"}},
        {"value typed",
         request_of(typed, std::vector<uint8_t>{3}),
         none,
         LadderSuccess{3, "input.keys"},
         {attempt(3, "OK", "input.keys")},
         {"send_key Ctrl+A", "send_key Char:A", "send_key Char:l", "send_key Char:i",
          "send_key Char: ", "send_key Char:1"}},
        {"value not typable",
         request_of(untypable, std::vector<uint8_t>{3}),
         none,
         no_rung,
         {attempt(3, "NOT_APPLICABLE")},
         {}},
        {"expand: pattern only",
         request_of(action_of(ActionKind::expand)),
         fails("act_by_pattern", unsupported),
         no_rung,
         {attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "NOT_APPLICABLE"), attempt(3, "NOT_APPLICABLE"),
          attempt(4, "NOT_APPLICABLE")},
         {}},
        {"menu item clicked",
         request_of(menu),
         fails("act_by_pattern", unsupported),
         LadderSuccess{3, "input.mouse"},
         {attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "NOT_APPLICABLE"), attempt(3, "OK", "input.mouse")},
         {"send_mouse_click Click e1 centre"}},
        {"real click refused by the desktop: no record",
         request_of(menu, std::vector<uint8_t>{3}),
         [](Ladder& f) { f.script->foreground = false; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 {{"foregroundTarget", false}, {"why", "point-not-on-target"}, {"mouse", "Click"}})),
         {},
         {}},
        {"fast mode has no manual rung",
         fast,
         fails("act_by_pattern", unsupported),
         LadderSuccess{2, "message.click"},
         {attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "OK", "message.click")},
         {"post_click e1"}},
    };
    for (const Case& c : cases) {
        again();
        c.setup(*this);
        EXPECT_EQ(ladder(c.request), c.outcome) << c.name;
        EXPECT_EQ(run.attempts, c.attempts) << c.name;
        EXPECT_EQ(acts(), c.acts) << c.name;
        EXPECT_FALSE(watch_on()) << c.name;
    }
    // Fast mode stops after rung 3 where careful mode would ask the person at the desk.
    again();
    script->failures["act_by_pattern"] = unsupported;
    script->failures["post_click"] = unsupported;
    EXPECT_EQ(run_ladder(run, fast, target_element(), nullptr), no_rung);
    EXPECT_EQ(run.attempts.size(), 3u);
}

TEST_F(Ladder, InputRefusedOnTheWayAndNothingLaterWorks) {
    run.env.input_blocked_by = "observation";
    Action click = action_of(ActionKind::double_click);
    script->failures["post_click_at"] = error(ErrorCode::UnsupportedAction);
    EXPECT_EQ(ladder(request_of(click)),
              std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "observation"}})));
    EXPECT_EQ(run.attempts, (std::vector<json>{attempt(1, "NOT_APPLICABLE"), attempt(2, "UNSUPPORTED_ACTION"),
                                               attempt(3, "INPUT_NOT_ALLOWED"), attempt(4, "NOT_APPLICABLE")}));
    EXPECT_EQ(calls_of("set_input_watch"), 0u);
}

TEST_F(Ladder, DisabledTargetIsCalledSixteenTimesWithinTheDeadline) {
    script->failures["act_by_pattern"] = error(ErrorCode::ElementDisabled);
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))),
              std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "ELEMENT_DISABLED"}})));
    EXPECT_EQ(calls_of("act_by_pattern"), 16u);
    EXPECT_EQ(elapsed(), 15 * 200ms);
    EXPECT_EQ(run.attempts, std::vector<json>{attempt(1, "ELEMENT_DISABLED")});
    EXPECT_EQ(calls_of("post_click"), 0u);

    // The step deadline ends the retries first.
    again();
    script->failures["act_by_pattern"] = error(ErrorCode::ElementDisabled);
    run.deadline = start + 1s;
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))).error().detail["code"], "ELEMENT_DISABLED");
    EXPECT_EQ(calls_of("act_by_pattern"), 6u);

    // Enabled after two refusals: one record, the third call acted.
    again();
    script->answers["act_by_pattern"] = {error(ErrorCode::ElementDisabled), error(ErrorCode::ElementDisabled)};
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))), (LadderResult{LadderSuccess{1, "uia"}}));
    EXPECT_EQ(run.attempts, std::vector<json>{attempt(1, "OK", "uia")});
    EXPECT_EQ(elapsed(), 400ms);

    // A stop during the pause ends the ladder without a record.
    again();
    script->failures["act_by_pattern"] = error(ErrorCode::ElementDisabled);
    on_sleep = [&](SteadyClock::duration since) {
        if (since >= 300ms) run.env.drive->stopped = true;
    };
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))), std::unexpected(failure(DriveCode::STOPPED)));
    EXPECT_TRUE(run.attempts.empty());
}

TEST_F(Ladder, ABoxBetweenTwoRungsBlocksTheNextCall) {
    script->failures["act_by_pattern"] = error(ErrorCode::UnsupportedAction);
    box_on("act_by_pattern");
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))),
              std::unexpected(failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "modal-before-action"}})));
    EXPECT_EQ(run.attempts, (std::vector<json>{attempt(1, "UNSUPPORTED_ACTION"), attempt(2, "BLOCKED_BY_DIALOG")}));
    EXPECT_EQ(calls_of("post_click"), 0u);
}

TEST_F(Ladder, AnErrorWhoseEffectShowsCountsAsDone) {
    testing::LogCapture log;
    script->failures["act_by_pattern"] = error(ErrorCode::Timeout);
    screen_changes_on("act_by_pattern");
    EXPECT_EQ(ladder(request_of(action_of(ActionKind::invoke))), (LadderResult{LadderSuccess{1, "uia"}}));
    EXPECT_EQ(run.attempts,
              (std::vector<json>{{{"rung", 1}, {"method", "uia"}, {"result", "OK_AFTER_ERROR"}, {"code", "TIMEOUT"}}}));
    EXPECT_THAT(log.text(), ::testing::HasSubstr(
                                "sürücü: eylem çağrısı hata verdi (TIMEOUT) ama etkisi görüldü, yapılmış sayılıyor"));

    // A key send that failed after the screen changed: the keys rung counts as done, and the watcher is off.
    again();
    script->failures["send_key"] = error(ErrorCode::Backend);
    screen_changes_on("send_key");
    Action keys = action_of(ActionKind::keys);
    keys.keys = {"enter"};
    EXPECT_EQ(ladder(request_of(keys, std::vector<uint8_t>{3})), (LadderResult{LadderSuccess{3, "input.keys"}}));
    EXPECT_EQ(run.attempts,
              (std::vector<json>{
                  {{"rung", 3}, {"method", "input.keys"}, {"result", "OK_AFTER_ERROR"}, {"code", "BACKEND_ERROR"}}}));
    EXPECT_FALSE(watch_on());
    EXPECT_THAT(log.text(),
                ::testing::HasSubstr("sürücü: tuş çağrısı hata verdi ama eylemin etkisi görüldü, yapılmış sayılıyor"));

    // Without a trace the key failure stands, the watcher off all the same.
    again();
    script->failures["send_key"] = error(ErrorCode::Backend);
    EXPECT_EQ(ladder(request_of(keys, std::vector<uint8_t>{3})).error(),
              failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}, {"keySendError", true}, {"sentKeys", 0}}));
    EXPECT_TRUE(run.attempts.empty());
    EXPECT_FALSE(watch_on());
}

TEST_F(Ladder, EffectSeenCarefulAndFast) {
    struct Case {
        const char* name;
        bool careful;
        std::function<void(Ladder&)> setup;
        bool seen;
    };
    const auto gone_with = [](ErrorCode code) {
        return [code](Ladder& f) { f.script->failures["element_with_path"] = error(code); };
    };
    const auto top_window = [](bool visible) {
        return [visible](Ladder& f) {
            ElementWithPath element;
            element.element.ref = "e1";
            element.top_window_visible = visible;
            f.script->elements["e1"] = element;
        };
    };
    const auto box = [](Ladder& f) {
        f.set_windows({top("#32770", WindowKind::dialog, small), top("TAnaForm", WindowKind::window, big)});
    };
    const Case cases[] = {
        {"careful: nothing changed", true, [](Ladder&) {}, false},
        {"careful: a box came up", true, box, true},
        {"careful: another screen", true, [](Ladder& f) { f.script->trees[0] = main_tree(true, true); }, true},
        {"careful: the target left the screen", true, [](Ladder& f) { f.script->trees[0] = main_tree(false); }, true},
        {"careful: the process ended", true, [](Ladder& f) { f.script->dead.insert(pid); }, false},
        {"careful: the screen cannot be read", true,
         [](Ladder& f) { f.script->failures["read_tree"] = error(ErrorCode::Backend); }, false},
        {"fast: element gone", false, gone_with(ErrorCode::ElementGone), true},
        {"fast: unknown reference", false, gone_with(ErrorCode::UnknownRef), false},
        {"fast: top window hidden", false, top_window(false), true},
        {"fast: top window shown", false, top_window(true), false},
        {"fast: a box came up", false, box, true},
    };
    for (const Case& c : cases) {
        again();
        c.setup(*this);
        const StepRequest request = request_of(action_of(ActionKind::invoke));
        EXPECT_EQ(action_effect_seen(run, request, "e1", c.careful ? &before : nullptr), c.seen) << c.name;
    }

    // The expectation met counts too, also when the screen's keys stayed.
    again();
    StepRequest request = request_of(action_of(ActionKind::invoke));
    request.expect.present = action_of(ActionKind::invoke).target;
    EXPECT_TRUE(action_effect_seen(run, request, "e1", &before));
    request.expect.present->name = "Sil";
    EXPECT_FALSE(action_effect_seen(run, request, "e1", &before));
}

TEST_F(Ladder, ManualRungWaitsForTheExpectedScreen) {
    StepRequest request = request_of(action_of(ActionKind::invoke), std::vector<uint8_t>{4});
    request.expect.changed = true;
    request.instruction = "Kaydet düğmesine basın";
    request.manual_timeout_ms = 2000;
    on_sleep = [&](SteadyClock::duration since) {
        if (since >= 900ms) script->trees[0] = main_tree(true, true);
    };
    EXPECT_EQ(ladder(request), (LadderResult{LadderSuccess{4, "manual"}}));
    EXPECT_EQ(run.attempts, std::vector<json>{attempt(4, "OK", "manual")});
    EXPECT_EQ(elapsed(), 900ms);
    ASSERT_EQ(lines->size(), 1u);
    const json event = json::parse(lines->front());
    EXPECT_EQ(event["type"], "drive.manual");
    EXPECT_EQ(event["id"], nullptr);
    EXPECT_EQ(event["payload"], json::parse(R"({"instruction":"Kaydet düğmesine basın","target":{"className":"TButton",
        "controlType":"Button","name":"Kaydet"},"timeoutMs":2000})"));
    EXPECT_EQ(calls_of("act_by_pattern"), 0u);
}

TEST_F(Ladder, ManualRungTimesOutOrNeedsACarefulStep) {
    StepRequest request = request_of(action_of(ActionKind::invoke), std::vector<uint8_t>{4});
    request.expect.state_key = StateMatch{std::string("başka")};
    request.manual_timeout_ms = 1000;
    const auto result = ladder(request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, DriveCode::MANUAL_TIMEOUT);
    EXPECT_EQ(result.error().detail["screen"], screen_digest(before));
    EXPECT_EQ(elapsed(), 1200ms);  // read at 0, 300, ..., 1200: the first read after the time-out
    EXPECT_EQ(calls_of("read_tree"), 5u);
    EXPECT_TRUE(run.attempts.empty());
    EXPECT_EQ(json::parse(lines->front())["payload"]["instruction"], nullptr);

    again();
    EXPECT_EQ(ladder(request, false),
              std::unexpected(failure(DriveCode::ACTION_FAILED, {{"why", "manual-needs-careful"}})));
    EXPECT_TRUE(lines->empty());
    EXPECT_TRUE(run.attempts.empty());

    again();
    on_sleep = [&](SteadyClock::duration since) {
        if (since >= 500ms) *run.env.user_input = true;
    };
    EXPECT_EQ(ladder(request), std::unexpected(failure(DriveCode::STOPPED)));
}

}  // namespace helvo::agent::ladder_tests
