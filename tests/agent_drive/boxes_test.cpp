// Interruption boxes on a small fake desktop: which box is answered and how, what is reported for each decision,
// the waits after an answer, and the settled screen read that calls the box handling until no box is left.

#include "drive/boxes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drive/screen_read.h"
#include "drive_fake_support.h"
#include "log_capture.h"

namespace helvo::agent::boxes_tests {

using namespace drive_fake;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ForbiddenNames, WordPrefixesAfterFolding) {
    struct Case {
        const char* text;
        bool forbidden;
    };
    const Case cases[] = {
        {"Sonlandır", true},   {"SONLANDIR", true}, {"Silinecekler", true}, {"Onayla", true},     {"&Kaydet", true},
        {"Kayıt Sil", true},   {"İPTAL", true},     {"Yazdır...", true},    {"Tamam", false},     {"Hayır", false},
        {"Kapat", false},      {"si", false},       {"Asil", false},        {"Ön izleme", false}, {"", false},
        {"OK (Enter)", false}, {"12 Yes", true},    {"Uygulamalar", true},  {"Kay det", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_forbidden_name(c.text), c.forbidden) << c.text;
}

TEST(NameWords, AmpersandDroppedFoldedAndSplit) {
    EXPECT_EQ(name_words("&OK"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(name_words("OK (Enter)"), (std::vector<std::string>{"ok", "enter"}));
    EXPECT_EQ(name_words("  İptal--Et_2 "), (std::vector<std::string>{"iptal", "et", "2"}));
    EXPECT_TRUE(name_words(" - ").empty());
}

TEST(BoxTexts, ButtonsAndBarsSkippedWithTheirSubtrees) {
    UiNode root;
    const auto child = [](std::string type, std::string name, std::vector<UiNode> children = {}) {
        UiNode n;
        n.props.control_type = std::move(type);
        n.props.name = std::move(name);
        n.children = std::move(children);
        return n;
    };
    root.children = {
        child("TitleBar", "Başlık", {child("Text", "gizli")}),
        child("Pane", "  ", {child("Text", " Kayıt tamam. "), child("Button", "Tamam", {child("Text", "x")})}),
        child("ScrollBar", "kaydır"), child("Text", "İkinci satır")};
    std::vector<std::string> texts;
    collect_box_texts(root, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Kayıt tamam.", "İkinci satır"}));
}

TEST(BoxButtons, OnlyAUniqueButtonOutsideBars) {
    const auto element = [](std::string type, std::optional<std::string> name, std::vector<ElementNode> children = {}) {
        ElementNode n;
        n.info.control_type = std::move(type);
        n.info.name = std::move(name);
        n.info.ref = n.info.control_type + n.info.name.value_or("-");
        n.children = std::move(children);
        return n;
    };
    ElementNode root =
        element("Window", "Kutu",
                {element("TitleBar", "", {element("Button", "Kapat")}),
                 element("Pane", "", {element("Button", "TAMAM"), element("SplitButton", "Seç")}),
                 element("Button", std::nullopt), element("Button", "Hayır", {element("Button", "Hayır")})});
    ASSERT_NE(find_box_button(root, "tamam"), nullptr);
    EXPECT_EQ(find_box_button(root, "tamam")->info.ref, "ButtonTAMAM");
    EXPECT_NE(find_box_button(root, "seç"), nullptr);
    EXPECT_EQ(find_box_button(root, "Kapat"), nullptr);  // inside the title bar
    EXPECT_EQ(find_box_button(root, "Hayır"), nullptr);  // two of them
}

// One box in front of the main window; the decision table runs each case on a fresh desktop.
struct BoxCase {
    const char* title;
    json box_children;
    std::vector<InterruptionRule> rules;
    // Expected: the payload's action and its button or why; the step's failure code and why (none: answered).
    const char* action;
    const char* button_or_why;
    std::optional<DriveCode> code;
    std::size_t confirmations;
};

InterruptionRule rule(std::string class_name, InterruptionAction action, std::optional<std::string> button = {}) {
    return InterruptionRule{std::move(class_name), action, std::move(button)};
}

json message(std::string text) { return node("Text", "Static", std::move(text), {{"bounds", {510, 420, 200, 20}}}); }

TEST(HandleBoxes, DecisionsByPolicy) {
    using IA = InterruptionAction;
    const json edit = node("Edit", "Edit", "Not", {{"patterns", {"Value"}}, {"bounds", {510, 450, 200, 20}}});
    const std::vector<BoxCase> cases = {
        {"single Tamam, no rule",
         {message("Kayıt 12.03.2024 tamam."), button("Tamam", "ok")},
         {},
         "confirmed",
         "Tamam",
         std::nullopt,
         1},
        {"&OK is a confirm word", {button("&OK", "ok")}, {}, "confirmed", "&OK", std::nullopt, 1},
        {"OK (Enter) is two words",
         {button("OK (Enter)", "ok")},
         {},
         "blocked",
         "unknown-button",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"single Kaydet", {button("Kaydet", "ok")}, {}, "blocked", "forbidden", DriveCode::BLOCKED_BY_DIALOG, 0},
        {"question without rule",
         {button("Evet", "yes"), button("Hayır", "ok")},
         {},
         "blocked",
         "question",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"form without rule", {edit, button("Tamam", "ok")}, {}, "blocked", "form", DriveCode::BLOCKED_BY_DIALOG, 0},
        {"class rule presses Hayır",
         {button("Evet", "yes"), button("Hayır", "ok")},
         {rule("TUyari", IA::press, "hayır")},
         "confirmed",
         "Hayır",
         std::nullopt,
         1},
        {"class rule's Evet is forbidden",
         {button("Evet", "yes"), button("Hayır", "ok")},
         {rule("TUyari", IA::press, "Evet"), rule("*", IA::close)},
         "blocked",
         "forbidden",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"class rule without button, two buttons",
         {button("Evet", "yes"), button("Hayır", "ok")},
         {rule("TUyari", IA::press)},
         "blocked",
         "no-button",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"wildcard closes a form",
         {edit, button("Tamam", "ok")},
         {rule("*", IA::close)},
         "closed",
         nullptr,
         std::nullopt,
         1},
        {"wildcard replaces a class rule's no-button",
         {button("Evet", "yes"), button("Hayır", "ok")},
         {rule("TUyari", IA::press, "Vazgeç"), rule("*", IA::close)},
         "closed",
         nullptr,
         std::nullopt,
         1},
        {"class stop wins over the wildcard",
         {edit},
         {rule("TUyari", IA::stop), rule("*", IA::close)},
         "blocked",
         "policy",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"wildcard stop",
         {button("Tamam", "ok"), button("Kapat", "x")},
         {rule("*", IA::stop)},
         "blocked",
         "policy",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"wildcard press keeps the block",
         {button("Sil", "ok")},
         {rule("*", IA::press)},
         "blocked",
         "forbidden",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"two buttons of the rule's name",
         {button("Tamam", "ok"), button("Tamam", "ok2")},
         {rule("TUyari", IA::press, "Tamam")},
         "blocked",
         "no-button",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
        {"neither invoke nor posted click",
         {button("Tamam", "ok", {{"patterns", json::array()}})},
         {},
         "blocked",
         "press-failed",
         DriveCode::BLOCKED_BY_DIALOG,
         0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.title);
        FakeDrive drive(fixture({box_window("TUyari", c.box_children), main_window()},
                                {close_on("invoke:ok", "box"), close_on("invoke:yes", "box")}));
        auto result = handle_boxes(drive.run, c.rules);
        if (c.code) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code, *c.code);
            EXPECT_EQ(result.error().detail["why"], c.button_or_why);
        } else {
            EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().detail.dump());
        }
        ASSERT_EQ(drive.run.interruptions.size(), 1u);
        const json& payload = drive.run.interruptions.front();
        EXPECT_EQ(payload["action"], c.action);
        EXPECT_EQ(payload["className"], "TUyari");
        const std::string action = c.action;
        if (action == "confirmed") {
            EXPECT_EQ(payload["button"], c.button_or_why);
        } else if (action == "blocked") {
            EXPECT_EQ(payload["why"], c.button_or_why);
        }
        EXPECT_EQ(drive.run.confirmations.size(), c.confirmations);
        // The event carries the same payload, in the same order.
        const auto events = drive.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["type"], "drive.interruption");
        EXPECT_EQ(events[0]["payload"], payload);
    }
}

TEST(HandleBoxes, AnsweredBoxIsRecordedMaskedAndReportedByShapeOnly) {
    testing::LogCapture log;
    FakeDrive drive(fixture(
        {box_window("TUyari", {message("Hasta 12345678901 kaydı 12.03.2024"), button("Tamam", "ok")}), main_window()},
        {close_on("invoke:ok", "box")}));
    ASSERT_TRUE(handle_boxes(drive.run, {}).has_value());

    const json& payload = drive.run.interruptions.at(0);
    EXPECT_EQ(payload.size(), 6u) << payload.dump();  // action, button, buttons, className, kind, textShape
    EXPECT_EQ(payload["buttons"], json({"Tamam"}));
    EXPECT_EQ(payload["kind"], "bilgi");
    EXPECT_THAT(payload.dump(), Not(HasSubstr("12345678901")));

    ASSERT_EQ(drive.run.confirmations.size(), 1u);
    const InterruptionEntry& entry = drive.run.confirmations[0];
    EXPECT_EQ(entry.class_name, "TUyari");
    EXPECT_EQ(entry.button, "Tamam");
    EXPECT_EQ(entry.action, "confirmed");
    EXPECT_THAT(entry.text, Not(HasSubstr("12345678901")));
    EXPECT_THAT(entry.text, Not(HasSubstr("12.03.2024")));
    EXPECT_THAT(entry.text, HasSubstr("Hasta"));
    EXPECT_THAT(log.text(), HasSubstr("sürücü: kutu onaylandı (TUyari)"));
    EXPECT_THAT(drive.calls(), ::testing::Contains("invoke:ok"));
}

TEST(HandleBoxes, PostedClickWhenInvokeIsMissing) {
    FakeDrive drive(
        fixture({box_window("TUyari", {button("Tamam", "ok", {{"patterns", json::array()}, {"hasHwnd", true}})}),
                 main_window()},
                {close_on("postClick:ok", "box")}));
    ASSERT_TRUE(handle_boxes(drive.run, {}).has_value());
    EXPECT_THAT(drive.calls(), ::testing::Contains("postClick:ok"));
    EXPECT_EQ(drive.run.confirmations.size(), 1u);
}

TEST(HandleBoxes, NoBoxNothingHappens) {
    FakeDrive drive(fixture({main_window()}));
    EXPECT_TRUE(handle_boxes(drive.run, {}).has_value());
    EXPECT_TRUE(drive.run.interruptions.empty());
    EXPECT_TRUE(drive.lines->empty());
    EXPECT_EQ(modal_box_open(drive.run), false);
}

TEST(HandleBoxes, StopBeforePressingActsOnNothing) {
    FakeDrive drive(
        fixture({box_window("TUyari", {button("Tamam", "ok")}), main_window()}, {close_on("invoke:ok", "box")}));
    drive.run.env.cancelled->store(true);  // an abandoned job: never acts again
    EXPECT_EQ(handle_boxes(drive.run, {}).error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_THAT(drive.calls(), Not(::testing::Contains("invoke:ok")));
    EXPECT_TRUE(drive.lines->empty());
    EXPECT_TRUE(drive.run.interruptions.empty());
}

TEST(HandleBoxes, BoxThatStaysIsNotClosedAfterFifteenChecks) {
    FakeDrive drive(fixture({box_window("TUyari", {button("Tamam", "ok")}), main_window()}));
    auto result = handle_boxes(drive.run, {});
    EXPECT_EQ(result.error(), (DriveFailure{DriveCode::BLOCKED_BY_DIALOG, {{"why", "not-closed"}}}));
    EXPECT_EQ(drive.elapsed(), 1500ms);
    EXPECT_EQ(drive.run.confirmations.size(), 1u);  // the press happened and stays recorded
    EXPECT_EQ(drive.run.interruptions.at(0)["action"], "confirmed");
}

TEST(HandleBoxes, BlockedDetailCarriesTheWindowView) {
    FakeDrive drive(fixture({box_window("TSoru", {button("Evet", "yes"), button("Hayır", "no")}), main_window()}));
    auto result = handle_boxes(drive.run, {});
    ASSERT_FALSE(result.has_value());
    const json& detail = result.error().detail;
    EXPECT_EQ(detail["why"], "question");
    EXPECT_EQ(detail["interruption"]["className"], "TSoru");
    EXPECT_EQ(detail["interruption"]["buttons"], json({"Evet", "Hayır"}));
    EXPECT_EQ(detail["interruption"]["kind"], "soru");
    EXPECT_TRUE(modal_box_open(drive.run).value());
}

// ---- the settled screen read ----

TEST(SettledRead, BoxAnsweredThenTheScreenOfTheNextPass) {
    FakeDrive drive(fixture({box_window("TUyari", {button("Tamam", "ok")}), main_window({button("Ara", "search")})},
                            {close_on("invoke:ok", "box")}));
    phase_begin(drive.run, StepPhase::where);
    auto view = read_screen_settled(drive.run, {});
    phase_end(drive.run);
    ASSERT_TRUE(view.has_value()) << view.error().detail.dump();
    ASSERT_TRUE(view->state.has_value());
    EXPECT_EQ(view->state->window, "TAnaForm");
    EXPECT_TRUE(view->interruptions.empty());
    EXPECT_EQ(drive.run.confirmations.size(), 1u);
    EXPECT_TRUE(drive.run.phase_stack.empty());
}

TEST(SettledRead, BoxComingBackAfterEveryAnswerIsRepeating) {
    // Each answer is followed at once by the other of two boxes.
    const auto swap = [](std::string on, std::string tag, json next) {
        return json{{"on", std::move(on)},
                    {"repeat", true},
                    {"effects",
                     {{{"do", "close"}, {"tag", std::move(tag)}},
                      {{"do", "open"}, {"pid", pid}, {"window", std::move(next)}}}}};
    };
    const json first = box_window("TUyari", {button("Tamam", "ok")});
    const json second = box_window("TBilgi", {button("Tamam", "ok2")}, "box2");
    FakeDrive drive(
        fixture({first, main_window()}, {swap("invoke:ok", "box", second), swap("invoke:ok2", "box2", first)}));
    auto view = read_screen_settled(drive.run, {});
    EXPECT_EQ(view.error(), (DriveFailure{DriveCode::BLOCKED_BY_DIALOG, {{"why", "repeating"}}}));
    EXPECT_EQ(drive.run.confirmations.size(), 8u);
}

TEST(SettledRead, UnreadableScreenReadFiveTimesWithFourInfoLines) {
    testing::LogCapture log;
    FakeDrive drive(fixture({main_window()}));
    {
        std::lock_guard lock(drive.world->mutex);
        drive.world->world.snapshot_errors = 100;
    }
    auto view = read_screen_settled(drive.run, {});
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error().code, DriveCode::ACTION_FAILED);
    EXPECT_TRUE(view.error().detail.contains("code"));
    EXPECT_EQ(drive.elapsed(), 400ms);
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("sürücü: ekran okunamadı (4. deneme), yeniden okunuyor"));
    EXPECT_THAT(text, Not(HasSubstr("(5. deneme)")));
}

TEST(SettledRead, StopFlagOrUserInputStopsAtOnce) {
    FakeDrive drive(fixture({main_window()}));
    drive.run.env.user_input->store(true);
    EXPECT_EQ(read_screen_settled(drive.run, {}).error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
}

TEST(SettleBeforeAction, NoBoxReadsNoScreenABoxIsSettled) {
    testing::LogCapture log;
    FakeDrive quiet(fixture({main_window()}));
    EXPECT_EQ(settle_box_before_action(quiet.run, {}), BoxSettle::no_box);
    EXPECT_THAT(log.text(), Not(HasSubstr("eylemden hemen önce")));

    FakeDrive boxed(
        fixture({box_window("TUyari", {button("Tamam", "ok")}), main_window()}, {close_on("invoke:ok", "box")}));
    EXPECT_EQ(settle_box_before_action(boxed.run, {}), BoxSettle::settled);
    EXPECT_THAT(log.text(), HasSubstr("sürücü: eylemden hemen önce kutu açık, önce politika"));
    EXPECT_EQ(boxed.run.confirmations.size(), 1u);
}

}  // namespace helvo::agent::boxes_tests
