// What a step expects after its action: the expectation test on built screen views, the compact screen digest,
// and the postcondition check on the scripted backend in virtual time.

#include "drive/postcondition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drive/screen_read.h"
#include "log_capture.h"
#include "scripted_step.h"

namespace helvo::agent::postcondition_tests {

using namespace scripted_step;
using nlohmann::json;

ScreenView screen(std::optional<std::string> state_key, std::optional<std::string> sub_state_key = std::nullopt) {
    ScreenView view;
    if (state_key) {
        view.state = ScreenState{};
        view.state->state_key = *state_key;
        view.state->window = "TAnaForm";
    }
    view.sub_state_key = std::move(sub_state_key);
    return view;
}

ScreenView with_box(ScreenView view) {
    WindowView box;
    box.class_name = "#32770";
    box.kind = "bilgi";
    box.buttons = {"Tamam"};
    view.interruptions.push_back(std::move(box));
    return view;
}

StateMatch one(std::string key) { return StateMatch{std::move(key)}; }
StateMatch many(std::vector<std::string> keys) { return StateMatch{std::move(keys)}; }

Evidence button(std::string name) {
    Evidence evidence;
    evidence.class_name = "TButton";
    evidence.control_type = "Button";
    evidence.name = std::move(name);
    return evidence;
}

TEST(StateMatchHolds, OneKeyAListAndNoKey) {
    EXPECT_TRUE(state_match_holds(one("s1"), "s1"));
    EXPECT_FALSE(state_match_holds(one("s1"), "S1"));
    EXPECT_TRUE(state_match_holds(many({"s1", "s2"}), "s2"));
    EXPECT_FALSE(state_match_holds(many({}), "s1"));
    EXPECT_FALSE(state_match_holds(one("s1"), std::nullopt));
}

TEST(ScreenDigest, MainWindowAndBoxesOrNullsWithoutAMainWindow) {
    ScreenView view = with_box(screen("s1", "r1"));
    view.state->mdi_child = "THastaForm";
    EXPECT_EQ(screen_digest(view), json::parse(R"({"interruptions":[{"buttons":["Tamam"],"className":"#32770",
        "kind":"bilgi"}],"mdiChild":"THastaForm","stateKey":"s1","subStateKey":"r1","window":"TAnaForm"})"));
    EXPECT_EQ(screen_digest(screen(std::nullopt)), json::parse(R"({"interruptions":[],"mdiChild":null,"stateKey":null,
        "subStateKey":null,"window":null})"));
    EXPECT_EQ(screen_digest(screen("s1"))["subStateKey"], nullptr);
}

using ExpectHolds = StepFixture;

TEST_F(ExpectHolds, ScreenConditionsInOrder) {
    struct Case {
        const char* name;
        Expect expect;
        ScreenView before;
        ScreenView after;
        bool holds;
    };
    const auto expect = [](auto&& fill) {
        Expect e;
        fill(e);
        return e;
    };
    const Expect nothing;
    const Expect changed = expect([](Expect& e) { e.changed = true; });
    const Case cases[] = {
        {"nothing asked", nothing, screen("s1"), screen("s1"), true},
        {"a box in front fails anything", nothing, screen("s1"), with_box(screen("s2")), false},
        {"state key one of a list", expect([](Expect& e) {
             e.state_key = many({"s2", "s3"});
         }),
         screen("s1"), screen("s3"), true},
        {"state key not in the list", expect([](Expect& e) {
             e.state_key = many({"s2", "s3"});
         }),
         screen("s1"), screen("s1"), false},
        {"state key asked, none on the screen", expect([](Expect& e) { e.state_key = one("s2"); }), screen("s1"),
         screen(std::nullopt), false},
        {"right key behind a box", expect([](Expect& e) { e.state_key = one("s2"); }), screen("s1"),
         with_box(screen("s2")), false},
        {"sub-state equal", expect([](Expect& e) { e.sub_state_key = "r2"; }), screen("s1"), screen("s1", "r2"), true},
        {"sub-state other", expect([](Expect& e) { e.sub_state_key = "r2"; }), screen("s1"), screen("s1", "r1"), false},
        {"sub-state absent", expect([](Expect& e) { e.sub_state_key = "r2"; }), screen("s1"), screen("s1"), false},
        {"changed: same keys", changed, screen("s1", "r1"), screen("s1", "r1"), false},
        {"changed: same key, no sub-states", changed, screen("s1"), screen("s1"), false},
        {"changed: other state", changed, screen("s1", "r1"), screen("s2", "r1"), true},
        {"changed: other sub-state", changed, screen("s1", "r1"), screen("s1", "r2"), true},
        {"changed: sub-state appeared", changed, screen("s1"), screen("s1", "r1"), true},
        {"changed: state key gone", changed, screen("s1"), screen(std::nullopt), true},
        {"changed: nothing before, nothing after", changed, screen(std::nullopt), screen(std::nullopt), false},
        {"changed: nothing before, a key after", changed, screen(std::nullopt), screen("s1"), true},
        {"changed false asks nothing", expect([](Expect& e) { e.changed = false; }), screen("s1"), screen("s1"), true},
    };
    for (const Case& c : cases) {
        auto holds = expect_holds(run, c.expect, c.after, c.before);
        ASSERT_TRUE(holds.has_value()) << c.name;
        EXPECT_EQ(*holds, c.holds) << c.name;
    }
    EXPECT_EQ(calls_of("read_tree"), 0u);  // nothing but the screens was looked at
}

TEST_F(ExpectHolds, PresentAndAbsentSearchTheLiveTree) {
    set_windows({top("TAnaForm", WindowKind::window, big)});
    script->trees[0] = tree(ui("Window", "TAnaForm", "Ana", {ui("Button", "TButton", "Kaydet")}));
    const auto holds = [&](std::optional<Evidence> present, std::optional<Evidence> absent) {
        Expect expect;
        expect.present = std::move(present);
        expect.absent = std::move(absent);
        return expect_holds(run, expect, screen("s1"), screen("s1"));
    };
    EXPECT_EQ(holds(button("Kaydet"), std::nullopt), true);
    EXPECT_EQ(holds(button("Sil"), std::nullopt), false);
    EXPECT_EQ(holds(std::nullopt, button("Sil")), true);
    EXPECT_EQ(holds(std::nullopt, button("Kaydet")), false);
    EXPECT_EQ(holds(button("Kaydet"), button("Kaydet")), false);
    // Two of a kind are neither present (not one) nor absent.
    script->trees[0] =
        tree(ui("Window", "TAnaForm", "Ana", {ui("Button", "TButton", "Tamam"), ui("Button", "TButton", "Tamam")}));
    EXPECT_EQ(holds(button("Tamam"), std::nullopt), false);
    EXPECT_EQ(holds(std::nullopt, button("Tamam")), false);

    // A state test that fails first spares the search.
    const std::size_t reads = calls_of("read_tree");
    Expect expect;
    expect.state_key = one("s9");
    expect.present = button("Kaydet");
    EXPECT_EQ(expect_holds(run, expect, screen("s1"), screen("s1")), false);
    EXPECT_EQ(calls_of("read_tree"), reads);

    // A search that cannot run is the result.
    script->dead.insert(pid);
    EXPECT_EQ(holds(button("Kaydet"), std::nullopt).error().code, DriveCode::TARGET_GONE);
}

TEST(ExpectNamesScreen, OnlyScreenConditionsCount) {
    Expect expect;
    EXPECT_FALSE(expect_names_screen(expect));
    expect.changed = false;
    expect.window = WindowExpect{"TRaporForm", std::nullopt};
    expect.mdi_child = "THastaForm";
    EXPECT_FALSE(expect_names_screen(expect));
    for (int i = 0; i < 5; ++i) {
        Expect e;
        switch (i) {
            case 0: e.state_key = one("s1"); break;
            case 1: e.sub_state_key = "r1"; break;
            case 2: e.changed = true; break;
            case 3: e.present = button("Kaydet"); break;
            case 4: e.absent = button("Kaydet"); break;
        }
        EXPECT_TRUE(expect_names_screen(e)) << i;
    }
}

// ---- the check after the action ----

TreeRead form(bool extra = false) {
    std::vector<UiNode> children = {ui("Button", "TButton", "Kaydet")};
    if (extra) children.push_back(ui("Edit", "TEdit", ""));
    return tree(ui("Window", "TAnaForm", "Ana", std::move(children)));
}

ElementInfo acted_on() {
    ElementInfo element;
    element.ref = "e1";
    element.class_name = "TButton";
    element.control_type = "Button";
    return element;
}

struct CheckPostcondition : StepFixture {
    ScreenView before;
    StepRequest request;
    ActionCapture captured;

    CheckPostcondition() {
        set_windows({top("TAnaForm", WindowKind::window, big)});
        script->trees[0] = form();
        before = read_screen(run).value();
        script->log.clear();
        captured.windows = std::vector<TopWindow>{top("TAnaForm", WindowKind::window, big)};
        captured.element = acted_on();
    }
    std::expected<ScreenView, DriveFailure> check() { return check_postcondition(run, request, before, captured); }
    // The screen after the action turns into `changed` at the given virtual time.
    void screen_turns_at(SteadyClock::duration when, TreeRead changed) {
        on_sleep = [this, when, changed](SteadyClock::duration since) {
            if (since >= when) script->trees[0] = changed;
        };
    }
};

TEST_F(CheckPostcondition, ExpectationMetThenTheSettledScreen) {
    request.expect.changed = true;
    request.settle_ms = 0;
    screen_turns_at(200ms, form(true));
    auto after = check();
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(screen_state_key(*after), screen_state_key(before));
    EXPECT_EQ(elapsed(), 200ms);
    EXPECT_EQ(calls_of("read_tree"), 3u);  // at 0, 100 and 200 ms; no second read with settleMs 0

    // With the default settle time the screen is read once more 300 ms later, and that read is the answer.
    const TreeRead emptied = tree(ui("Window", "TAnaForm", "Ana", {}));
    script->trees[0] = emptied;
    const auto emptied_key = screen_state_key(read_screen(run).value());
    at = start;
    script->trees[0] = form();
    script->log.clear();
    request.settle_ms.reset();
    on_sleep = [this, emptied](SteadyClock::duration since) {
        if (since >= 200ms) script->trees[0] = form(true);
        if (since >= 400ms) script->trees[0] = emptied;
    };
    after = check();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(elapsed(), 500ms);
    EXPECT_EQ(calls_of("read_tree"), 4u);
    EXPECT_EQ(screen_state_key(*after), emptied_key);
}

TEST_F(CheckPostcondition, MissedExpectationAtTheDeadline) {
    struct Case {
        const char* name;
        Expect expect;
        TreeRead after;
        DriveCode code;
    };
    Expect changed;
    changed.changed = true;
    Expect other_key;
    other_key.state_key = StateMatch{std::string("beklenen")};
    const Case cases[] = {
        {"only changed asked, nothing changed", changed, form(), DriveCode::TIMEOUT},
        {"state key asked, screen stayed", other_key, form(), DriveCode::TIMEOUT},
        {"state key asked, another screen came", other_key, form(true), DriveCode::UNEXPECTED_STATE},
    };
    for (const Case& c : cases) {
        at = start;
        script->log.clear();
        script->trees[0] = c.after;
        request.expect = c.expect;
        run.deadline = start + 1s;
        auto after = check();
        ASSERT_FALSE(after.has_value()) << c.name;
        EXPECT_EQ(after.error().code, c.code) << c.name;
        EXPECT_EQ(after.error().detail["why"], "postcondition") << c.name;
        const auto last = read_screen(run).value();
        EXPECT_EQ(after.error().detail["screen"], screen_digest(last)) << c.name;
        EXPECT_EQ(elapsed(), 1s) << c.name;
        EXPECT_EQ(calls_of("read_tree"), 12u) << c.name;  // 0, 100, ..., 1000 ms, and the digest's read here
    }
}

TEST_F(CheckPostcondition, StopWhileWaiting) {
    request.expect.changed = true;
    on_sleep = [this](SteadyClock::duration since) {
        if (since >= 250ms) run.env.drive->stopped = true;
    };
    EXPECT_EQ(check().error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_LE(elapsed(), 300ms);
}

TEST_F(CheckPostcondition, UnreadableScreensAndTheTracesOfTheAction) {
    struct Case {
        const char* name;
        std::function<void(CheckPostcondition&)> setup;
        bool done;
    };
    const auto element = [](std::optional<ErrorCode> error, bool top_visible = true) {
        return [error, top_visible](CheckPostcondition& f) {
            if (error) {
                f.script->failures["element_with_path"] = AgentError::make(*error, "yok");
                return;
            }
            ElementWithPath found;
            found.element.ref = "e1";
            found.top_window_visible = top_visible;
            f.script->elements["e1"] = found;
        };
    };
    const auto windows_now = [](std::vector<TopWindow> windows, auto&& expect) {
        return [windows, expect](CheckPostcondition& f) {
            ElementWithPath found;
            found.top_window_visible = true;
            f.script->elements["e1"] = found;
            f.set_windows(windows);
            expect(f.request.expect);
        };
    };
    const TopWindow main = top("TAnaForm", WindowKind::window, big);
    const TopWindow report = top("TRaporForm", WindowKind::window, big);
    const TopWindow question = top("TSoruForm", WindowKind::window, big);
    const Case cases[] = {
        {"element gone", element(ErrorCode::ElementGone), true},
        {"unknown reference proves nothing", element(ErrorCode::UnknownRef), false},
        {"top window hidden", element(std::nullopt, false), true},
        {"element still shown", element(std::nullopt), false},
        {"changed: a new window", windows_now({report, main}, [](Expect& e) { e.changed = true; }), true},
        {"changed: the same windows", windows_now({main}, [](Expect& e) { e.changed = true; }), false},
        {"changed: a hidden new window",
         windows_now({top("TRaporForm", WindowKind::window, big, false), main}, [](Expect& e) { e.changed = true; }),
         false},
        {"no change asked", windows_now({report, main}, [](Expect&) {}), false},
        {"window opened",
         windows_now({report, main},
                     [](Expect& e) {
                         e.window = WindowExpect{"TRaporForm", std::nullopt};
                     }),
         true},
        {"window not opened",
         windows_now({main},
                     [](Expect& e) {
                         e.window = WindowExpect{"TRaporForm", std::nullopt};
                     }),
         false},
        {"window closed",
         windows_now({main},
                     [](Expect& e) {
                         e.window = WindowExpect{std::nullopt, "TSoruForm"};
                     }),
         true},
        {"window still open",
         windows_now({question, main},
                     [](Expect& e) {
                         e.window = WindowExpect{std::nullopt, "TSoruForm"};
                     }),
         false},
        {"one opened and the other closed",
         windows_now({report, main},
                     [](Expect& e) {
                         e.window = WindowExpect{"TRaporForm", "TSoruForm"};
                     }),
         true},
    };
    for (const Case& c : cases) {
        testing::LogCapture log;
        at = start;
        script->log.clear();
        script->failures.clear();
        script->elements.clear();
        run.attempts.clear();
        request.expect = Expect{};
        captured.windows = std::vector<TopWindow>{question, main};
        set_windows({question, main});
        c.setup(*this);
        script->failures["read_tree"] = AgentError::make(ErrorCode::Backend, "okunamadı");
        auto after = check();
        EXPECT_EQ(calls_of("read_tree"), 25u) << c.name;  // five settled reads of five reads each
        EXPECT_EQ(elapsed(), 5 * 400ms + 4 * 100ms) << c.name;
        const std::string text = log.text();
        EXPECT_THAT(text, ::testing::HasSubstr("sürücü: eylemden sonra ekran okunamadı (4. deneme), yeniden okunuyor"))
            << c.name;
        EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("eylemden sonra ekran okunamadı (5. deneme)"))) << c.name;
        if (!c.done) {
            EXPECT_EQ(after.error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}}})) << c.name;
            EXPECT_TRUE(run.attempts.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(after.has_value()) << c.name;
        EXPECT_EQ(*after, (ScreenView{std::nullopt, std::nullopt, {}, true})) << c.name;
        EXPECT_EQ(run.attempts, (std::vector<json>{{{"code", "BACKEND_ERROR"}, {"postcondition", "OK_AFTER_ERROR"}}}))
            << c.name;
        EXPECT_THAT(text,
                    ::testing::HasSubstr("sürücü: ekran okunamadı ama hedef formda iz var, adım yapılmış sayılıyor"))
            << c.name;
    }
}

TEST_F(CheckPostcondition, UnreadableScreenWithoutCapturedWindowsOrPastTheDeadline) {
    testing::LogCapture log;
    script->failures["read_tree"] = AgentError::make(ErrorCode::Backend, "okunamadı");
    script->failures["element_with_path"] = AgentError::make(ErrorCode::ElementGone, "yok");
    captured.windows.reset();
    EXPECT_EQ(check().error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}}}));
    EXPECT_EQ(calls_of("read_tree"), 5u);
    EXPECT_EQ(calls_of("element_with_path"), 0u);

    // The deadline passed after the second settled read: the traces decide at once.
    at = start;
    script->log.clear();
    captured.windows = std::vector<TopWindow>{top("TAnaForm", WindowKind::window, big)};
    run.deadline = start + 500ms;
    ASSERT_TRUE(check().has_value());
    EXPECT_EQ(calls_of("read_tree"), 10u);
    EXPECT_EQ(elapsed(), 900ms);

    // Other failures of the read come back unchanged.
    at = start;
    script->log.clear();
    run.attempts.clear();
    script->dead.insert(pid);
    EXPECT_EQ(check().error(), (DriveFailure{DriveCode::TARGET_GONE, json::object()}));
    EXPECT_TRUE(run.attempts.empty());
}

}  // namespace helvo::agent::postcondition_tests
