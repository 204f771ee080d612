// What a step expects after its action: the expectation test on built screen views, the compact screen digest,
// and the postcondition check on the scripted backend in virtual time.

#include "drive/postcondition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
        {"state key one of a list", expect([](Expect& e) { e.state_key = many({"s2", "s3"}); }), screen("s1"), screen("s3"), true},
        {"state key not in the list", expect([](Expect& e) { e.state_key = many({"s2", "s3"}); }), screen("s1"), screen("s1"), false},
        {"state key asked, none on the screen", expect([](Expect& e) { e.state_key = one("s2"); }), screen("s1"),
         screen(std::nullopt), false},
        {"right key behind a box", expect([](Expect& e) { e.state_key = one("s2"); }), screen("s1"), with_box(screen("s2")),
         false},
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
    script->trees[0] = tree(ui("Window", "TAnaForm", "Ana", {ui("Button", "TButton", "Tamam"), ui("Button", "TButton", "Tamam")}));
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

}  // namespace helvo::agent::postcondition_tests
