// The fake backend's actions, input and clipboard: what each call changes in the world, which call key it logs
// (and so which reactions it fires), and where it refuses, over one small desktop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend/fake/effects.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace de = desktop_event;

// Process 2's window lies over the right part of process 1's main window (processes are hit in list order).
// In main: buttons, an edit with a window of its own, outline items, labels to click, a child window `child`
// holding `inner` and `deep`, an `overlay` label over `deep`, and a pair `odd`/`oddRight` that tells a centre
// rounded toward zero from one rounded up. Behind main: the dialog `dlg` and an untagged window.
const std::string actions_desktop = R"({
  "foregroundPid": 1,
  "processes": [
    {"pid": 2, "name": "other.exe", "windows": [
      {"controlType": "Window", "className": "Cover", "tag": "cover", "bounds": [300, 0, 100, 100]}]},
    {"pid": 1, "name": "his.exe", "windows": [
      {"controlType": "Window", "className": "Main", "tag": "main", "bounds": [0, 0, 400, 300], "children": [
        {"controlType": "Button", "className": "Button", "tag": "save", "bounds": [10, 10, 80, 20], "patterns": ["Invoke"]},
        {"controlType": "Button", "className": "Button", "tag": "off", "enabled": false, "bounds": [10, 40, 80, 20]},
        {"controlType": "Edit", "className": "Edit", "tag": "edit", "hasHwnd": true, "bounds": [10, 70, 100, 20],
         "patterns": ["Value", "ScrollItem"], "value": "eski",
         "messages": {"WM_GETTEXT": "Ad Soyad", "WM_COPY": "kopya", "CTRL_C": "ctrl kopya"}},
        {"controlType": "ComboBox", "className": "Combo", "tag": "combo", "bounds": [120, 70, 100, 20],
         "patterns": ["ExpandCollapse", "SelectionItem", "Value"]},
        {"controlType": "TreeItem", "className": "Outline", "tag": "outline", "legacyRole": 36,
         "providerDescription": "fake: MSAA Proxy", "legacyState": 1024},
        {"controlType": "TreeItem", "className": "Outline", "tag": "mixed", "legacyRole": 36,
         "providerDescription": "MSAA Proxy", "legacyState": 1536},
        {"controlType": "TreeItem", "className": "Outline", "tag": "native", "legacyRole": 36,
         "providerDescription": "native provider", "legacyState": 1024},
        {"controlType": "Text", "className": "Label", "tag": "far", "visible": false, "patterns": ["ScrollItem"]},
        {"controlType": "Text", "className": "Label", "tag": "below", "visible": false, "bounds": [10, 500, 50, 10],
         "patterns": ["ScrollItem"]},
        {"controlType": "Text", "className": "Label", "tag": "covered", "bounds": [290, 10, 50, 20]},
        {"controlType": "Pane", "className": "Backdrop", "tag": "backdrop", "bounds": [10, 150, 200, 100]},
        {"controlType": "Pane", "className": "Child", "tag": "child", "hasHwnd": true, "bounds": [10, 150, 200, 100],
         "children": [
          {"controlType": "Text", "className": "Label", "tag": "inner", "bounds": [20, 160, 50, 10]},
          {"controlType": "Text", "className": "Label", "tag": "deep", "bounds": [150, 200, 50, 40]}]},
        {"controlType": "Text", "className": "Label", "tag": "overlay", "bounds": [140, 190, 50, 100]},
        {"controlType": "Text", "className": "Label", "tag": "odd", "bounds": [100, 250, 5, 3]},
        {"controlType": "Text", "className": "Label", "tag": "oddRight", "bounds": [103, 250, 10, 10]},
        {"controlType": "Text", "className": "Label", "tag": "fixed", "focusable": false}]},
      {"controlType": "Window", "className": "Dialog", "tag": "dlg", "bounds": [50, 50, 100, 100], "children": [
        {"controlType": "Button", "className": "Button", "tag": "dlgOk"}]},
      {"controlType": "Window", "className": "Plain", "bounds": [0, 0, 10, 10]}]}
  ]})";

AgentError unsupported(const std::string& way) {
    return AgentError::make(ErrorCode::UnsupportedAction, "Eleman bu yolu desteklemiyor: " + way + ".");
}
const AgentError bad_offset = AgentError::make(ErrorCode::BadRequest, "offsetPx hedefin sınırları dışında.");
const AgentError action_error =
    AgentError::make(ErrorCode::Backend, "Eleman artık yok (sahte: eylem yapıldı, çağrı hata döndü).");

template <class T>
std::optional<AgentError> error_of(const std::expected<T, AgentError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

// One backend over a fresh world of `fixture`; references are issued by tag, the call log is taken piecewise.
class FakeActions : public ::testing::Test {
protected:
    explicit FakeActions(const std::string& fixture = actions_desktop) : world(load(fixture)), backend(world) {}

    static std::shared_ptr<SharedFakeWorld> load(const std::string& text) {
        auto fixture = read_fixture_text(text);
        EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
        return make_shared_fake_world(fixture.value_or(Fixture{}));
    }

    NodeIndex index_of(const std::string& tag) {
        std::lock_guard lock(world->mutex);
        const auto index = find_node_by_tag(world->world.nodes, tag);
        EXPECT_TRUE(index.has_value()) << tag;
        return index.value_or(0);
    }
    std::string ref(const std::string& tag) {
        const NodeIndex index = index_of(tag);
        return backend.refs().issue(index, std::chrono::steady_clock::now());
    }
    FixtureNode node(const std::string& tag) {
        const NodeIndex index = index_of(tag);
        std::lock_guard lock(world->mutex);
        return world->world.nodes.at(index).element;
    }
    void change(const std::function<void(FakeWorld&)>& edit) {
        std::lock_guard lock(world->mutex);
        edit(world->world);
    }
    void apply(Effect effect) {
        change([&](FakeWorld& w) { apply_effect(w, std::move(effect), std::chrono::steady_clock::now()); });
    }
    void react(std::string on, std::vector<Effect> effects, bool repeat = false) {
        change([&](FakeWorld& w) { w.reactions.push_back(Reaction{std::move(on), std::move(effects), repeat}); });
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(world->mutex);
        return std::exchange(world->world.call_log, {});
    }
    // A subscriber for every kind of event; `events` takes what it received so far.
    DesktopEventReceiver subscribe() {
        auto [sender, receiver] = make_channel<DesktopEvent>();
        change([&](FakeWorld& w) {
            w.subscribers.push_back(FakeSubscriber{99, WatchFilter{true, true, true, true, true, true}, sender});
        });
        return std::move(receiver);
    }
    static std::vector<DesktopEvent::Kind> events(DesktopEventReceiver& receiver) {
        std::vector<DesktopEvent::Kind> kinds;
        while (auto event = receiver.try_recv()) kinds.push_back(std::move(event->kind));
        return kinds;
    }

    std::shared_ptr<SharedFakeWorld> world;
    FakeBackend backend;
};

// ---- every element operation ----

TEST_F(FakeActions, EveryElementOperationChecksProcessAndReferenceFirst) {
    using Call = std::function<std::optional<AgentError>(FakeBackend&, const std::string&)>;
    const std::vector<std::pair<std::string, Call>> operations = {
        {"act_by_pattern",
         [](FakeBackend& b, const std::string& r) {
             return error_of(b.act_by_pattern(1, r, PatternAction::invoke()));
         }},
        {"bring_into_view", [](FakeBackend& b, const std::string& r) { return error_of(b.bring_into_view(1, r)); }},
        {"close_window", [](FakeBackend& b, const std::string& r) { return error_of(b.close_window(1, r)); }},
        {"post_click", [](FakeBackend& b, const std::string& r) { return error_of(b.post_click(1, r)); }},
        {"post_click_at",
         [](FakeBackend& b, const std::string& r) {
             return error_of(b.post_click_at(1, r, ClickKind::click, OffsetPx{-1, -1}));
         }},
        {"point_hits_target",
         [](FakeBackend& b, const std::string& r) {
             return error_of(b.point_hits_target(1, r, OffsetPx{-1, -1}));
         }},
        {"send_mouse_click",
         [](FakeBackend& b, const std::string& r) { return error_of(b.send_mouse_click(1, r, ClickKind::click, {})); }},
        {"post_set_text", [](FakeBackend& b, const std::string& r) { return error_of(b.post_set_text(1, r, "x")); }},
        {"read_value_pattern",
         [](FakeBackend& b, const std::string& r) { return error_of(b.read_value_pattern(1, r)); }},
        {"send_get_text", [](FakeBackend& b, const std::string& r) { return error_of(b.send_get_text(1, r)); }},
        {"keyboard_focus_in_target",
         [](FakeBackend& b, const std::string& r) { return error_of(b.keyboard_focus_in_target(1, r)); }},
        {"set_focus", [](FakeBackend& b, const std::string& r) { return error_of(b.set_focus(1, r)); }},
        {"send_copy_message", [](FakeBackend& b, const std::string& r) { return error_of(b.send_copy_message(1, r)); }},
    };
    const std::string edit = ref("edit");
    const std::string cover = ref("cover");  // issued, but of process 2
    const std::string not_issued = fake_ref_text(index_of("save"));
    // The child window's children are replaced: the reference is now of a removed element.
    const std::string gone = ref("inner");
    apply(Effect{effect::SetChildren{"child", {}}});

    for (const auto& [name, call] : operations) {
        EXPECT_EQ(call(backend, not_issued)->code, ErrorCode::UnknownRef) << name;
        EXPECT_EQ(call(backend, cover)->code, ErrorCode::UnknownRef) << name;
        EXPECT_EQ(call(backend, "bogus")->code, ErrorCode::UnknownRef) << name;
        EXPECT_EQ(call(backend, gone)->code, ErrorCode::ElementGone) << name;
    }
    apply(Effect{effect::Exit{1}});
    for (const auto& [name, call] : operations) EXPECT_EQ(call(backend, edit)->code, ErrorCode::TargetGone) << name;
    // Nothing got as far as a call key.
    EXPECT_THAT(calls(), IsEmpty());
}

// ---- pattern actions ----

TEST_F(FakeActions, PatternActionsNeedTheirPatternAndLogTheirKey) {
    struct Case {
        std::string tag;
        PatternAction action;
        std::optional<AgentError> error;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"save", PatternAction::invoke(), {}, {"invoke:save"}},
        {"combo", PatternAction::select(), {}, {"select:combo"}},
        {"combo", PatternAction::expand(), {}, {"expand:combo"}},
        {"combo", PatternAction::collapse(), {}, {"collapse:combo"}},
        {"combo", PatternAction::invoke(), unsupported("Invoke"), {}},
        {"save", PatternAction::set_value("x"), unsupported("Value"), {}},
        {"save", PatternAction::select(), unsupported("SelectionItem"), {}},
        {"save", PatternAction::expand(), unsupported("ExpandCollapse"), {}},
        // Outline items seen through the proxy only when both the role and the provider say so, and only when
        // their state bits tell expanded from collapsed.
        {"native", PatternAction::expand(), unsupported("ExpandCollapse"), {}},
        {"mixed", PatternAction::collapse(), unsupported("ExpandCollapse"), {}},
        // A disabled element is refused before its patterns are looked at.
        {"off",
         PatternAction::invoke(),
         AgentError::make(ErrorCode::ElementDisabled, "Hedef eleman şu an etkin değil."),
         {"disabled:off"}},
        {"off",
         PatternAction::expand(),
         AgentError::make(ErrorCode::ElementDisabled, "Hedef eleman şu an etkin değil."),
         {"disabled:off"}},
    };
    for (const Case& c : cases) {
        auto result = backend.act_by_pattern(1, ref(c.tag), c.action);
        EXPECT_EQ(error_of(result), c.error) << c.tag << " " << pattern_of_action(c.action.kind);
        EXPECT_EQ(calls(), c.logged) << c.tag << " " << pattern_of_action(c.action.kind);
    }
}

TEST_F(FakeActions, SetValueChangesTheValueAndTellsTheTree) {
    DesktopEventReceiver receiver = subscribe();
    ASSERT_TRUE(backend.act_by_pattern(1, ref("edit"), PatternAction::set_value("yeni değer")));
    EXPECT_EQ(node("edit").value, "yeni değer");
    EXPECT_THAT(events(receiver), ElementsAre(DesktopEvent::Kind{de::TreeChanged{}}));
    EXPECT_THAT(calls(), ElementsAre("setValue:edit"));
    // The other actions leave the world to the reactions.
    ASSERT_TRUE(backend.act_by_pattern(1, ref("combo"), PatternAction::expand()));
    EXPECT_THAT(events(receiver), IsEmpty());
}

TEST_F(FakeActions, ProxyOutlineItemsToggleOnlyWhenNotAlreadyThere) {
    const std::string outline = ref("outline");
    struct Step {
        PatternAction action;
        std::uint32_t state_after;
        std::vector<std::string> logged;
    };
    const Step steps[] = {
        {PatternAction::expand(), 0x200, {"defaultAction:outline"}},
        {PatternAction::expand(), 0x200, {}},
        {PatternAction::collapse(), 0x400, {"defaultAction:outline"}},
        {PatternAction::collapse(), 0x400, {}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(backend.act_by_pattern(1, outline, step.action));
        EXPECT_EQ(node("outline").legacy_state, step.state_after);
        EXPECT_EQ(calls(), step.logged);
    }
}

TEST_F(FakeActions, ActionErrorFailsTheNextPatternActionAfterItsReactions) {
    const std::string save = ref("save");
    react("invoke:save", {Effect{effect::Rename{"save", "Kaydedildi"}}}, true);
    // Refused and emulated actions leave the error waiting.
    apply(Effect{effect::ActionError{}});
    EXPECT_EQ(error_of(backend.act_by_pattern(1, ref("combo"), PatternAction::invoke())), unsupported("Invoke"));
    EXPECT_EQ(error_of(backend.act_by_pattern(1, ref("off"), PatternAction::invoke()))->code,
              ErrorCode::ElementDisabled);
    EXPECT_TRUE(backend.act_by_pattern(1, ref("outline"), PatternAction::expand()));
    calls();

    EXPECT_EQ(error_of(backend.act_by_pattern(1, save, PatternAction::invoke())), action_error);
    EXPECT_EQ(node("save").name, "Kaydedildi");  // the action and its reaction happened
    EXPECT_THAT(calls(), ElementsAre("invoke:save"));
    EXPECT_TRUE(backend.act_by_pattern(1, save, PatternAction::invoke()));

    // An error set by the action's own reaction counts for that same call.
    react("select:combo", {Effect{effect::ActionError{}}});
    EXPECT_EQ(error_of(backend.act_by_pattern(1, ref("combo"), PatternAction::select())), action_error);
    EXPECT_TRUE(backend.act_by_pattern(1, ref("combo"), PatternAction::select()));
}

TEST_F(FakeActions, DisabledElementsComeBackOnceTheirTimeIsDue) {
    const std::string save = ref("save");
    apply(Effect{effect::DisableFor{"save", 0}});
    // Due at once: the action re-enables the element before it looks.
    EXPECT_TRUE(backend.act_by_pattern(1, save, PatternAction::invoke()));
    EXPECT_THAT(calls(), ElementsAre("invoke:save"));

    apply(Effect{effect::DisableFor{"save", 60'000}});
    EXPECT_EQ(error_of(backend.act_by_pattern(1, save, PatternAction::invoke()))->code, ErrorCode::ElementDisabled);
    EXPECT_THAT(calls(), ElementsAre("disabled:save"));
}

// ---- scrolling and closing ----

TEST_F(FakeActions, BringIntoViewShowsHiddenOrUnplacedElementsOnly) {
    struct Case {
        std::string tag;
        std::optional<AgentError> error;
        bool visible;
        std::optional<PixelRect> bounds;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"far", {}, true, PixelRect{0, 0, 200, 18}, {"scrollIntoView:far"}},
        {"below", {}, true, PixelRect{10, 500, 50, 10}, {"scrollIntoView:below"}},
        {"edit", {}, true, PixelRect{10, 70, 100, 20}, {}},
        {"save", unsupported("ScrollItem"), true, PixelRect{10, 10, 80, 20}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(backend.bring_into_view(1, ref(c.tag))), c.error) << c.tag;
        EXPECT_EQ(node(c.tag).visible, c.visible) << c.tag;
        EXPECT_EQ(node(c.tag).bounds, c.bounds) << c.tag;
        EXPECT_EQ(calls(), c.logged) << c.tag;
    }
}

TEST_F(FakeActions, CloseRemovesTheAddressedWindowTaggedOrNot) {
    DesktopEventReceiver receiver = subscribe();
    const NodeIndex plain = index_of("dlg") + 2;  // the untagged window after the dialog and its button
    const std::string plain_ref = backend.refs().issue(plain, std::chrono::steady_clock::now());
    ASSERT_TRUE(backend.close_window(1, plain_ref));
    EXPECT_THAT(calls(), ElementsAre("close:#" + std::to_string(plain)));
    EXPECT_THAT(events(receiver), ElementsAre(DesktopEvent::Kind{de::WindowClosed{plain + 1, "Plain"}},
                                              DesktopEvent::Kind{de::TreeChanged{}}));
    auto windows = backend.process_windows(1);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    EXPECT_EQ(windows->at(1).class_name, "Dialog");
    EXPECT_EQ(error_of(backend.close_window(1, plain_ref))->code, ErrorCode::ElementGone);

    // The dialog with its subtree goes, even while another element carries the same tag earlier in the arena.
    const NodeIndex dialog = index_of("dlg");
    const std::string ok = ref("dlgOk");
    change([](FakeWorld& w) { w.nodes[0].element.tag = "dlg"; });
    ASSERT_EQ(index_of("dlg"), 0u);
    ASSERT_TRUE(backend.close_window(1, backend.refs().issue(dialog, std::chrono::steady_clock::now())));
    EXPECT_EQ(error_of(backend.post_click(1, ok))->code, ErrorCode::ElementGone);
    EXPECT_EQ(backend.process_windows(1)->size(), 1u);
    EXPECT_EQ(backend.process_windows(2)->size(), 1u);  // the cover, though it carries the tag "dlg" now
}

TEST_F(FakeActions, AReactionOnTheCloseKeyAnswersInsteadOfTheDefaultClose) {
    FixtureNode confirm;
    confirm.control_type = "Window";
    confirm.class_name = "#32770";
    confirm.tag = "confirm";
    react("close:main", {Effect{effect::Open{1, confirm}}});
    ASSERT_TRUE(backend.close_window(1, ref("main")));
    EXPECT_THAT(calls(), ElementsAre("close:main"));
    auto windows = backend.process_windows(1);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 4u);
    EXPECT_EQ(windows->front().class_name, "#32770");
    EXPECT_EQ(windows->at(1).class_name, "Main");

    // The reaction was used up: the next close is the default one.
    ASSERT_TRUE(backend.close_window(1, ref("main")));
    EXPECT_EQ(backend.process_windows(1)->size(), 3u);

    // A reaction that closes the window itself.
    react("close:dlg", {Effect{effect::Close{"dlg"}}});
    ASSERT_TRUE(backend.close_window(1, ref("dlg")));
    EXPECT_EQ(backend.process_windows(1)->size(), 2u);
}

TEST_F(FakeActions, OnlyTopLevelWindowsOfTheCallersProcessClose) {
    for (const std::string tag : {"child", "save"}) {
        EXPECT_EQ(error_of(backend.close_window(1, ref(tag))), unsupported("WindowPattern.Close")) << tag;
    }
    EXPECT_THAT(calls(), IsEmpty());
    EXPECT_EQ(backend.process_windows(1)->size(), 3u);
}

// ---- clicks ----

TEST_F(FakeActions, PostClickNeedsAWindowOfItsOwn) {
    EXPECT_TRUE(backend.post_click(1, ref("edit")));
    EXPECT_EQ(error_of(backend.post_click(1, ref("save"))), unsupported("PostMessage"));
    EXPECT_THAT(calls(), ElementsAre("postClick:edit"));
}

TEST_F(FakeActions, PostedClicksLandOnlyWhereTheElementsWindowIsUnderThePoint) {
    struct Case {
        std::string tag;
        ClickKind kind;
        std::optional<OffsetPx> offset;
        std::optional<AgentError> error;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        // The offset must lie inside the element: 0 up to width and height, exclusive.
        {"edit", ClickKind::click, OffsetPx{100, 0}, bad_offset, {}},
        {"edit", ClickKind::click, OffsetPx{0, 20}, bad_offset, {}},
        {"edit", ClickKind::click, OffsetPx{-1, 5}, bad_offset, {}},
        {"edit", ClickKind::click, OffsetPx{0, 0}, {}, {"postClick:edit"}},
        {"edit", ClickKind::double_click, OffsetPx{99, 19}, {}, {"postDoubleClick:edit"}},
        // Without bounds there is nowhere to click, whatever the offset.
        {"far", ClickKind::double_click, OffsetPx{-5, -5}, unsupported("DoubleClick"), {}},
        // A top-level element takes the click at once, even under another process's window.
        {"main", ClickKind::click, OffsetPx{350, 50}, {}, {"postClick:main"}},
        {"save", ClickKind::right_click, {}, {}, {"postRightClick:save"}},
        // Another process's window lies over the centre; the left edge is still the target's.
        {"covered", ClickKind::click, {}, unsupported("Click"), {}},
        {"covered", ClickKind::click, OffsetPx{0, 0}, {}, {"postClick:covered"}},
        // The point hits a child window: it lies inside main, the backdrop's own window.
        {"backdrop", ClickKind::click, {}, {}, {"postClick:backdrop"}},
        {"inner", ClickKind::click, {}, {}, {"postClick:inner"}},
        // A label of main over the child window's element: main is not inside the child window.
        {"deep", ClickKind::right_click, {}, unsupported("RightClick"), {}},
        {"deep", ClickKind::right_click, OffsetPx{49, 0}, {}, {"postRightClick:deep"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(backend.post_click_at(1, ref(c.tag), c.kind, c.offset)), c.error) << c.tag;
        EXPECT_EQ(calls(), c.logged) << c.tag;
    }
}

TEST_F(FakeActions, PointHitsTargetWhenTheElementOrOneOfItsChildrenIsUnderThePoint) {
    struct Case {
        std::string tag;
        std::optional<OffsetPx> offset;
        std::expected<bool, AgentError> hits;
    };
    const Case cases[] = {
        {"save", {}, true},
        {"main", {}, true},  // the hit is a child of the target
        {"child", OffsetPx{10, 10}, true},
        {"edit", OffsetPx{100, 0}, std::unexpected(bad_offset)},
        {"edit", OffsetPx{0, 0}, true},
        {"covered", {}, false},
        {"covered", OffsetPx{0, 0}, true},
        {"backdrop", {}, false},  // the child window lies over it
        {"deep", {}, false},
        // The centre is rounded toward zero: 100 + 5 / 2 is 102, inside `odd`, left of `oddRight`.
        {"odd", {}, true},
        // Hidden or unplaced elements are hit by nothing, before the offset is looked at.
        {"far", OffsetPx{-1, -1}, false},
        {"below", OffsetPx{-1, -1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(backend.point_hits_target(1, ref(c.tag), c.offset), c.hits) << c.tag;
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(FakeActions, MouseClicksNeedTheInputWatchAndReportAnActionError) {
    const std::string save = ref("save");
    EXPECT_EQ(error_of(backend.send_mouse_click(1, save, ClickKind::click, {})),
              AgentError::make(ErrorCode::Internal, "Girdi izleyicisi kapalıyken fare gönderilmez."));
    EXPECT_THAT(calls(), IsEmpty());

    ASSERT_TRUE(backend.set_input_watch(true));
    EXPECT_TRUE(backend.send_mouse_click(1, save, ClickKind::double_click, OffsetPx{1000, 1000}));
    EXPECT_THAT(calls(), ElementsAre("mouseDoubleClick:save"));
    apply(Effect{effect::ActionError{}});
    EXPECT_EQ(error_of(backend.send_mouse_click(1, save, ClickKind::right_click, {})),
              AgentError::make(ErrorCode::Backend, "Fare sonrası hata (sahte)."));
    EXPECT_THAT(calls(), ElementsAre("mouseRightClick:save"));
    EXPECT_TRUE(backend.send_mouse_click(1, save, ClickKind::click, {}));
}

// ---- texts ----

TEST_F(FakeActions, PostedTextChangesTheValueWithoutATreeEvent) {
    DesktopEventReceiver receiver = subscribe();
    EXPECT_TRUE(backend.post_set_text(1, ref("edit"), "Ayşe"));
    EXPECT_EQ(node("edit").value, "Ayşe");
    EXPECT_EQ(error_of(backend.post_set_text(1, ref("combo"), "x")), unsupported("WM_SETTEXT"));
    EXPECT_EQ(node("combo").value, "");
    EXPECT_THAT(calls(), ElementsAre("setText:edit"));
    EXPECT_THAT(events(receiver), IsEmpty());
}

TEST_F(FakeActions, ValueAndWindowTextReads) {
    EXPECT_EQ(backend.read_value_pattern(1, ref("edit")).value(), std::optional<std::string>("eski"));
    EXPECT_EQ(backend.read_value_pattern(1, ref("combo")).value(), std::optional<std::string>(""));
    EXPECT_EQ(error_of(backend.read_value_pattern(1, ref("save"))), unsupported("Value"));

    EXPECT_EQ(backend.send_get_text(1, ref("edit")), "Ad Soyad");
    change([](FakeWorld& w) { w.nodes[*find_node_by_tag(w.nodes, "edit")].element.messages.erase("WM_GETTEXT"); });
    EXPECT_EQ(error_of(backend.send_get_text(1, ref("edit"))), unsupported("WM_GETTEXT"));
    change([](FakeWorld& w) { w.nodes[*find_node_by_tag(w.nodes, "save")].element.messages["WM_GETTEXT"] = "Kaydet"; });
    EXPECT_EQ(error_of(backend.send_get_text(1, ref("save"))), unsupported("WM_GETTEXT"));
    EXPECT_THAT(calls(), IsEmpty());
}

// ---- focus and keys ----

TEST_F(FakeActions, KeyboardFocusIsInTheElementOrBelowIt) {
    struct Case {
        std::optional<std::uint32_t> foreground;
        std::optional<std::string> focused;
        std::string asked;
        KeyboardFocus focus;
    };
    const Case cases[] = {
        {1, "inner", "inner", {true, true}},  {1, "inner", "child", {true, true}},
        {1, "inner", "main", {true, true}},   {1, "child", "inner", {true, false}},
        {1, "save", "child", {true, false}},  {std::nullopt, {}, "main", {true, false}},
        {2, "inner", "child", {false, true}},
    };
    for (const Case& c : cases) {
        change([&](FakeWorld& w) {
            w.foreground_pid = c.foreground;
            for (FakeNode& n : w.nodes) n.element.focused = false;
            if (c.focused) w.nodes[*find_node_by_tag(w.nodes, *c.focused)].element.focused = true;
        });
        EXPECT_EQ(backend.keyboard_focus_in_target(1, ref(c.asked)), c.focus) << c.asked;
    }
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(FakeActions, SetFocusMovesFocusAndForegroundUnlessTheElementTakesNone) {
    change([](FakeWorld& w) {
        w.foreground_pid = 2;
        w.nodes[*find_node_by_tag(w.nodes, "save")].element.focused = true;
    });
    ASSERT_TRUE(backend.set_focus(1, ref("fixed")));
    EXPECT_TRUE(node("save").focused);
    EXPECT_EQ(world->world.foreground_pid, std::optional<std::uint32_t>(2));

    ASSERT_TRUE(backend.set_focus(1, ref("edit")));
    EXPECT_TRUE(node("edit").focused);
    EXPECT_FALSE(node("save").focused);
    EXPECT_EQ(world->world.foreground_pid, std::optional<std::uint32_t>(1));
    EXPECT_THAT(calls(), ElementsAre("setFocus:fixed", "setFocus:edit"));
}

TEST_F(FakeActions, TypingAfterSelectAllReplacesTheFocusedValue) {
    // Select-all before anything has focus waits for the first character typed into a focused element.
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::ctrl_a)));
    ASSERT_TRUE(backend.send_key(KeyStroke::of_char(U'x')));
    EXPECT_TRUE(world->world.select_all_pending);
    EXPECT_THAT(calls(), ElementsAre("key:Ctrl+A:", "key:Char:"));

    ASSERT_TRUE(backend.set_focus(1, ref("edit")));
    calls();
    for (char32_t c : std::u32string(U"Şu 𝄞")) ASSERT_TRUE(backend.send_key(KeyStroke::of_char(c)));
    EXPECT_EQ(node("edit").value, "Şu 𝄞");
    EXPECT_FALSE(world->world.select_all_pending);
    for (char32_t c : std::u32string(U"!")) ASSERT_TRUE(backend.send_key(KeyStroke::of_char(c)));
    EXPECT_EQ(node("edit").value, "Şu 𝄞!");
    // Keys that move or confirm change nothing here.
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::enter)));
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::page_down)));
    EXPECT_EQ(node("edit").value, "Şu 𝄞!");
    EXPECT_THAT(calls(), ElementsAre("key:Char:edit", "key:Char:edit", "key:Char:edit", "key:Char:edit",
                                     "key:Char:edit", "key:Enter:edit", "key:PageDown:edit"));
}

TEST_F(FakeActions, CopyKeyFillsTheClipboardFromTheFocusedElement) {
    change([](FakeWorld& w) { w.clipboard = FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 41}; });
    // Nothing focused, or an element without a copy answer: the clipboard stays.
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::ctrl_c)));
    ASSERT_TRUE(backend.set_focus(1, ref("save")));
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::ctrl_c)));
    EXPECT_EQ(backend.clipboard_sequence(), 41u);

    ASSERT_TRUE(backend.set_focus(1, ref("edit")));
    ASSERT_TRUE(backend.send_key(KeyStroke::named(KeyStroke::Kind::ctrl_c)));
    EXPECT_EQ(world->world.clipboard, (FixtureClipboard{1, "ctrl kopya", {"CF_UNICODETEXT"}, 42}));
    EXPECT_THAT(calls(),
                ElementsAre("key:Ctrl+C:", "setFocus:save", "key:Ctrl+C:save", "setFocus:edit", "key:Ctrl+C:edit"));
}

TEST_F(FakeActions, KeysGoWithoutTheInputWatchAndReportAnActionErrorAfterTheStroke) {
    ASSERT_TRUE(backend.set_focus(1, ref("edit")));
    apply(Effect{effect::ActionError{}});
    EXPECT_EQ(error_of(backend.send_key(KeyStroke::of_char(U'z'))),
              AgentError::make(ErrorCode::Backend, "Girdi sonrası hata (sahte: tuş gitti, çağrı hata döndü)."));
    EXPECT_EQ(node("edit").value, "eskiz");
    EXPECT_TRUE(backend.send_key(KeyStroke::of_char(U'z')));
    EXPECT_EQ(node("edit").value, "eskizz");
}

TEST_F(FakeActions, UserInputCountsOnlyWhileTheWatchRuns) {
    apply(Effect{effect::UserInput{}});
    EXPECT_FALSE(backend.user_input_seen());
    ASSERT_TRUE(backend.set_input_watch(true));  // starting clears what came before
    EXPECT_FALSE(backend.user_input_seen());
    apply(Effect{effect::UserInput{}});
    EXPECT_TRUE(backend.user_input_seen());
    ASSERT_TRUE(backend.set_input_watch(false));
    EXPECT_FALSE(backend.user_input_seen());
    ASSERT_TRUE(backend.set_input_watch(true));
    EXPECT_FALSE(backend.user_input_seen());
}

// ---- clipboard ----

TEST_F(FakeActions, CopyMessageFillsTheClipboardOwnedByTheCaller) {
    EXPECT_EQ(backend.clipboard_sequence(), 0u);
    ASSERT_TRUE(backend.send_copy_message(1, ref("edit")));
    EXPECT_EQ(world->world.clipboard, (FixtureClipboard{1, "kopya", {"CF_UNICODETEXT"}, 1}));
    // A window without a copy answer is asked but copies nothing.
    ASSERT_TRUE(backend.send_copy_message(1, ref("child")));
    EXPECT_EQ(backend.clipboard_sequence(), 1u);
    EXPECT_EQ(error_of(backend.send_copy_message(1, ref("save"))), unsupported("WM_COPY"));
    EXPECT_THAT(calls(), ElementsAre("copy:edit", "copy:child"));
}

TEST_F(FakeActions, ClipboardTextIsReadOnlyFromTheCallersOwnClipboard) {
    struct Case {
        std::optional<FixtureClipboard> clipboard;
        ClipboardText read;
    };
    const Case cases[] = {
        {std::nullopt, {std::nullopt, 0, false}},
        {FixtureClipboard{1, "tablo\tmetni", {"CF_UNICODETEXT"}, 5}, {"tablo\tmetni", 5, true}},
        {FixtureClipboard{1, std::nullopt, {"CF_BITMAP"}, 6}, {std::nullopt, 6, true}},
        {FixtureClipboard{2, "başkasının", {"CF_UNICODETEXT"}, 7}, {std::nullopt, 7, false}},
        {FixtureClipboard{std::nullopt, "sahipsiz", {"CF_UNICODETEXT"}, 8}, {std::nullopt, 8, false}},
    };
    for (const Case& c : cases) {
        change([&](FakeWorld& w) { w.clipboard = c.clipboard; });
        EXPECT_EQ(backend.read_clipboard_text(1), c.read);
        EXPECT_THAT(calls(), ElementsAre("clipboardRead"));
    }
}

TEST_F(FakeActions, RestorePutsTheUsersClipboardBackOnlyOverTheTargetsUntouchedCopy) {
    const FixtureClipboard users{7, "kullanıcının metni", {"CF_UNICODETEXT", "HTML Format"}, 41};
    struct Case {
        std::string name;
        std::optional<FixtureClipboard> before_backup;
        std::function<void()> meanwhile;
        std::uint32_t expected_sequence;
        bool restored;
        std::optional<FixtureClipboard> after;
    };
    const auto copy = [this] { ASSERT_TRUE(backend.send_copy_message(1, ref("edit"))); };
    const FixtureClipboard copied{1, "kopya", {"CF_UNICODETEXT"}, 42};
    const Case cases[] = {
        {"written back", users, copy, 42, true, FixtureClipboard{7, users.text, users.formats, 43}},
        {"empty clipboard emptied again", std::nullopt, copy, 1, true, std::nullopt},
        {"another owner since", users,
         [&] {
             copy();
             apply(Effect{effect::Clipboard{"başka", 2}});
         },
         43, false, FixtureClipboard{2, "başka", {"CF_UNICODETEXT"}, 43}},
        {"changed since", users, copy, 41, false, copied},
        {"target never copied", users, [] {}, 41, false, users},
        {"no owner", users,
         [this] {
             apply(Effect{effect::Clipboard{"?", std::nullopt}});
         },
         42, false, FixtureClipboard{std::nullopt, "?", {"CF_UNICODETEXT"}, 42}},
        {"cleared", users, [this] { change([](FakeWorld& w) { w.clipboard.reset(); }); }, 41, false, std::nullopt},
    };
    for (const Case& c : cases) {
        change([&](FakeWorld& w) { w.clipboard = c.before_backup; });
        EXPECT_EQ(backend.backup_clipboard(), c.before_backup ? c.before_backup->sequence : 0u) << c.name;
        c.meanwhile();
        calls();
        EXPECT_EQ(backend.restore_clipboard(c.expected_sequence, 1), c.restored) << c.name;
        EXPECT_EQ(world->world.clipboard, c.after) << c.name;
        EXPECT_EQ(calls(), c.restored ? std::vector<std::string>{"clipboardRestore"} : std::vector<std::string>{})
            << c.name;
        // Restored or not, the backup is gone.
        EXPECT_FALSE(backend.clipboard_backup().has_value()) << c.name;
        EXPECT_EQ(error_of(backend.restore_clipboard(c.expected_sequence, 1)),
                  AgentError::make(ErrorCode::Internal, "Pano yedeği yok."))
            << c.name;
    }
}

TEST_F(FakeActions, ClipboardSequencesWrapAtTheTopOfTheirRange) {
    constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    change([](FakeWorld& w) { w.clipboard = FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, top - 1}; });
    ASSERT_EQ(backend.backup_clipboard(), top - 1);
    ASSERT_TRUE(backend.send_copy_message(1, ref("edit")));
    ASSERT_EQ(backend.clipboard_sequence(), top);
    EXPECT_EQ(backend.restore_clipboard(top, 1), true);
    EXPECT_EQ(world->world.clipboard, (FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 0}));
    ASSERT_TRUE(backend.send_copy_message(1, ref("edit")));
    EXPECT_EQ(backend.clipboard_sequence(), 1u);
}

TEST_F(FakeActions, ABackupBelongsToItsBackendUntilRestoredOrDiscarded) {
    change([](FakeWorld& w) { w.clipboard = FixtureClipboard{7, "ilk", {"CF_UNICODETEXT"}, 3}; });
    ASSERT_EQ(backend.backup_clipboard(), 3u);
    // A later backup replaces the earlier one.
    apply(Effect{effect::Clipboard{"ikinci", 7}});
    ASSERT_EQ(backend.backup_clipboard(), 4u);
    ASSERT_TRUE(backend.clipboard_backup().has_value());
    EXPECT_EQ(backend.clipboard_backup()->contents->text, std::optional<std::string>("ikinci"));

    // A backend made for a new worker holds none.
    FakeBackend successor(world);
    EXPECT_EQ(error_of(successor.restore_clipboard(4, 7))->code, ErrorCode::Internal);

    backend.discard_clipboard_backup();
    EXPECT_FALSE(backend.clipboard_backup().has_value());
    EXPECT_EQ(error_of(backend.restore_clipboard(4, 7))->code, ErrorCode::Internal);
    EXPECT_EQ(world->world.clipboard->text, std::optional<std::string>("ikinci"));
    EXPECT_THAT(calls(), IsEmpty());
}

}  // namespace
