// Click points, posted message sequences, input records, window-text sizes and the bounded walks of the
// backend's actions and real input.

#include <gtest/gtest.h>

#include "backend/windows/logic/drive_rules.h"
#include "scripted_desktop.h"

namespace {

using namespace win_test;

TEST(ClickPoint, CentreAndOffsetsInsideAndOutside) {
    const PixelRect r{100, 200, 40, 30};
    struct Case {
        std::optional<PixelRect> bounds;
        std::optional<OffsetPx> offset;
        std::expected<ScreenPoint, ClickPointRefusal> want;
    };
    const Case cases[] = {
        {r, std::nullopt, ScreenPoint{120, 215}},
        {PixelRect{0, 0, 5, 3}, std::nullopt, ScreenPoint{2, 1}},  // integer halves
        {r, OffsetPx{0, 0}, ScreenPoint{100, 200}},
        {r, OffsetPx{39, 29}, ScreenPoint{139, 229}},  // one pixel inside the bottom-right corner
        {r, OffsetPx{40, 0}, std::unexpected(ClickPointRefusal::offset_outside)},
        {r, OffsetPx{0, 30}, std::unexpected(ClickPointRefusal::offset_outside)},
        {r, OffsetPx{-1, 5}, std::unexpected(ClickPointRefusal::offset_outside)},
        {std::nullopt, OffsetPx{0, 0}, std::unexpected(ClickPointRefusal::no_rectangle)},
        {PixelRect{0, 0, 0, 10}, std::nullopt, std::unexpected(ClickPointRefusal::no_rectangle)},
        // An unusable rectangle is refused before a bad offset is looked at.
        {PixelRect{0, 0, 10, -1}, OffsetPx{50, 50}, std::unexpected(ClickPointRefusal::no_rectangle)},
    };
    for (const Case& c : cases) EXPECT_EQ(click_point(c.bounds, c.offset), c.want);
    EXPECT_EQ(offset_outside_error(), AgentError::make(ErrorCode::BadRequest, "offsetPx hedefin sınırları dışında."));
}

TEST(ClickMessages, PackingAndSequences) {
    EXPECT_EQ(pack_point({0x12, 0x34}), 0x00340012u);
    EXPECT_EQ(pack_point({-1, -2}), 0xFFFEFFFFu);            // negative client points keep their low 16 bits
    EXPECT_EQ(pack_point({0x12345, 0x10001}), 0x00012345u);  // each cut to 16 bits

    const ScreenPoint client{5, 6};
    const ScreenPoint screen{300, 400};
    const std::uint64_t at = 0x00060005;
    EXPECT_EQ(click_messages(ClickKind::click, client, screen, 0xAB),
              (std::vector<PostedMessage>{{0x0201, 1, at}, {0x0202, 0, at}}));
    EXPECT_EQ(click_messages(ClickKind::double_click, client, screen, 0xAB),
              (std::vector<PostedMessage>{{0x0201, 1, at}, {0x0202, 0, at}, {0x0203, 1, at}, {0x0202, 0, at}}));
    // Three messages, the last the context menu with the window and the screen point.
    EXPECT_EQ(click_messages(ClickKind::right_click, client, screen, 0xAB),
              (std::vector<PostedMessage>{{0x0204, 2, at}, {0x0205, 0, at}, {0x007B, 0xAB, 0x0190012C}}));
}

TEST(RealInput, MouseFlagsPerClickKind) {
    EXPECT_EQ(mouse_input_flags(ClickKind::click), (std::vector<std::uint32_t>{0x2, 0x4}));
    EXPECT_EQ(mouse_input_flags(ClickKind::double_click), (std::vector<std::uint32_t>{0x2, 0x4, 0x2, 0x4}));
    EXPECT_EQ(mouse_input_flags(ClickKind::right_click), (std::vector<std::uint32_t>{0x8, 0x10}));
}

TEST(RealInput, KeyStrokesAsKeyboardRecords) {
    using K = KeyStroke::Kind;
    struct Case {
        KeyStroke key;
        std::vector<KeyInput> want;
    };
    const Case cases[] = {
        {KeyStroke::named(K::enter), {{0x0D, 0, 0}, {0x0D, 0, 2}}},
        // The control key pressed first and released last.
        {KeyStroke::named(K::ctrl_a), {{0x11, 0, 0}, {0x41, 0, 0}, {0x41, 0, 2}, {0x11, 0, 2}}},
        {KeyStroke::named(K::ctrl_c), {{0x11, 0, 0}, {0x43, 0, 0}, {0x43, 0, 2}, {0x11, 0, 2}}},
        {KeyStroke::named(K::up), {{0x26, 0, 1}, {0x26, 0, 3}}},
        {KeyStroke::named(K::page_down), {{0x22, 0, 1}, {0x22, 0, 3}}},
        {KeyStroke::named(K::home), {{0x24, 0, 1}, {0x24, 0, 3}}},
        {KeyStroke::of_char(U'ş'), {{0, 0x015F, 4}, {0, 0x015F, 6}}},
        // Above U+FFFF: the high surrogate pressed and released first.
        {KeyStroke::of_char(U'\U0001F600'), {{0, 0xD83D, 4}, {0, 0xD83D, 6}, {0, 0xDE00, 4}, {0, 0xDE00, 6}}},
    };
    for (const Case& c : cases) EXPECT_EQ(key_inputs(c.key), c.want) << key_stroke_name(c.key);
}

TEST(WindowText, BufferSizeAndDecoding) {
    EXPECT_EQ(window_text_buffer_units(0), 1u);
    EXPECT_EQ(window_text_buffer_units(0xFFFFF), 0x100000u);
    EXPECT_EQ(window_text_buffer_units(0x100000), 0x100001u);
    EXPECT_EQ(window_text_buffer_units(0x7FFFFFFF), 0x100001u);

    const std::u16string buffer =
        u"ab\xD800"
        u"cd";
    EXPECT_EQ(decode_window_text(buffer, 2), "ab");
    EXPECT_EQ(decode_window_text(buffer, 4),
              "ab\xEF\xBF\xBD"
              "c");  // an unpaired surrogate becomes U+FFFD
    EXPECT_EQ(decode_window_text(buffer, 99),
              "ab\xEF\xBF\xBD"
              "cd");  // never past the buffer
}

// A chain of `depth` nested panes below a window; gives the indices top first.
std::vector<int> nested_chain(ScriptedDesktop& desktop, int depth) {
    std::vector<int> chain{desktop.add_tree(Spec{"Window", "Top"})};
    for (int i = 0; i < depth; ++i) chain.push_back(desktop.add_tree(Spec{"Pane", "P"}, chain.back()));
    return chain;
}

TEST(Climbs, TargetFoundWithinTheComparisonBound) {
    struct Case {
        std::size_t limit;
        int levels_below;  // how far below the target the climb starts
        bool want;
    };
    // The point test compares 8 elements, the focus test 40.
    const Case cases[] = {{8, 0, true}, {8, 7, true}, {8, 8, false}, {40, 39, true}, {40, 40, false}};
    for (const Case& c : cases) {
        ScriptedDesktop desktop;
        const std::vector<int> chain = nested_chain(desktop, 45);
        const int target = chain[2];
        const int start = target + c.levels_below;
        auto same = [&](const ElementHandle& h) { return std::optional<bool>(ScriptedDesktop::index_of(h) == target); };
        EXPECT_EQ(climb_finds_target(desktop, desktop.handle(start), c.limit, same), c.want)
            << c.limit << " " << c.levels_below;
    }
}

TEST(Climbs, DesktopAndFailedComparisonsEndTheClimb) {
    ScriptedDesktop desktop;
    const std::vector<int> chain = nested_chain(desktop, 3);
    const int bottom = chain.back();
    int compared = 0;
    auto never = [&](const ElementHandle&) {
        ++compared;
        return std::optional<bool>(false);
    };
    EXPECT_FALSE(climb_finds_target(desktop, desktop.handle(bottom), 40, never));
    EXPECT_EQ(compared, 4);  // the chain only: the desktop is never compared with the target

    // A failed comparison with the target counts as not equal; the climb goes on and finds it above.
    auto flaky = [&](const ElementHandle& h) -> std::optional<bool> {
        if (ScriptedDesktop::index_of(h) == bottom) return std::nullopt;
        return ScriptedDesktop::index_of(h) == chain[1];
    };
    EXPECT_TRUE(climb_finds_target(desktop, desktop.handle(bottom), 8, flaky));

    // A failed comparison with the desktop ends with false.
    desktop.comparison_fails_for = chain[2];
    auto top = [&](const ElementHandle& h) { return std::optional<bool>(ScriptedDesktop::index_of(h) == chain[0]); };
    EXPECT_FALSE(climb_finds_target(desktop, desktop.handle(bottom), 8, top));
}

TEST(ScrollContainer, ListOrTreeWithinTwelveElseTheThirteenth) {
    struct Case {
        int list_at;  // position of the List above the parent (0: the parent itself), -1: none
        int want;     // position of the chosen container
    };
    for (const Case& c : {Case{0, 0}, Case{11, 11}, Case{13, 12}, Case{-1, 12}, Case{20, 12}}) {
        ScriptedDesktop desktop;
        // Built top down: 30 panes, the parent at the bottom.
        std::vector<int> chain{desktop.add_tree(Spec{"Window", "Top"})};
        for (int i = 0; i < 30; ++i) chain.push_back(desktop.add_tree(Spec{"Pane", "P"}, chain.back()));
        const int parent = chain.back();
        if (c.list_at >= 0) desktop.element(parent - c.list_at).spec.type = "List";
        auto found = scroll_container(desktop, desktop.handle(parent));
        ASSERT_TRUE(found) << c.list_at;
        EXPECT_EQ(ScriptedDesktop::index_of(*found), parent - c.want) << c.list_at;
    }
    // A walk that runs out of parents cannot scroll this way; one that meets a vanished element says so.
    ScriptedDesktop shallow;
    const int pane = shallow.add_tree(Spec{"Pane", "P"});
    EXPECT_EQ(scroll_container(shallow, shallow.handle(pane)).error(),
              AgentError::make(ErrorCode::UnsupportedAction, "Eleman bu yolu desteklemiyor: ScrollItem."));
    ScriptedDesktop vanishing;
    const int top = vanishing.add_tree(Spec{"Window", "Top"});
    const int middle = vanishing.add_tree(Spec{"Pane", "P"}, top);
    const int bottom = vanishing.add_tree(Spec{"Pane", "P"}, middle);
    vanishing.element(middle).gone = true;
    EXPECT_EQ(scroll_container(vanishing, vanishing.handle(bottom)).error().code, ErrorCode::ElementGone);
}

TEST(ScrollSteps, StopsOnScreenAtTheEndOrOnAFailure) {
    struct Script {
        int visible_after = -1;  // scroll steps until the element shows; -1 never
        double percent_step = 1.0;
        bool fail_scroll = false;
    };
    auto run = [](Script s, int& scrolls) {
        scrolls = 0;
        double percent = 0;
        return scroll_until_on_screen(ScrollCalls{[&] { return s.visible_after >= 0 && scrolls >= s.visible_after; },
                                                  [&]() -> std::optional<double> { return percent; },
                                                  [&]() -> std::expected<void, AgentError> {
                                                      if (s.fail_scroll)
                                                          return std::unexpected(
                                                              AgentError::make(ErrorCode::ElementDisabled, "x"));
                                                      ++scrolls;
                                                      percent += s.percent_step;
                                                      return {};
                                                  }});
    };
    int scrolls = 0;
    EXPECT_TRUE(run({3}, scrolls));
    EXPECT_EQ(scrolls, 3);
    // The list reaches its end before the element shows: one last check, then "Scroll".
    auto end = run({-1, 25.0}, scrolls);
    EXPECT_EQ(scrolls, 4);
    EXPECT_EQ(end.error(), unsupported_way_error("Scroll"));
    // Never more than 200 steps.
    EXPECT_FALSE(run({-1, 0.0}, scrolls));
    EXPECT_EQ(scrolls, 200);
    EXPECT_EQ(run({-1, 1.0, true}, scrolls).error().code, ErrorCode::ElementDisabled);
}

TEST(LegacyFallback, OnlyForExpandCollapseRefusedAsUnsupported) {
    const AgentError unsupported = unsupported_way_error("ExpandCollapse");
    const AgentError disabled = AgentError::make(ErrorCode::ElementDisabled, "Hedef eleman şu an etkin değil.");
    EXPECT_TRUE(legacy_fallback_applies(PatternAction::Kind::expand, unsupported));
    EXPECT_TRUE(legacy_fallback_applies(PatternAction::Kind::collapse, unsupported));
    EXPECT_FALSE(legacy_fallback_applies(PatternAction::Kind::expand, disabled));
    EXPECT_FALSE(legacy_fallback_applies(PatternAction::Kind::invoke, unsupported));
    // The toggle decision itself: expanded-only needs a toggle to collapse, none to expand.
    EXPECT_EQ(legacy_expand_toggle(0x200, true), false);
    EXPECT_EQ(legacy_expand_toggle(0x200, false), true);
    EXPECT_EQ(legacy_expand_toggle(0x600, true), std::unexpected(unsupported));
    EXPECT_EQ(legacy_expand_toggle(0, false), std::unexpected(unsupported));
}

}  // namespace
