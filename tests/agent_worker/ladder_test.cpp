// The action ladder and its real-input means on the scripted backend, in virtual time: which calls reach the
// desktop in which order, what each rung records, and that the input watcher is off again whichever way real
// input ended.

#include "drive/ladder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
        {"stopped", [](StepFixture& f) { f.run.env.drive->stopped = true; }, std::unexpected(failure(DriveCode::STOPPED)), {},
         false},
        {"cancelled", [](StepFixture& f) { *f.run.env.cancelled = true; }, std::unexpected(failure(DriveCode::STOPPED)), {},
         false},
        {"refused for the job", [](StepFixture& f) { f.run.env.input_blocked_by = "request"; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "request"}})), {}, false},
        {"watcher does not start",
         [](StepFixture& f) { f.script->answers["set_input_watch"] = {error(ErrorCode::AccessDenied)}; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "monitor"}, {"code", "ACCESS_DENIED"}})),
         {}},
        {"foreground elsewhere", [](StepFixture& f) { f.script->foreground = false; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET, [&] { json d = off_target; d["foregroundTarget"] = false; return d; }())),
         {}},
        {"foreground unreadable", [](StepFixture& f) { f.script->failures["foreground_in_target"] = error(ErrorCode::Backend); },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}})), {}},
        {"point misses", [](StepFixture& f) { f.script->point_hits = false; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET, [&] { json d = off_target; d["foregroundTarget"] = true; return d; }())),
         {}},
        {"offset outside", [](StepFixture& f) { f.script->failures["point_hits_target"] = error(ErrorCode::BadRequest); },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"why", "offset-outside-target"}, {"code", "BAD_REQUEST"}})), {}},
        {"element gone", [](StepFixture& f) { f.script->failures["point_hits_target"] = error(ErrorCode::ElementGone); },
         std::unexpected(failure(DriveCode::UNEXPECTED_STATE, {{"code", "ELEMENT_GONE"}})), {}},
        {"user moved before the click", raise_user_input_on("point_hits_target"),
         std::unexpected(failure(DriveCode::USER_INPUT)), {}},
        {"user moved right after the click", raise_user_input_on("send_mouse_click"),
         std::unexpected(failure(DriveCode::USER_INPUT)), click},
        {"click refused", [](StepFixture& f) { f.script->failures["send_mouse_click"] = error(ErrorCode::Backend); },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}, {"keySendError", true}})), {}},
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
    EXPECT_EQ(script->calls(), (Strings{"set_input_watch", "user_input_seen", "foreground_in_target", "point_hits_target",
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
        {"focus given first", [&](StepFixture& f) { f.script->keyboard_focus_answers = {outside}; },
         {}, Strings{"set_focus e1", "send_key Ctrl+A", "send_key Char:ş", "send_key Enter"}},
        {"focus cannot be given",
         [&](StepFixture& f) {
             f.script->keyboard_focus = outside;
             f.script->answers["set_focus"] = {error(ErrorCode::UnsupportedAction)};
         },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 {{"foregroundTarget", true}, {"focusInside", false}, {"sentKeys", 0}})),
         {}},
        {"focus refused", [](StepFixture& f) {
             f.script->keyboard_focus = {false, false};
             f.script->answers["set_focus"] = {error(ErrorCode::AccessDenied)};
         },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "ACCESS_DENIED"}})), {}},
        {"focus lost after the first key: not chased",
         [&](StepFixture& f) { f.script->keyboard_focus_answers = {{true, true}, {false, true}}; },
         std::unexpected(failure(DriveCode::FOCUS_NOT_ON_TARGET,
                                 {{"foregroundTarget", false}, {"focusInside", true}, {"sentKeys", 1}})),
         Strings{"send_key Ctrl+A"}},
        {"second key refused",
         [](StepFixture& f) { f.script->answers["send_key"] = {std::nullopt, error(ErrorCode::Backend)}; },
         std::unexpected(failure(DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}, {"keySendError", true}, {"sentKeys", 1}})),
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
        {"user-input flag of the job", [](StepFixture& f) { f.on_sleep = [&f](auto) { *f.run.env.user_input = true; }; },
         std::unexpected(failure(DriveCode::STOPPED)), Strings{"send_key Ctrl+A"}},
        {"refused for the job", [](StepFixture& f) { f.run.env.input_blocked_by = "observation"; },
         std::unexpected(failure(DriveCode::INPUT_NOT_ALLOWED, {{"inputBlockedBy", "observation"}})), {}, false},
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
        {"", true},           {"Ayşe Öztürk", true}, {"12.03.2024 10:30", true}, {"a/b-c,d", true},
        {"Ωμέγα ١٢٣", true},  {"x_y", false},        {"a\tb", false},            {"50%", false},
        {"satır\nsatır", false}, {"\xff", false},    {"e-posta@", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_typable_text(c.text), c.typable) << c.text;
}

}  // namespace helvo::agent::ladder_tests
