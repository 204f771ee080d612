// The fake backend's reads of processes, windows and elements, over small fixture desktops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/fake/effects.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "core/logging.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using ::testing::ElementsAre;

std::shared_ptr<SharedFakeWorld> shared_world(const std::string& fixture_text) {
    auto fixture = read_fixture_text(fixture_text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return make_shared_fake_world(fixture.value_or(Fixture{}));
}

// Arena: 0 main window, 1 panel, 2 edit (focused), 3 ok button (over the edit), 4 MDI client, 5 Doc1, 6 Doc2
// (hidden), 7 a second, hidden window; 8 the other process's window, under the main window's top-left corner;
// 9 a third process that shares pid 10 and is never found.
const std::string desktop = R"({
  "foregroundPid": 20,
  "ownIntegrity": "high",
  "processes": [
    {"pid": 10, "name": "his.exe", "integrity": "low", "windows": [
      {"controlType": "Window", "className": "MainFrame", "tag": "main", "bounds": [0, 0, 800, 600],
       "windowKind": "dialog", "children": [
        {"controlType": "Pane", "className": "Panel", "tag": "panel", "bounds": [0, 0, 800, 300], "children": [
          {"controlType": "Edit", "className": "Edit", "tag": "edit", "hasHwnd": true, "focused": true,
           "bounds": [10, 10, 100, 20], "patterns": ["Value", "Text"],
           "messages": {"WM_GETTEXT": "a\tb\nc\r\n"}},
          {"controlType": "Button", "className": "Button", "tag": "ok", "bounds": [10, 10, 50, 20]}]},
        {"controlType": "Pane", "className": "MDIClient", "tag": "mdi", "hasHwnd": true, "bounds": [0, 300, 800, 300], "children": [
          {"controlType": "Window", "className": "Doc1", "hasHwnd": true},
          {"controlType": "Window", "className": "Doc2", "hasHwnd": true, "visible": false}]}]},
      {"controlType": "Window", "className": "Hidden", "tag": "hidden", "visible": false}]},
    {"pid": 20, "name": "other.exe", "tokenAccessDenied": true, "windows": [
      {"controlType": "Window", "className": "OtherFrame", "tag": "other", "bounds": [0, 0, 400, 400]}]},
    {"pid": 10, "name": "twin.exe", "windows": [{"controlType": "Window", "className": "Twin"}]}
  ]})";

std::vector<std::string> refs_of(const std::vector<ElementProps>& chain) {
    std::vector<std::string> refs;
    for (const ElementProps& props : chain) refs.push_back(props.ref);
    return refs;
}

TreeLimits limits(uint64_t max_nodes = 100, uint32_t depth = 8) { return TreeLimits{max_nodes, depth, false, false}; }

Effect open_window(uint32_t pid, const std::string& class_name, bool visible = true) {
    FixtureNode window;
    window.control_type = "Window";
    window.class_name = class_name;
    window.visible = visible;
    return Effect{effect::Open{pid, window}};
}

void apply(SharedFakeWorld& shared, Effect effect) {
    std::lock_guard lock(shared.mutex);
    apply_effect(shared.world, std::move(effect), std::chrono::steady_clock::now());
}

TEST(FakeBackendFactory, DescribesTheFakePlatformAndGivesEachWorkerItsOwnReferences) {
    auto world = shared_world(desktop);
    FakeBackendFactory factory(world);
    const PlatformInfo platform = factory.describe_platform();
    EXPECT_EQ(platform.name, "fake");
    EXPECT_EQ(platform.capabilities, capability_list());
    EXPECT_EQ(factory.event_source(), factory.event_source());
    ASSERT_NE(factory.event_source(), nullptr);

    auto first = factory.create_backend();
    auto second = factory.create_backend();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->backend_name(), "fake");
    auto chain = (*first)->read_focus_chain(10);
    ASSERT_TRUE(chain && *chain);
    EXPECT_EQ(refs_of(**chain), (std::vector<std::string>{"f0", "f1", "f2"}));
    // A backend made for a new worker knows none of the references of the one before it.
    EXPECT_TRUE((*first)->element_patterns(10, "f2").has_value());
    EXPECT_EQ((*second)->element_patterns(10, "f2").error().code, ErrorCode::UnknownRef);

    // The keep-awake switch only records.
    factory.keep_awake()->set_awake(true);
    factory.keep_awake()->set_awake(false);
    factory.keep_awake()->set_awake(true);
    EXPECT_EQ(factory.keep_awake_recorder()->recorded(), (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST(FakeBackend, ProcessesAndTheirWindows) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    auto processes = backend.list_processes();
    ASSERT_TRUE(processes);
    EXPECT_EQ(*processes, (std::vector<ProcessEntry>{{"his.exe", 10}, {"other.exe", 20}, {"twin.exe", 10}}));
    EXPECT_EQ(backend.own_integrity(), IntegrityLevel::high);
    EXPECT_EQ(backend.process_integrity(10), (TargetIntegrity{false, IntegrityLevel::low}));
    EXPECT_EQ(backend.process_integrity(20), (TargetIntegrity{true, IntegrityLevel::unknown}));

    auto windows = backend.process_windows(10);
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, (std::vector<TopWindow>{{"MainFrame", PixelRect{0, 0, 800, 600}, true, WindowKind::dialog},
                                                {"Hidden", std::nullopt, false, WindowKind::window}}));

    // An ended process: gone for every check, left out of the list; its pid twin is never found.
    apply(*world, Effect{effect::Exit{10}});
    EXPECT_FALSE(backend.process_alive(10));
    EXPECT_TRUE(backend.process_alive(20));
    EXPECT_FALSE(backend.process_alive(99));
    // The list shows every live entry as it stands, the twin too, though lookups by pid never reach it.
    EXPECT_EQ(*backend.list_processes(), (std::vector<ProcessEntry>{{"other.exe", 20}, {"twin.exe", 10}}));
    for (uint32_t pid : {10u, 99u}) {
        EXPECT_EQ(backend.process_integrity(pid).error().code, ErrorCode::TargetGone) << pid;
        EXPECT_EQ(backend.process_windows(pid).error().message,
                  "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.")
            << pid;
    }
}

TEST(FakeBackend, ReadTreeFindsItsRootByScope) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    auto root_ref = [&](uint32_t pid, TreeScope scope) -> std::string {
        auto read = backend.read_tree(pid, scope, limits(1, 0));
        return read ? read->root.props.ref
                    : std::string(error_code_str(read.error().code)) + " " + read.error().message;
    };
    // The newest visible window of the process, not the world's foreground process (20 here).
    EXPECT_EQ(root_ref(10, ForegroundScope{}), "f0");
    apply(*world, open_window(10, "Popup"));
    EXPECT_EQ(root_ref(10, ForegroundScope{}), "f10");
    EXPECT_EQ(root_ref(10, TopWindowScope{2}), "f7");
    EXPECT_EQ(root_ref(10, TopWindowScope{3}), "BACKEND_ERROR Pencere dizilişi okuma sırasında değişti.");
    EXPECT_EQ(root_ref(10, ElementScope{"f2"}),
              "UNKNOWN_REF Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");
    ASSERT_TRUE(backend.read_tree(10, TopWindowScope{1}, limits()));  // issues f2 among the others
    EXPECT_EQ(root_ref(10, ElementScope{"f2"}), "f2");
    EXPECT_EQ(root_ref(10, ElementScope{"f+2"}), "f2");
    EXPECT_EQ(root_ref(20, ElementScope{"f2"}),
              "UNKNOWN_REF Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");

    auto hidden_only = shared_world(R"({"processes":[{"pid":1,"name":"a.exe","windows":[
      {"controlType":"Window","visible":false}]}]})");
    FakeBackend hidden(hidden_only);
    auto none = hidden.read_tree(1, ForegroundScope{}, limits());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ErrorCode::Backend);
    EXPECT_EQ(none.error().message, "Hedef uygulamanın görünür bir penceresi yok.");
    EXPECT_EQ(hidden.read_tree(2, ForegroundScope{}, limits()).error().code, ErrorCode::TargetGone);
}

TEST(FakeBackend, SnapshotErrorsFailTreeReadsButNotPathReads) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    apply(*world, Effect{effect::SnapshotErrors{2}});
    const std::vector<EvidenceStep> path{{"MainFrame", std::nullopt, std::nullopt}};
    for (int i = 0; i < 2; ++i) {
        auto read = backend.read_tree(10, ForegroundScope{}, limits());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, ErrorCode::Backend);
        EXPECT_EQ(read.error().message, "Ağaç okunamadı (sahte: snapshotErrors).");
        EXPECT_EQ(backend.read_tree_by_path(10, path, limits())->size(), 1u);
    }
    EXPECT_TRUE(backend.read_tree(10, ForegroundScope{}, limits()));
}

TEST(FakeBackend, ReadNumbersCountFromOneAndCountFailedReads) {
    // Read 2 of the top-window scope closes the main window before it is found; read 3 opens a window for 10.
    auto world = shared_world(R"({"processes":[{"pid":10,"name":"his.exe","windows":[
        {"controlType":"Window","className":"MainFrame","tag":"main"}]}],
      "faults":{"beforeTopWindowSnapshot":{
        "2":[{"do":"close","tag":"main"}],
        "3":[{"do":"open","pid":10,"window":{"controlType":"Window","className":"Late"}}]},
       "beforePathSnapshot":{"1":[{"do":"open","pid":10,"window":{"controlType":"Window","className":"Late"}}]}}})");
    FakeBackend backend(world);
    EXPECT_EQ(backend.read_tree(99, TopWindowScope{0}, limits()).error().code, ErrorCode::TargetGone);  // read 1
    EXPECT_EQ(backend.read_tree(10, TopWindowScope{0}, limits()).error().code, ErrorCode::Backend);     // read 2
    auto third = backend.read_tree(10, TopWindowScope{0}, limits());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->root.props.class_name, "Late");
    EXPECT_EQ(world->world.top_window_reads, 3u);

    // The path map fires before the path is matched, so the window it opens is already found.
    auto reads = backend.read_tree_by_path(10, {{"Late", "Window", true}}, limits());
    ASSERT_TRUE(reads);
    EXPECT_EQ(reads->size(), 2u);
    EXPECT_EQ(world->world.path_reads, 1u);
}

TEST(FakeBackend, PathReadsFollowWindowClassesOnly) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    // Control types and handles of the steps are not compared.
    auto reads = backend.read_tree_by_path(
        10, {{"MainFrame", "Pane", false}, {"MDIClient", std::nullopt, false}, {"Doc1", "Edit", std::nullopt}},
        limits());
    ASSERT_TRUE(reads);
    ASSERT_EQ(reads->size(), 1u);
    EXPECT_EQ((*reads)[0].root.props.ref, "f5");
    // Path mode leaves the ancestors' control types empty.
    EXPECT_EQ((*reads)[0].ancestors, (std::vector<AncestorStep>{{"", "MainFrame"}, {"", "MDIClient"}}));
    EXPECT_TRUE(backend.element_patterns(10, "f5"));

    // Hidden windows and children without a window of their own do not match; an empty path matches nothing.
    EXPECT_TRUE(backend.read_tree_by_path(10, {{"Hidden", std::nullopt, std::nullopt}}, limits())->empty());
    EXPECT_TRUE(backend.read_tree_by_path(10, {{"MainFrame", {}, {}}, {"Panel", {}, {}}}, limits())->empty());
    EXPECT_TRUE(backend.read_tree_by_path(10, {}, limits())->empty());
    EXPECT_EQ(backend.read_tree_by_path(99, {}, limits()).error().code, ErrorCode::TargetGone);
}

TEST(FakeBackend, ElementChainsOfFocusPointAndHandle) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    using Chain = std::expected<std::optional<std::vector<ElementProps>>, AgentError>;
    auto refs = [](const Chain& chain) -> std::string {
        if (!chain) return std::string(error_code_str(chain.error().code));
        if (!*chain) return "none";
        std::string text;
        for (const std::string& ref : refs_of(**chain)) text += (text.empty() ? "" : " ") + ref;
        return text;
    };
    struct Case {
        std::string what;
        std::function<Chain()> call;
        std::string refs;
    };
    const std::vector<Case> cases = {
        {"focus in the process", [&] { return backend.read_focus_chain(10); }, "f0 f1 f2"},
        {"focus in another process", [&] { return backend.read_focus_chain(20); }, "none"},
        // The later of two overlapping children wins; the first listed process wins over the other's window.
        {"point on overlapping children", [&] { return backend.element_at_point(10, 20, 15); }, "f0 f1 f3"},
        {"point beside the button", [&] { return backend.element_at_point(10, 80, 15); }, "f0 f1 f2"},
        {"point on the other process's window", [&] { return backend.element_at_point(20, 5, 5); }, "none"},
        {"point outside every window", [&] { return backend.element_at_point(10, -1, 5); }, "none"},
        {"point of a gone process", [&] { return backend.element_at_point(99, 5, 5); }, "TARGET_GONE"},
        {"handle 0", [&] { return backend.element_for_window(10, 0); }, "none"},
        {"handle of the edit", [&] { return backend.element_for_window(10, 3); }, "f0 f1 f2"},
        {"handle of a child without a window", [&] { return backend.element_for_window(10, 4); }, "none"},
        {"handle of the top-level window", [&] { return backend.element_for_window(10, 1); }, "f0"},
        {"handle of another process", [&] { return backend.element_for_window(10, 9); }, "none"},
        {"handle outside the arena", [&] { return backend.element_for_window(10, 1000); }, "none"},
        {"handle of a gone process", [&] { return backend.element_for_window(99, 1); }, "TARGET_GONE"},
    };
    for (const Case& c : cases) EXPECT_EQ(refs(c.call()), c.refs) << c.what;

    // The newest window of a process is hit first; a removed element is no longer on the screen.
    FixtureNode cover;
    cover.control_type = "Window";
    cover.class_name = "Cover";
    cover.tag = "cover";
    cover.bounds = PixelRect{0, 0, 50, 50};
    apply(*world, Effect{effect::Open{10, cover}});
    EXPECT_EQ(refs(backend.element_at_point(10, 20, 15)), "f10");
    apply(*world, Effect{effect::Close{"cover"}});
    apply(*world, Effect{effect::SetChildren{"panel", {}}});
    EXPECT_EQ(refs(backend.element_at_point(10, 20, 15)), "f0 f1");
    EXPECT_EQ(refs(backend.element_for_window(10, 3)), "none");
    EXPECT_EQ(refs(backend.read_focus_chain(10)), "none");
}

TEST(FakeBackend, PatternsAndMessageProbesAnswerFromTheFixture) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    ASSERT_TRUE(backend.read_tree(10, ForegroundScope{}, limits()));
    EXPECT_EQ(*backend.element_patterns(10, "f2"), (std::vector<std::string>{"Value", "Text"}));

    const std::vector<ProbeMessage> both{ProbeMessage::wm_gettext, ProbeMessage::wm_copy};
    auto edit = backend.probe_window_message(10, "f2", both);
    ASSERT_TRUE(edit);
    EXPECT_EQ(*edit, (std::vector<MessageProbeResult>{message_probe_text(ProbeMessage::wm_gettext, "a\tb\nc\r\n"),
                                                      message_probe_failure(ProbeMessage::wm_copy, "no-change")}));
    EXPECT_EQ((*edit)[0].rows, 2u);
    EXPECT_EQ((*edit)[0].columns, 2u);
    EXPECT_EQ(*backend.probe_window_message(10, "f3", both),
              (std::vector<MessageProbeResult>{message_probe_failure(ProbeMessage::wm_gettext, "no-hwnd"),
                                               message_probe_failure(ProbeMessage::wm_copy, "no-hwnd")}));
    EXPECT_EQ(*backend.probe_window_message(10, "f5", both),
              (std::vector<MessageProbeResult>{message_probe_failure(ProbeMessage::wm_gettext, "timeout"),
                                               message_probe_failure(ProbeMessage::wm_copy, "no-change")}));

    // Reference errors, also after forget_refs and for a removed element.
    EXPECT_EQ(backend.probe_window_message(10, "x2", both).error().code, ErrorCode::UnknownRef);
    apply(*world, Effect{effect::SetChildren{"mdi", {}}});
    EXPECT_EQ(backend.element_patterns(10, "f5").error().code, ErrorCode::ElementGone);
    EXPECT_EQ(backend.element_patterns(10, "f5").error().message,
              "Eleman artık ekranda yok. Yeni bir anlık görüntü alın.");
    backend.forget_refs();
    EXPECT_EQ(backend.element_patterns(10, "f2").error().code, ErrorCode::UnknownRef);
}

TEST(FakeBackend, ClipboardShapeShowsOnlyTheTargetsOwnContent) {
    struct Case {
        std::string clipboard;  // the fixture's "clipboard" member, or empty for none
        ClipboardReading reading;
    };
    const std::vector<Case> cases = {
        {"", ClipboardReading{}},
        {R"({"ownerPid":10,"text":"Ad\tSoyad\r\nAyşe\tYılmaz\n","formats":["CF_UNICODETEXT","HTML Format"],"sequence":4})",
         ClipboardReading{10, 4, {"CF_UNICODETEXT", "HTML Format"}, TableShape{22, 2, 2}, {"Ad", "Soyad"}}},
        {R"({"ownerPid":10,"formats":["CF_BITMAP"],"sequence":5})", ClipboardReading{10, 5, {"CF_BITMAP"}, {}, {}}},
        {R"({"ownerPid":20,"text":"gizli","formats":["CF_UNICODETEXT"],"sequence":7})",
         ClipboardReading{20, 7, {}, {}, {}}},
        {R"({"text":"gizli","formats":["CF_UNICODETEXT"],"sequence":8})",
         ClipboardReading{std::nullopt, 8, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        const std::string clipboard = c.clipboard.empty() ? "" : R"(,"clipboard":)" + c.clipboard;
        auto world = shared_world(R"({"processes":[{"pid":10,"name":"a.exe"}])" + clipboard + "}");
        FakeBackend backend(world);
        auto reading = backend.read_clipboard_shape(10);
        ASSERT_TRUE(reading) << c.clipboard;
        EXPECT_EQ(*reading, c.reading) << c.clipboard;
    }
    auto history = shared_world(R"({"clipboardHistoryOn":true,"processes":[]})");
    EXPECT_TRUE(FakeBackend(history).clipboard_history_enabled());
    EXPECT_FALSE(FakeBackend(shared_world(desktop)).clipboard_history_enabled());
}

TEST(FakeBackend, ForegroundAndFocusSummary) {
    auto world = shared_world(desktop);
    FakeBackend backend(world);
    EXPECT_FALSE(*backend.foreground_in_target(10));
    EXPECT_TRUE(*backend.foreground_in_target(20));
    EXPECT_EQ(*backend.focused_element_summary(10), (FocusSummary{"Edit", "Edit"}));
    EXPECT_EQ(*backend.focused_element_summary(20), std::nullopt);

    auto anyone = shared_world(R"({"processes":[{"pid":1,"name":"a.exe"}]})");
    FakeBackend no_foreground(anyone);
    EXPECT_TRUE(*no_foreground.foreground_in_target(1));
    EXPECT_TRUE(*no_foreground.foreground_in_target(2));
    EXPECT_EQ(*no_foreground.focused_element_summary(1), std::nullopt);
}

TEST(FakeBackend, MdiChildrenAreTheVisibleWindowsOfTheClient) {
    auto world = shared_world(R"({"processes":[{"pid":1,"name":"a.exe","windows":[
      {"controlType":"Window","className":"Frame","children":[
        {"controlType":"Pane","className":"Outer","children":[
          {"controlType":"Pane","className":"Inner","children":[
            {"controlType":"Pane","className":"MDIClient","children":[
              {"controlType":"Window","className":"Doc1","hasHwnd":true},
              {"controlType":"Window","className":"Hidden","hasHwnd":true,"visible":false},
              {"controlType":"Pane","className":"NoWindow"},
              {"controlType":"Window","className":"Doc2","hasHwnd":true}]}]}]}]},
      {"controlType":"Window","className":"TooDeep","children":[
        {"controlType":"Pane","children":[{"controlType":"Pane","children":[{"controlType":"Pane","children":[
          {"controlType":"Pane","className":"MDIClient","children":[{"controlType":"Window","hasHwnd":true}]}]}]}]}]},
      {"controlType":"Window","className":"Nested","children":[
        {"controlType":"Window","className":"Child","children":[
          {"controlType":"Pane","className":"MDIClient","children":[{"controlType":"Window","hasHwnd":true}]}]}]}
    ]}]})");
    FakeBackend backend(world);
    EXPECT_EQ(*backend.mdi_child_classes(1, 0), (std::vector<std::string>{"Doc1", "Doc2"}));
    EXPECT_TRUE(backend.mdi_child_classes(1, 1)->empty());  // four levels down
    EXPECT_TRUE(backend.mdi_child_classes(1, 2)->empty());  // inside a nested window
    auto gone = backend.mdi_child_classes(1, 3);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().code, ErrorCode::Backend);
    EXPECT_EQ(gone.error().message, "Pencere dizilişi okuma sırasında değişti.");
    EXPECT_EQ(backend.mdi_child_classes(2, 0).error().code, ErrorCode::TargetGone);
}

TEST(FakeBackend, ElementWithPathNamesAncestorsAndKeepsTheReferenceAge) {
    auto world = shared_world(R"({"processes":[{"pid":1,"name":"a.exe","windows":[
      {"controlType":"Window","className":"Frame","tag":"frame","children":[
        {"controlType":"Pane","className":"Host","hasHwnd":true,"children":[
          {"controlType":"Group","className":"Box","children":[
            {"controlType":"Edit","className":"Field","tag":"field"}]}]}]},
      {"controlType":"Window","className":"Other"}]}]})");
    FakeBackend backend(world);
    ASSERT_TRUE(backend.read_tree(1, TopWindowScope{0}, limits()));
    auto with_path = backend.element_with_path(1, "f3");
    ASSERT_TRUE(with_path);
    EXPECT_EQ(with_path->element.ref, "f3");
    EXPECT_EQ(with_path->element.class_name, "Field");
    // Control types stop at the nearest ancestor with a window of its own: above it only classes are known.
    EXPECT_EQ(with_path->path, (std::vector<EvidenceStep>{
                                   {"Frame", std::nullopt, true}, {"Host", "Pane", true}, {"Box", "Group", false}}));
    EXPECT_TRUE(with_path->top_window_visible);
    ASSERT_TRUE(with_path->ref_age);

    // Asking again does not make the reference younger; a tree read does. The world's extra age is added.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto again = backend.element_with_path(1, "f3");
    EXPECT_GE(*again->ref_age, std::chrono::milliseconds(20));
    apply(*world, Effect{effect::AgeRefs{60000}});
    ASSERT_TRUE(backend.read_tree(1, TopWindowScope{0}, limits()));
    auto renewed = backend.element_with_path(1, "f3");
    EXPECT_GE(*renewed->ref_age, std::chrono::milliseconds(60000));
    EXPECT_LT(*renewed->ref_age, std::chrono::milliseconds(61000));

    // A window that is hidden or no longer listed for the process.
    apply(*world, Effect{effect::SetVisible{"frame", std::nullopt, false}});
    EXPECT_FALSE(backend.element_with_path(1, "f3")->top_window_visible);

    EXPECT_EQ(backend.element_with_path(1, "f9").error().code, ErrorCode::UnknownRef);
    apply(*world, Effect{effect::Exit{1}});
    EXPECT_EQ(backend.element_with_path(1, "f3").error().code, ErrorCode::TargetGone);
}

TEST(FakeBackend, ReadDelaysSleepWithoutTheWorldLock) {
    // Each call sleeps 300 ms once; meanwhile another thread changes the world, which the call must then see.
    auto world = shared_world(R"({"faults":{"nodeReadUs":300000},"processes":[{"pid":1,"name":"a.exe","windows":[
      {"controlType":"Window","className":"Frame","children":[
        {"controlType":"Pane","className":"Host","tag":"host","children":[
          {"controlType":"Edit","className":"Field","focused":true}]}]}]}]})");
    FakeBackend backend(world);
    ASSERT_TRUE(backend.read_focus_chain(1));  // issues f0 to f2 without a delay

    auto remove_field_meanwhile = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::unique_lock lock(world->mutex, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "the world stayed locked during the delay";
        if (lock) apply_effect(world->world, Effect{effect::SetChildren{"host", {}}}, std::chrono::steady_clock::now());
    };
    std::thread during_path(remove_field_meanwhile);
    auto path = backend.element_with_path(1, "f2");
    during_path.join();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().code, ErrorCode::ElementGone);

    {
        std::lock_guard lock(world->mutex);
        world->world.nodes[1].element.focused = true;
    }
    auto blur_meanwhile = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::unique_lock lock(world->mutex, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "the world stayed locked during the delay";
        if (lock) world->world.nodes[1].element.focused = false;
    };
    std::thread during_summary(blur_meanwhile);
    auto summary = backend.focused_element_summary(1);
    during_summary.join();
    EXPECT_EQ(*summary, std::nullopt);
}

TEST(FakeBackend, EachFaultKeyBelongsToItsOperations) {
    struct Case {
        std::string key;
        std::function<void(Backend&)> call;
    };
    const std::vector<Case> cases = {
        {"targets.list", [](Backend& b) { (void)b.list_processes(); }},
        {"snapshot", [](Backend& b) { (void)b.read_tree(10, ForegroundScope{}, limits()); }},
        {"snapshot", [](Backend& b) { (void)b.read_tree_by_path(10, {}, limits()); }},
        {"focusChain", [](Backend& b) { (void)b.read_focus_chain(10); }},
        {"elementFromPoint", [](Backend& b) { (void)b.element_at_point(10, 1, 1); }},
        {"elementFromHandle", [](Backend& b) { (void)b.element_for_window(10, 1); }},
        {"clipboardShape", [](Backend& b) { (void)b.read_clipboard_shape(10); }},
        {"act", [](Backend& b) { (void)b.act_by_pattern(10, "f0", PatternAction::invoke()); }},
    };
    for (const Case& c : cases) {
        auto world = shared_world(R"({"processes":[{"pid":10,"name":"a.exe","windows":[{"controlType":"Window"}]}],
                                      "faults":{"panicOn":[")" +
                                  c.key + R"("]}})");
        FakeBackend backend(world);
        try {
            c.call(backend);
            ADD_FAILURE() << c.key << " did not panic";
        } catch (const AgentPanic& panic) {
            EXPECT_EQ(std::string(panic.what()), "sahte arka uç: " + c.key + " için panik istendi");
        }
        // The other operations go on undisturbed; the world's lock was not held by the panic.
        for (const Case& other : cases) {
            if (other.key != c.key) {
                EXPECT_NO_THROW(other.call(backend)) << c.key << " / " << other.key;
            }
        }
    }
}

}  // namespace
