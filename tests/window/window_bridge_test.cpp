#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app_context.h"
#include "platform/window_bridge.h"
#include "window_permissions.h"

namespace helvo {
namespace {

using nlohmann::json;

TEST(WindowPermissions, LabelGlobCoversTheWholeLabel) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"auth-panel-*", "auth-panel-", true},
        {"auth-panel-*", "auth-panel-guided-capture", true},
        {"auth-panel-*", "auth-panel", false},
        {"report-*", "xreport-1", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " / " << c.label;
}

TEST(WindowPermissions, TableGrantsTheListedOperationsToThePagesWindowsOnly) {
    WindowPermissionTable table = default_window_permissions();
    EXPECT_EQ(table.grants().size(), 98u);
    for (const auto& [operation, grants] : table.grants()) {
        ASSERT_EQ(grants.size(), 1u) << operation;
        EXPECT_EQ(grants[0].window_patterns,
                  (std::vector<std::string>{"auth-panel-*", "capture-preview-*", "main", "report-*"}));
    }

    struct Case {
        const char* operation;
        const char* label;
        OriginKind origin;
        bool allowed;
    };
    const Case cases[] = {
        {"window.close", "main", OriginKind::local, true},
        {"window.close", "auth-panel-", OriginKind::local, true},
        {"event.listen", "report-r1", OriginKind::local, true},
        {"event.emit", "report-r1", OriginKind::local, true},
        {"dialog.save", "report-r1", OriginKind::local, true},
        {"window.maximize", "report-r1", OriginKind::local, false},
        {"window.set_title", "report-r1", OriginKind::local, false},
        {"updater.check", "capture-preview-7", OriginKind::local, true},
        {"webview.create_webview_window", "main", OriginKind::local, true},
        {"shell.open", "main", OriginKind::local, false},
        {"shell.execute", "main", OriginKind::local, false},
        {"window.close", "mainX", OriginKind::local, false},
        {"window.close", "Main", OriginKind::local, false},
        {"app.version", "main", OriginKind::remote, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.allows(c.operation, c.origin, c.label), c.allowed) << c.operation << " in " << c.label;
    }
}

TEST(WindowBridgeAddresses, OnlyTheApplicationsOwnOriginCounts) {
    const std::pair<const char*, bool> cases[] = {
        {"helvo://localhost/index.html", true},
        {"helvo://localhost", true},
        {"helvo://localhost/?reportRun=1", true},
        {"helvo://localhost.evil.example/", false},
        {"helvo://localhost@evil/", false},
        {"helvo://other/index.html", false},
        {"https://localhost/index.html", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [uri, own] : cases) EXPECT_EQ(platform::is_app_uri(uri), own) << uri;

    EXPECT_EQ(platform::app_uri_for("index.html?reportRun=a%20b"), "helvo://localhost/index.html?reportRun=a%20b");
    EXPECT_EQ(platform::app_uri_for("/index.html"), "helvo://localhost/index.html");
    EXPECT_EQ(platform::app_uri_for(""), "helvo://localhost/index.html");
    for (const char* outside : {"https://example.org/", "//example.org/x", "file:///etc/passwd", "javascript:alert(1)",
                                "\\\\host\\share", "index.html\nx"}) {
        EXPECT_FALSE(platform::app_uri_for(outside)) << outside;
    }
}

TEST(WindowBridgeAddresses, EventScriptCarriesNameAndPayloadAsLiterals) {
    EXPECT_EQ(platform::event_script("alarm:state", R"({"a":"</script>\"x"})"),
              R"(window.__helvoDeliver("alarm:state",{"a":"</script>\"x"});)");
}

// Records what the bridge asks of the platform.
class FakePlatform : public platform::WindowPlatform {
public:
    std::vector<std::string> labels{"main"};
    std::vector<std::pair<std::string, std::string>> evaluated;  // label, script
    std::vector<WindowSettings> created;
    std::vector<std::string> closed;
    std::vector<std::string> destroyed;
    std::vector<std::move_only_function<void()>> timers;
    platform::WindowBridge* bridge = nullptr;

    std::expected<void, std::string> create_window(const WindowSettings& settings) override {
        created.push_back(settings);
        labels.push_back(settings.label);
        return {};
    }
    std::expected<void, std::string> close_window(std::string_view label) override {
        closed.emplace_back(label);
        return {};
    }
    // Destroying a window ends it as a host does: the bridge hears of it while the window is still listed.
    void destroy_window(std::string_view label) override {
        destroyed.emplace_back(label);
        if (bridge) bridge->on_window_closed(label);
        std::erase(labels, std::string(label));
    }
    int loop_ended = 0;
    void end_loop() override { ++loop_ended; }
    void run_after(std::chrono::milliseconds delay, std::move_only_function<void()> work) override {
        EXPECT_EQ(delay, platform::WindowBridge::close_wait);
        timers.push_back(std::move(work));
    }
    // The waits that have passed, in the order they were set.
    void pass_time() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& work : due) work();
    }
    std::uint64_t keys_handed(std::string_view label) const override { return label == "report-1" ? 12 : 0; }
    std::expected<void, std::string> focus_window(std::string_view) override { return {}; }
    std::vector<std::string> window_labels() const override { return labels; }
    void evaluate_in_page(std::string_view label, const std::string& script) override {
        evaluated.emplace_back(std::string(label), script);
    }
    void show_message_dialog(std::string_view, platform::MessageDialogOptions options,
                             std::move_only_function<void(json)> done) override {
        done(options.message == "yes?");
    }
    void show_file_dialog(std::string_view, platform::FileDialogOptions, bool save,
                          std::move_only_function<void(json)> done) override {
        done(save ? json("/tmp/out.pdf") : json(nullptr));
    }
};

class SinkToBridge : public EventSink {
public:
    platform::WindowBridge* bridge = nullptr;
    void deliver_event(std::string_view name, std::string payload_json) override {
        bridge->deliver(name, payload_json);
    }
};

struct BridgeFixture : ::testing::Test {
    const AssetTable table{{}, {}, {}};
    AppContext context = generate_context(table);
    FakePlatform platform;
    std::shared_ptr<SinkToBridge> sink = std::make_shared<SinkToBridge>();
    std::shared_ptr<EventEmitter> emitter = std::make_shared<EventEmitter>(sink);
    std::vector<platform::InvokeRequest> routed;
    platform::WindowBridge bridge{context, platform, emitter,
                                  [this](platform::InvokeRequest request, platform::InvokeResponder respond) {
                                      routed.push_back(request);
                                      respond(platform::InvokeResult::success(json{{"echo", request.command}}));
                                  }};

    BridgeFixture() {
        sink->bridge = &bridge;
        platform.bridge = &bridge;
    }

    struct Answer {
        bool ok = false;
        json value;
    };

    Answer call(std::string label, std::string command, json args = json::object(),
                std::string page = "helvo://localhost/index.html") {
        std::optional<platform::InvokeResult> out;
        bridge.on_invoke(label, page, std::move(command), std::move(args),
                         [&](platform::InvokeResult r) { out = std::move(r); });
        EXPECT_TRUE(out) << "no answer";
        if (!out) return {};
        return {out->ok, json::parse(out->json_text)};
    }
};

TEST_F(BridgeFixture, ProgramCommandsReachTheRouterFromEveryWindowOfOurOrigin) {
    for (const char* label : {"main", "mainX", "report-1"}) {
        Answer r = call(label, "config_get", {{"key", "hbys"}});
        EXPECT_TRUE(r.ok) << label;
        EXPECT_EQ(r.value, json({{"echo", "config_get"}}));
    }
    ASSERT_EQ(routed.size(), 3u);
    EXPECT_EQ(routed[1].window_label, "mainX");
    EXPECT_EQ(routed[1].args, json({{"key", "hbys"}}));
}

TEST_F(BridgeFixture, PagesFromAnyOtherOriginCallNothing) {
    for (const char* page : {"file:///tmp/dropped.html", "https://example.org/", "helvo://elsewhere/", ""}) {
        Answer program = call("main", "crypto_get_master_key", json::object(), page);
        Answer builtin = call("main", "host:app.version", json::object(), page);
        EXPECT_FALSE(program.ok) << page;
        EXPECT_FALSE(builtin.ok) << page;
    }
    EXPECT_TRUE(routed.empty());
}

TEST_F(BridgeFixture, BuiltinsAreCheckedAgainstTheWindowsGrants) {
    EXPECT_EQ(call("main", "host:app.version").value, "0.8.3");
    EXPECT_EQ(call("auth-panel-", "host:app.name").value, "Helvo");

    Answer refused = call("mainX", "host:app.version");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "İzin verilmeyen işlem: app.version (mainX penceresi)");
    EXPECT_FALSE(call("main", "host:window.set_title", {{"title", "x"}}).ok);
    EXPECT_FALSE(call("main", "host:shell.open", {{"path", "https://example.org"}}).ok);

    // Granted but not carried out by this host: a clear error, not a silent success.
    Answer unsupported = call("main", "host:tray.new");
    EXPECT_FALSE(unsupported.ok);
    EXPECT_EQ(unsupported.value, "Bu işlem desteklenmiyor: tray.new");
    EXPECT_TRUE(routed.empty());
}

TEST_F(BridgeFixture, EventsWaitUntilThePageIsReadyThenArriveInOrder) {
    emitter->emit("alarm:state", json{{"n", 1}});
    emitter->emit("usage:queued", json{{"n", 2}});
    EXPECT_TRUE(platform.evaluated.empty());
    EXPECT_EQ(bridge.queued_events("main"), 2u);

    EXPECT_TRUE(call("main", "host:ready").ok);
    ASSERT_EQ(platform.evaluated.size(), 2u);
    EXPECT_EQ(platform.evaluated[0].second, R"(window.__helvoDeliver("alarm:state",{"n":1});)");
    EXPECT_EQ(platform.evaluated[1].second, R"(window.__helvoDeliver("usage:queued",{"n":2});)");

    emitter->emit("alarm:state", json{{"n", 3}});
    EXPECT_EQ(platform.evaluated.size(), 3u);

    // A reload starts a new page: it must say ready again before it gets events.
    bridge.on_page_loading("main");
    emitter->emit("alarm:state", json{{"n", 4}});
    EXPECT_EQ(platform.evaluated.size(), 3u);
    EXPECT_EQ(bridge.queued_events("main"), 1u);
}

TEST_F(BridgeFixture, AWindowThatNeverSaysReadyKeepsOnlyTheNewestEvents) {
    for (std::size_t i = 0; i < platform::WindowBridge::max_queued_events + 5; ++i) emitter->emit("tick", json(i));
    EXPECT_EQ(bridge.queued_events("main"), platform::WindowBridge::max_queued_events);
    call("main", "host:ready");
    ASSERT_EQ(platform.evaluated.size(), platform::WindowBridge::max_queued_events);
    EXPECT_EQ(platform.evaluated.front().second, R"(window.__helvoDeliver("tick",5);)");
}

TEST_F(BridgeFixture, PageEventsGoThroughTheNameFilterToAllOrOneWindow) {
    platform.labels = {"main", "report-1"};
    call("main", "host:ready");
    call("report-1", "host:ready");

    EXPECT_TRUE(call("report-1", "host:event.emit", {{"event", "helvo:automations-changed"}}).ok);
    EXPECT_EQ(platform.evaluated.size(), 2u);
    Answer bad = call("main", "host:event.emit", {{"event", "x\");alert(1);//"}, {"payload", 1}});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(call("main", "host:event.emit_to", {{"event", "a b"}, {"target", "main"}}).ok);
    EXPECT_EQ(platform.evaluated.size(), 2u);

    EXPECT_TRUE(
        call("main", "host:event.emit_to", {{"event", "report:close"}, {"target", "report-1"}, {"payload", 7}}).ok);
    ASSERT_EQ(platform.evaluated.size(), 3u);
    EXPECT_EQ(platform.evaluated.back().first, "report-1");
    EXPECT_EQ(platform.evaluated.back().second, R"(window.__helvoDeliver("report:close",7);)");
}

TEST_F(BridgeFixture, AClosedWindowIsAnnouncedToTheOthersOnly) {
    platform.labels = {"main", "auth-panel-guided-capture", "capture-preview-c1"};
    call("main", "host:ready");
    call("capture-preview-c1", "host:ready");
    // The host still lists the window while it is being destroyed.
    bridge.on_window_closed("auth-panel-guided-capture");
    std::vector<std::pair<std::string, std::string>> want = {
        {"main", R"(window.__helvoDeliver("window:destroyed",{"label":"auth-panel-guided-capture"});)"},
        {"capture-preview-c1", R"(window.__helvoDeliver("window:destroyed",{"label":"auth-panel-guided-capture"});)"}};
    EXPECT_EQ(platform.evaluated, want);
    EXPECT_EQ(bridge.queued_events("auth-panel-guided-capture"), 0u);
}

// The scripts the pages got, each as "<label> <event name> <payload>".
std::vector<std::string> close_requests(const FakePlatform& platform) {
    std::vector<std::string> out;
    const std::string prefix = R"(window.__helvoDeliver("window:close-requested",)";
    for (const auto& [label, script] : platform.evaluated) {
        if (script.starts_with(prefix)) out.push_back(label + " " + script.substr(prefix.size()));
    }
    return out;
}

// A window whose page keeps nothing closes at once; one whose page keeps a note being typed closes only once its
// page has answered, or once the wait has passed without an answer.
TEST_F(BridgeFixture, AWindowWhosePageKeepsSomethingClosesOnceItsPageAnswers) {
    platform.labels = {"main", "report-1", "auth-panel-a"};
    for (const char* label : {"main", "report-1", "auth-panel-a"}) call(label, "host:ready");
    EXPECT_TRUE(bridge.on_close_requested("auth-panel-a"));
    EXPECT_TRUE(close_requests(platform).empty());

    // Every window may ask for it, whatever its grants.
    EXPECT_TRUE(call("report-1", "host:close_guard", {{"keeps", true}}).ok);
    EXPECT_FALSE(bridge.on_close_requested("report-1"));
    EXPECT_FALSE(bridge.on_close_requested("report-1")) << "a second click waits for the same answer";
    EXPECT_EQ(close_requests(platform), std::vector<std::string>{R"(report-1 {"ending":false,"keys":12});)"});
    EXPECT_TRUE(platform.destroyed.empty());
    EXPECT_TRUE(call("report-1", "host:close_answer", {{"answer", "close"}}).ok);
    EXPECT_EQ(platform.destroyed, std::vector<std::string>{"report-1"});
    // An answer nobody asked for changes nothing; an unknown one is refused.
    EXPECT_TRUE(call("main", "host:close_answer", {{"answer", "close"}}).ok);
    EXPECT_FALSE(call("main", "host:close_answer", {{"answer", "evet"}}).ok);
    EXPECT_EQ(platform.destroyed.size(), 1u);
    platform.pass_time();
    EXPECT_EQ(platform.destroyed.size(), 1u) << "the wait of an answered request closes nothing";

    call("report-2", "host:close_guard", {{"keeps", true}});
    struct Case {
        std::string answer;  // empty: none
        bool closed_at_once;
        bool closed_after_wait;
    };
    const std::vector<Case> cases = {
        {"stay", false, false},    // the user chose to keep the window
        {"asking", false, false},  // the user is being asked: no limit
        {"", false, true},         // a page that does not answer loses its window after the wait
    };
    for (const Case& c : cases) {
        platform.destroyed.clear();
        platform.labels = {"main", "report-2"};
        call("report-2", "host:ready");
        call("report-2", "host:close_guard", {{"keeps", true}});
        EXPECT_FALSE(bridge.on_close_requested("report-2")) << c.answer;
        if (!c.answer.empty()) call("report-2", "host:close_answer", {{"answer", c.answer}});
        EXPECT_EQ(platform.destroyed.empty(), !c.closed_at_once) << c.answer;
        platform.pass_time();
        EXPECT_EQ(platform.destroyed.empty(), !c.closed_after_wait) << c.answer;
        // (the user asked keeps the window)
        if (c.answer == "asking") call("report-2", "host:close_answer", {{"answer", "stay"}});
    }

    // After "stay" a later close asks again, and the first request's wait does not end the second one.
    platform.destroyed.clear();
    platform.labels = {"main", "report-2"};
    call("report-2", "host:ready");
    call("report-2", "host:close_guard", {{"keeps", true}});
    EXPECT_FALSE(bridge.on_close_requested("report-2"));
    call("report-2", "host:close_answer", {{"answer", "stay"}});
    EXPECT_FALSE(bridge.on_close_requested("report-2"));
    call("report-2", "host:close_answer", {{"answer", "asking"}});
    platform.pass_time();
    EXPECT_TRUE(platform.destroyed.empty());
    // A page that no longer keeps anything closes at once; a new page keeps nothing until it says so.
    call("report-2", "host:close_answer", {{"answer", "stay"}});
    call("report-2", "host:close_guard", {{"keeps", false}});
    EXPECT_TRUE(bridge.on_close_requested("report-2"));
    call("report-2", "host:close_guard", {{"keeps", true}});
    bridge.on_page_loading("report-2");
    EXPECT_TRUE(bridge.on_close_requested("report-2"));
}

// At the program's end every page that keeps something may save within the wait, but neither stay nor ask; the
// rest close at once. What follows the end runs once the last window is gone.
TEST_F(BridgeFixture, TheProgramsEndLetsEachPageSaveThenClosesEveryWindow) {
    platform.labels = {"main", "report-1", "report-2", "report-3", "auth-panel-a"};
    for (const std::string& label : platform.labels) call(label, "host:ready");
    for (const char* label : {"main", "report-1", "report-2", "report-3"}) {
        call(label, "host:close_guard", {{"keeps", true}});
    }
    // report-3's user was asked before the end (a failed save): nothing more can be saved there.
    EXPECT_FALSE(bridge.on_close_requested("report-3"));
    call("report-3", "host:close_answer", {{"answer", "asking"}});
    platform.evaluated.clear();

    int ended = 0;
    bridge.end_all([&] { ++ended; });
    EXPECT_EQ(platform.destroyed, (std::vector<std::string>{"report-3", "auth-panel-a"}));
    EXPECT_EQ(close_requests(platform),
              (std::vector<std::string>{R"(main {"ending":true,"keys":0});)", R"(report-1 {"ending":true,"keys":12});)",
                                        R"(report-2 {"ending":true,"keys":0});)"}));
    call("main", "host:close_answer", {{"answer", "close"}});
    call("report-1", "host:close_answer", {{"answer", "stay"}});
    EXPECT_EQ(platform.destroyed.size(), 4u) << "nobody stays at the end";
    call("report-2", "host:close_answer", {{"answer", "asking"}});
    EXPECT_EQ(ended, 0);
    platform.pass_time();
    EXPECT_EQ(platform.destroyed.back(), "report-2") << "nobody is asked at the end either";
    EXPECT_TRUE(platform.labels.empty());
    EXPECT_EQ(ended, 1);

    // A second end closes every window at once, and with no window left it ends at once.
    platform.labels = {"main", "report-1"};
    call("main", "host:ready");
    call("main", "host:close_guard", {{"keeps", true}});
    platform.destroyed.clear();
    bridge.end_all([] {});
    EXPECT_EQ(platform.destroyed, (std::vector<std::string>{"main", "report-1"}));
}

// The main window is the clinician's work: once it goes (its page let it, or did not answer in time), every other
// window closes as at the program's end, each page that keeps something saving first, and the loop ends with the
// last one. A page that keeps it ("stay") keeps every window.
TEST_F(BridgeFixture, ClosingTheMainWindowEndsTheProgramWithEveryWindow) {
    struct Case {
        const char* what;
        std::string main_answer;  // empty: none in time
    };
    for (const Case& c : {Case{"the page lets it close", "close"}, Case{"the page does not answer", ""}}) {
        SCOPED_TRACE(c.what);
        platform::WindowBridge fresh(context, platform, emitter, {});
        platform.bridge = &fresh;
        platform.labels = {"main", "report-1", "auth-panel-a"};
        platform.destroyed.clear();
        platform.evaluated.clear();
        platform.loop_ended = 0;
        const auto answer = [&](const std::string& label, const std::string& text) {
            fresh.on_invoke(label, "helvo://localhost/index.html", "host:close_answer", {{"answer", text}},
                            [](platform::InvokeResult) {});
        };
        for (const char* label : {"main", "report-1", "auth-panel-a"}) {
            fresh.on_invoke(label, "helvo://localhost/index.html", "host:ready", json::object(),
                            [](platform::InvokeResult) {});
        }
        for (const char* label : {"main", "report-1"}) {
            fresh.on_invoke(label, "helvo://localhost/index.html", "host:close_guard", {{"keeps", true}},
                            [](platform::InvokeResult) {});
        }
        EXPECT_FALSE(fresh.on_close_requested("main"));
        EXPECT_EQ(close_requests(platform), std::vector<std::string>{R"(main {"ending":false,"keys":0});)"});
        // Its user is asked (what the report windows could not save): no limit, nothing else closes.
        answer("main", "asking");
        platform.pass_time();
        EXPECT_TRUE(platform.destroyed.empty());
        if (c.main_answer.empty()) {
            answer("main", "stay");
            EXPECT_FALSE(fresh.on_close_requested("main"));
            platform.pass_time();
        } else {
            answer("main", c.main_answer);
        }
        EXPECT_EQ(platform.destroyed, (std::vector<std::string>{"main", "auth-panel-a"}));
        EXPECT_EQ(close_requests(platform).back(), R"(report-1 {"ending":true,"keys":12});)");
        EXPECT_EQ(platform.loop_ended, 0) << "the report window saves first";
        answer("report-1", "close");
        EXPECT_EQ(platform.destroyed.back(), "report-1");
        EXPECT_TRUE(platform.labels.empty());
        EXPECT_EQ(platform.loop_ended, 1);
        platform.bridge = &bridge;
    }

    // "stay": the main window and every other window stay, and the program goes on.
    platform.labels = {"main", "report-1"};
    platform.destroyed.clear();
    platform.loop_ended = 0;
    call("main", "host:ready");
    call("main", "host:close_guard", {{"keeps", true}});
    EXPECT_FALSE(bridge.on_close_requested("main"));
    call("main", "host:close_answer", {{"answer", "stay"}});
    platform.pass_time();
    EXPECT_TRUE(platform.destroyed.empty());
    EXPECT_EQ(platform.loop_ended, 0);
}

TEST_F(BridgeFixture, CreatingAWindowKeepsItOnOurOriginAndItsLabelUnique) {
    Answer taken = call("main", "host:webview.create_webview_window", {{"label", "main"}});
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.value, "Bu etiketle bir pencere zaten açık: main");
    EXPECT_FALSE(
        call("main", "host:webview.create_webview_window", {{"label", "report-1"}, {"url", "https://example.org/"}})
            .ok);
    EXPECT_FALSE(call("main", "host:webview.create_webview_window", {{"label", "bad label"}}).ok);
    EXPECT_TRUE(platform.created.empty());

    Answer made = call("main", "host:webview.create_webview_window",
                       {{"label", "auth-panel-acc_1"},
                        {"url", "index.html?authPanel=acc_1&target=https%3A%2F%2Fhbys%2F"},
                        {"title", "Yetkilendirme — Helvo"},
                        {"width", 380},
                        {"height", 420},
                        {"resizable", false},
                        {"alwaysOnTop", true}});
    EXPECT_TRUE(made.ok);
    ASSERT_EQ(platform.created.size(), 1u);
    const WindowSettings& w = platform.created[0];
    EXPECT_EQ(w.url, "helvo://localhost/index.html?authPanel=acc_1&target=https%3A%2F%2Fhbys%2F");
    EXPECT_EQ(w.title, "Yetkilendirme — Helvo");
    EXPECT_EQ(w.size.width, 380);
    EXPECT_EQ(w.size.height, 420);
    EXPECT_FALSE(w.resizable);
    EXPECT_TRUE(w.always_on_top);
    EXPECT_FALSE(w.center);

    EXPECT_EQ(call("main", "host:window.get_all_windows").value, json({"main", "auth-panel-acc_1"}));
    EXPECT_TRUE(call("auth-panel-acc_1", "host:window.close").ok);
    EXPECT_EQ(platform.closed, std::vector<std::string>{"auth-panel-acc_1"});
}

TEST_F(BridgeFixture, DialogsAnswerThroughTheCall) {
    EXPECT_EQ(call("main", "host:dialog.message", {{"message", "yes?"}, {"cancelLabel", "Hayır"}}).value, true);
    EXPECT_EQ(call("report-1", "host:dialog.save", {{"defaultPath", "rapor.pdf"}}).value, "/tmp/out.pdf");
    EXPECT_EQ(call("main", "host:dialog.open").value, nullptr);
}

TEST_F(BridgeFixture, TheDownloadsFolderIsTheOnlyFolderItResolves) {
    const char* old_home = std::getenv("HOME");
    const char* old_xdg = std::getenv("XDG_DOWNLOAD_DIR");
    std::string saved_home = old_home ? old_home : "";
    std::string saved_xdg = old_xdg ? old_xdg : "";
    std::string folder = (std::filesystem::temp_directory_path() / "helvo-downloads-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path downloads = std::filesystem::path(folder) / "indirilenler";
    std::filesystem::create_directories(downloads);
    ::setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);

    Answer dl = call("report-1", "host:path.resolve_directory", {{"directory", "download"}});
    EXPECT_TRUE(dl.ok);
    EXPECT_EQ(dl.value, downloads.string());
    Answer other = call("main", "host:path.resolve_directory", {{"directory", "appData"}});
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.value, "Bu klasör desteklenmiyor: appData");

    const char* old_conf = std::getenv("XDG_CONFIG_HOME");
    std::string saved_conf = old_conf ? old_conf : "";
    ::unsetenv("XDG_DOWNLOAD_DIR");
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    Answer none = call("main", "host:path.resolve_directory", {{"directory", "download"}});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.value, "İndirilenler klasörü bulunamadı.");

    if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
    if (old_xdg) ::setenv("XDG_DOWNLOAD_DIR", saved_xdg.c_str(), 1);
    if (old_conf) ::setenv("XDG_CONFIG_HOME", saved_conf.c_str(), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace helvo
