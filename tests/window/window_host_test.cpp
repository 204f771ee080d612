// The host in a real window (needs a display; scripts/test runs the suites under Xvfb). The page is the fixture
// page packed at build time; it reports through the program's commands and follows "test:do" events.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "app_context.h"
#include "common/process.h"
#include "events.h"
#include "platform/font_stacks.h"
#include "platform/window_host.h"
#include "test_paths.h"

namespace helvo {
namespace {

using nlohmann::json;

struct Harness {
    AppContext context = generate_context(embedded_assets());
    std::shared_ptr<EventEmitter> emitter = std::make_shared<EventEmitter>();
    std::shared_ptr<platform::WindowHost> host;
    std::vector<std::pair<std::string, json>> calls;  // name, args, in arrival order
    std::string caller;                               // the window of the call being handled
    std::vector<std::string> logs;
    std::function<void(const std::string&, const json&)> on_call;
    std::function<void(const std::string&)> on_log;
    bool timed_out = false;
    // The host's pause before it makes the view for the next window (its own default unless a test shortens it).
    std::chrono::milliseconds next_view_pause = platform::WindowHostOptions{}.next_view_pause;

    // The host's own error when it does not start.
    std::expected<void, std::string> start() {
        platform::WindowHostOptions options;
        options.next_view_pause = next_view_pause;
        options.log = [this](const std::string& line) {
            logs.push_back(line);
            if (on_log) on_log(line);
        };
        auto made = platform::make_window_host(
            context, emitter,
            [this](platform::InvokeRequest request, platform::InvokeResponder respond) {
                calls.emplace_back(request.command, request.args);
                caller = request.window_label;
                respond(platform::InvokeResult::success(nullptr));
                if (on_call) on_call(request.command, request.args);
            },
            std::move(options));
        if (!made) return std::unexpected(made.error());
        host = *made;
        emitter->set_sink(host);
        return {};
    }

    void run() {
        guint guard = g_timeout_add_seconds(
            30,
            [](gpointer self) -> gboolean {
                static_cast<Harness*>(self)->timed_out = true;
                static_cast<Harness*>(self)->host->quit();
                return G_SOURCE_REMOVE;
            },
            this);
        host->run();
        if (!timed_out) g_source_remove(guard);
    }

    void step(json s) { emitter->emit("test:do", s); }

    // Runs `then` on the main loop once `ready` holds (looked at every 20 ms).
    void when(std::function<bool()> ready, std::function<void()> then) {
        auto* wait = new std::pair(std::move(ready), std::move(then));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 20,
            [](gpointer data) -> gboolean {
                auto* w = static_cast<decltype(wait)>(data);
                if (!w->first()) return G_SOURCE_CONTINUE;
                w->second();
                return G_SOURCE_REMOVE;
            },
            wait, [](gpointer data) { delete static_cast<decltype(wait)>(data); });
    }
};

// The web processes this test has started that still run, oldest first.
std::vector<pid_t> web_processes() {
    std::vector<std::pair<unsigned long long, pid_t>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;
        // "pid (name) state ppid ..."; the start time is the 22nd field.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) != "WebKitWebProces") continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field) fields.push_back(field);
        if (fields.size() < 20 || fields[0] == "Z" || std::stoi(fields[1]) != ::getpid()) continue;
        found.emplace_back(std::stoull(fields[19]), std::stoi(stat));
    }
    std::ranges::sort(found);
    std::vector<pid_t> pids;
    for (const auto& [start, pid] : found) pids.push_back(pid);
    return pids;
}

// Where a test that timed out had got to: the calls the page made, the web processes still running, the host's log.
std::string where_it_stopped(const Harness& h) {
    return fmt::format("calls: {}, web processes: {}, log: {}", h.calls.size(), web_processes().size(),
                       fmt::join(h.logs, " | "));
}

// The processor time a process has used, in clock ticks; -1 when it is gone.
long cpu_ticks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return -1;
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; rest >> field && i <= 15; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

bool running(pid_t pid) {
    const auto pids = web_processes();
    return std::ranges::find(pids, pid) != pids.end();
}

const json second_window = {{"label", "report-t"}, {"url", "index.html"}, {"width", 640}, {"height", 480}};

// Whether the environment names a display at all. Without one these tests skip; with one, a host that does not
// start is a failure like any other.
bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
    }
    return false;
}

#define START_OR_SKIP(h)                                                                   \
    do {                                                                                   \
        if (!has_display()) GTEST_SKIP() << "no display";                                  \
        if (auto started = (h).start(); !started) {                                        \
            FAIL() << "the window host did not start with a display: " << started.error(); \
        }                                                                                  \
    } while (false)

TEST(WindowHost, PageRunsUnderThePolicyAndGetsEarlyEventsOnceReady) {
    Harness h;
    START_OR_SKIP(h);
    std::deque<json> steps = {
        {{"step", "invoke"}, {"cmd", "host:window.set_title"}, {"args", {{"title", "x"}}}},
        {{"step", "invoke"}, {"cmd", "host:app.version"}},
        {{"step", "invoke"}, {"cmd", "host:shell.open"}, {"args", {{"path", "https://example.org"}}}},
        {{"step", "fetch"}, {"path", "/settings"}},
        {{"step", "fetch"}, {"path", "/og.png"}},
    };
    h.on_call = [&](const std::string& name, const json&) {
        if (name == "loaded") {
            // Sent before the page said it is ready: it must wait and still arrive.
            h.emitter->emit("test:queued", json{{"n", 1}});
            return;
        }
        if (name != "seen_event" && name != "result" && name != "fetched") return;
        if (steps.empty()) {
            h.host->quit();
            return;
        }
        h.step(steps.front());
        steps.pop_front();
    };
    h.run();
    ASSERT_FALSE(h.timed_out) << "page stopped answering after " << h.calls.size() << " calls";

    ASSERT_GE(h.calls.size(), 7u);
    EXPECT_EQ(h.calls[0].first, "loaded");
    const json& loaded = h.calls[0].second;
    EXPECT_EQ(loaded["href"], "helvo://localhost/index.html");
    EXPECT_EQ(loaded["inlineRan"], false) << "inline script ran despite the policy";
    EXPECT_EQ(loaded["hasChannel"], false) << "the page's own world sees the message channel";
    // The page declares its own body font list; the host's, resolved on this system, stands above it.
    std::ifstream tokens(helvo::testing::source_path("/ui/src/styles/tokens.css"));
    const auto declared = platform::font_tokens(std::string{std::istreambuf_iterator<char>(tokens), {}});
    ASSERT_FALSE(declared.empty());
    std::string host_list = platform::resolve_font_stack(declared[0].second, &platform::system_draws_family);
    std::ranges::replace(host_list, '\'', '"');  // as the web view writes a computed value
    EXPECT_EQ(loaded["fontBody"], host_list);
    EXPECT_EQ(h.calls[1], (std::pair<std::string, json>{"seen_event", {{"n", 1}}}));

    EXPECT_EQ(h.calls[2].second["ok"], false);
    EXPECT_EQ(h.calls[2].second["value"], "İzin verilmeyen işlem: window.set_title (main penceresi)");
    EXPECT_EQ(h.calls[3].second, json({{"ok", true}, {"value", "0.8.3"}}));
    EXPECT_EQ(h.calls[4].second["ok"], false);

    const json& page = h.calls[5].second;
    EXPECT_EQ(page["status"], 200);
    EXPECT_EQ(page["type"], "text/html");
    EXPECT_EQ(page["start"], "<!doctype html>");
    EXPECT_EQ(page["cache"], "no-store");
    ASSERT_TRUE(page["csp"].is_string());
    EXPECT_NE(page["csp"].get<std::string>().find("script-src 'self' 'sha256-"), std::string::npos);
    const json& image = h.calls[6].second;
    EXPECT_EQ(image["type"], "image/png");
    EXPECT_EQ(image["csp"], nullptr);
}

// An invoke message nested deeper than a message may be is refused by the host's reader: the page's promise is
// rejected with the reader's error, the command never runs, and the window goes on answering.
TEST(WindowHost, DeepInvokeIsRejectedAndTheWindowStays) {
    Harness h;
    START_OR_SKIP(h);
    std::deque<json> steps = {
        {{"step", "deep"}, {"levels", 126}},  // {"cmd","args":{"v":...}}: 128 levels in all
        {{"step", "deep"}, {"levels", 127}},
        {{"step", "deep"}, {"levels", 20000}},
        {{"step", "invoke"}, {"cmd", "host:app.version"}},
    };
    h.on_call = [&](const std::string& name, const json&) {
        if (name != "loaded" && name != "result") return;
        if (steps.empty()) {
            h.host->quit();
            return;
        }
        h.step(steps.front());
        steps.pop_front();
    };
    h.run();
    ASSERT_FALSE(h.timed_out) << "page stopped answering after " << h.calls.size() << " calls";

    std::vector<std::pair<std::string, json>> seen;
    for (const auto& call : h.calls) {
        if (call.first != "loaded" && call.first != "result") seen.push_back(call);
    }
    std::vector<json> results;
    for (const auto& call : h.calls) {
        if (call.first == "result") results.push_back(call.second);
    }
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], json({{"ok", true}, {"value", nullptr}})) << "128 levels are still a message";
    // `{"cmd":"deep","args":{"v":` is 26 bytes; the arrays open at column 27 on level 3, so level 129 at 153.
    EXPECT_EQ(results[1], json({{"ok", false}, {"value", "recursion limit exceeded at line 1 column 153"}}));
    EXPECT_EQ(results[2], json({{"ok", false}, {"value", "recursion limit exceeded at line 1 column 153"}}));
    EXPECT_EQ(results[3], json({{"ok", true}, {"value", "0.8.3"}})) << "the window still answers";
    ASSERT_EQ(seen.size(), 1u) << "only the message within the limit reached the program";
    EXPECT_EQ(seen[0].first, "deep");
}

TEST(WindowHost, NoWindowLeavesTheApplicationsOrigin) {
    Harness h;
    START_OR_SKIP(h);
    h.on_call = [&](const std::string& name, const json&) {
        if (name == "loaded") {
            // A local file (what a dropped file opens), a pop-up and a remote page. WebKit already stops the first two
            // in the page itself; the host's navigation check stops the last one and says so.
            h.step({{"step", "navigate"}, {"url", "file:///etc/hostname"}});
            h.step({{"step", "open"}, {"url", "https://example.invalid/popup"}});
            h.step({{"step", "navigate"}, {"url", "https://example.invalid/remote"}});
        }
        if (name == "where") h.host->quit();
    };
    h.on_log = [&](const std::string& line) {
        if (line.find("gezinme engellendi") != std::string::npos) h.step({{"step", "where"}});
    };
    h.run();
    ASSERT_FALSE(h.timed_out) << "calls: " << h.calls.size() << ", logs: " << h.logs.size();

    ASSERT_FALSE(h.calls.empty());
    EXPECT_EQ(h.calls.back().first, "where");
    EXPECT_EQ(h.calls.back().second["href"], "helvo://localhost/index.html");
    ASSERT_FALSE(h.logs.empty());
    EXPECT_EQ(h.logs[0], "[helvo] gezinme engellendi (main penceresi): https://example.invalid/remote");
}

// Once the main window's page has loaded, a view is made for the next window, its web process started: the window
// opened next runs in that process (closing the window ends it), and the view after it is made in turn.
TEST(WindowHost, AWindowOpenedLaterTakesTheViewMadeAhead) {
    Harness h;
    h.next_view_pause = std::chrono::milliseconds(200);
    START_OR_SKIP(h);
    pid_t main_process = 0, spare = 0;
    json main_loaded, second_loaded;
    h.on_call = [&](const std::string& name, const json& args) {
        if (name != "loaded") return;
        if (h.caller == "main") {
            main_loaded = args;
            h.when(
                [] { return web_processes().size() == 2; },
                [&] {
                    main_process = web_processes()[0];
                    spare = web_processes()[1];
                    h.step(
                        {{"step", "invoke"}, {"cmd", "host:webview.create_webview_window"}, {"args", second_window}});
                });
        } else {
            second_loaded = args;
            h.step({{"step", "invoke"}, {"cmd", "host:window.close"}, {"args", {{"label", "report-t"}}}});
            h.when([&] { return !running(spare); },
                   [&] { h.when([&] { return web_processes().size() == 2; }, [&] { h.host->quit(); }); });
        }
    };
    h.run();
    ASSERT_FALSE(h.timed_out) << where_it_stopped(h);

    EXPECT_EQ(second_loaded["href"], "helvo://localhost/index.html");
    // The taken view carries everything a window's own view has: the policy, the closed channel, the font lists.
    EXPECT_EQ(second_loaded["inlineRan"], false);
    EXPECT_EQ(second_loaded["hasChannel"], false);
    EXPECT_EQ(second_loaded["fontBody"], main_loaded["fontBody"]);
    const auto now = web_processes();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], main_process);
    EXPECT_NE(now[1], spare) << "the next window's view is a new one";
    for (const auto& line : h.logs) ADD_FAILURE() << "unexpected log line: " << line;
}

// Whether the view made ahead of the next window has its empty page up (its web process has started and answered).
bool spare_page_is_up() {
    bool up = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_OFFSCREEN_WINDOW(w->data)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !WEBKIT_IS_WEB_VIEW(child)) continue;
        WebKitWebView* view = WEBKIT_WEB_VIEW(child);
        const char* uri = webkit_web_view_get_uri(view);
        if (!webkit_web_view_is_loading(view) && uri && std::string_view(uri) == "about:blank") up = true;
    }
    g_list_free(windows);
    return up;
}

// A view made ahead whose process has ended (killed, or crashed) leaves no window blank: the window opens and
// answers, whether the end was heard before the window was asked for (the view is dropped and a new one made) or
// only after the window had taken the view and sent it its page (the page is loaded again, in a new process).
// (Each case in a test of its own: the web processes of an ended host live on until the test program ends.)
void window_opens_after_the_view_made_ahead_lost_its_process(bool heard_first) {
    Harness h;
    h.next_view_pause = std::chrono::milliseconds(200);
    START_OR_SKIP(h);
    pid_t spare = 0;
    json second_loaded;
    h.on_call = [&](const std::string& name, const json& args) {
        if (name == "loaded" && h.caller == "main") {
            // (killed once it has started, loaded its empty page and gone idle: a process that ends while it
            // starts takes the program with it, and a process starved of the processor looks idle before it has
            // started)
            h.when(
                [settled = 0, ticks = -1L]() mutable {
                    const auto pids = web_processes();
                    const long now = pids.size() == 2 && spare_page_is_up() ? cpu_ticks(pids[1]) : -1;
                    settled = now > 0 && now == ticks ? settled + 1 : 0;
                    ticks = now;
                    return settled >= 10;
                },
                [&] {
                    spare = web_processes()[1];
                    if (!heard_first) {
                        // Killed while the call that opens the window is already on its way: the window takes
                        // the view before the end is heard.
                        h.step({{"step", "both"},
                                {"first", {{"cmd", "kill-spare"}}},
                                {"then", {{"cmd", "host:webview.create_webview_window"}, {"args", second_window}}}});
                        return;
                    }
                    ::kill(spare, SIGKILL);
                    h.when([&] { return !running(spare); },
                           [&] {
                               h.step({{"step", "invoke"},
                                       {"cmd", "host:webview.create_webview_window"},
                                       {"args", second_window}});
                           });
                });
        } else if (name == "kill-spare") {
            ::kill(spare, SIGKILL);
        } else if (name == "loaded") {
            second_loaded = args;
            h.step({{"step", "invoke"}, {"cmd", "host:app.version"}});
        } else if (name == "result" && h.caller == "report-t") {
            h.when([] { return web_processes().size() == 3; }, [&] { h.host->quit(); });
        }
    };
    h.run();
    ASSERT_FALSE(h.timed_out) << where_it_stopped(h);

    EXPECT_EQ(second_loaded["href"], "helvo://localhost/index.html");
    EXPECT_EQ(h.calls.back().second, json({{"ok", true}, {"value", "0.8.3"}})) << "the window answers";
    EXPECT_FALSE(running(spare));
    for (const auto& line : h.logs) ADD_FAILURE() << "unexpected log line: " << line;
}

TEST(WindowHost, AWindowOpensWhenTheViewMadeAheadHasLostItsProcess) {
    window_opens_after_the_view_made_ahead_lost_its_process(true);
}

TEST(WindowHost, AWindowOpensWhenItTookTheViewMadeAheadAsItsProcessEnded) {
    window_opens_after_the_view_made_ahead_lost_its_process(false);
}

// A screen of its own for a test case (each case runs as a process of its own): a small Xvfb whose display this
// process then uses. Empty when Xvfb cannot be started.
class SmallScreen {
public:
    SmallScreen(int width, int height) {
        ProcessSpec spec;
        spec.program = "Xvfb";
        spec.search_path = true;
        spec.args = {"-displayfd", "1", "-screen", "0", fmt::format("{}x{}x24", width, height), "-nolisten", "tcp"};
        spec.stdin_mode = StdioMode::null;
        spec.stderr_mode = StdioMode::null;
        auto started = Process::spawn(spec);
        if (!started) return;
        xvfb_.emplace(std::move(*started));
        LineReader lines(*xvfb_->stdout_pipe());
        auto number = lines.next();
        if (number && *number && !(*number)->empty()) display_ = ":" + **number;
    }
    ~SmallScreen() {
        if (xvfb_) {
            (void)xvfb_->kill();
            (void)xvfb_->wait();
        }
    }
    const std::string& display() const { return display_; }

private:
    std::optional<Process> xvfb_;
    std::string display_;
};

// Runs xdotool on this process's display (real input through XTEST); its output, or what failed.
std::expected<std::string, std::string> xdotool(std::vector<std::string> args) {
    ProcessSpec spec;
    spec.program = "xdotool";
    spec.search_path = true;
    spec.args = args;
    spec.stdin_mode = StdioMode::null;
    spec.stderr_mode = StdioMode::null;
    auto started = Process::spawn(spec);
    if (!started) return std::unexpected("xdotool: " + started.error().message);
    std::string out;
    char buffer[256];
    while (auto n = started->stdout_pipe()->read_some(buffer)) {
        if (*n == 0) break;
        out.append(buffer, *n);
    }
    const auto status = started->wait();
    if (!status || !status->success()) return std::unexpected(fmt::format("xdotool {}: failed", fmt::join(args, " ")));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A user at the keyboard, fast (25 keys a second): types on the page where no field is, then clicks each field in
// turn and types its text straight after the click; answers what failed, or nothing.
std::string type_into_fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    const auto window = xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(::getpid())});
    if (!window) return window.error();
    const std::string id = window->substr(0, window->find('\n'));
    std::vector<std::vector<std::string>> steps = {
        {"windowfocus", "--sync", id},
        {"mousemove", "--window", id, "600", "400", "click", "1"},
        {"type", "--delay", "40", "abc"},
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        steps.push_back({"mousemove", "--window", id, "170", std::to_string(40 + i * 60), "click", "1"});
        steps.push_back({"type", "--delay", "40", fields[i].second});
    }
    for (auto& step : steps) {
        if (auto done = xdotool(std::move(step)); !done) return done.error();
    }
    return {};
}

// Keys typed quickly just before a click stay in the field they were typed in, and the keys after it go to the
// field clicked, however slowly the page takes each key: real input on a screen of the test's own, the page busy
// 60 ms with every key press while they come every 40 ms (as a busy machine makes a page). The window counts the
// keys it hands the page as the page counts them, those the page let go by (typed where no field is) included.
TEST(WindowHostInput, KeysTypedBeforeAClickStayInTheirFieldAndAreCountedOnce) {
    if (!has_display()) GTEST_SKIP() << "no display";
    if (!xdotool({"version"})) GTEST_SKIP() << "no xdotool";
    SmallScreen screen(800, 600);
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", screen.display().c_str(), 1);
    Harness h;
    START_OR_SKIP(h);

    const std::vector<std::pair<std::string, std::string>> typed = {
        {"email", "selin.kaya@hastane.test"}, {"password", "Pencere-2026"}, {"rule", "KURAL-ON"}};
    json ids = json::array();
    std::size_t keys_typed = 3;  // "abc" where no field is
    for (const auto& [id, text] : typed) {
        ids.push_back(id);
        keys_typed += text.size();
    }
    std::atomic<bool> user_done = false;
    std::string user_failed;
    std::jthread user;
    json values, counts;
    h.on_call = [&](const std::string& name, const json& args) {
        if (name == "loaded") h.step({{"step", "fields"}, {"cost", 60}, {"ids", ids}});
        if (name == "fields") h.step({{"step", "guard"}});
        if (name == "guarded") {
            user = std::jthread([&] {
                user_failed = type_into_fields(typed);
                user_done = true;
            });
            h.when([&] { return user_done.load(); }, [&] { h.step({{"step", "values"}, {"keys", keys_typed}}); });
        }
        if (name == "values") {
            values = args;
            // (every key is in once the values are: the close request now carries the window's count)
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) {
                if (gtk_widget_get_mapped(GTK_WIDGET(w->data))) gtk_window_close(GTK_WINDOW(w->data));
            }
            g_list_free(windows);
        }
        if (name == "close_requested") {
            counts = args;
            h.host->quit();
        }
    };
    h.run();
    if (user.joinable()) user.join();
    ASSERT_FALSE(h.timed_out) << where_it_stopped(h) << " " << user_failed;
    ASSERT_EQ(user_failed, "");
    for (const auto& [id, text] : typed) EXPECT_EQ(values[id], text) << id;
    EXPECT_EQ(counts["received"], keys_typed);
    EXPECT_EQ(counts["handed"], keys_typed);
}

// The file chooser sizes itself from its font (some 1096 × 822 here): on a smaller screen a save dialog opens
// within the screen's work area, its buttons in reach, as the windows do.
TEST(WindowHostDialogs, ASaveDialogOpensWithinASmallScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SmallScreen screen(900, 640);
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", screen.display().c_str(), 1);
    Harness h;
    START_OR_SKIP(h);

    GtkWindow* dialog = nullptr;
    int x = -1, y = -1, width = 0, height = 0;
    h.on_call = [&](const std::string& name, const json&) {
        if (name == "loaded") {
            h.step({{"step", "invoke"},
                    {"cmd", "host:dialog.save"},
                    {"args", {{"title", "Kaydet"}, {"defaultPath", "rapor.html"}}}});
        }
    };
    h.when(
        [&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) {
                if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                    dialog = GTK_WINDOW(w->data);
            }
            g_list_free(windows);
            if (!dialog) return false;
            GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(dialog));
            gdk_window_get_origin(shown, &x, &y);
            width = gdk_window_get_width(shown);
            height = gdk_window_get_height(shown);
            return width > 1 && height > 1;
        },
        [&] {
            gtk_widget_destroy(GTK_WIDGET(dialog));
            h.host->quit();
        });
    h.run();
    ASSERT_FALSE(h.timed_out) << where_it_stopped(h);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + width, 900) << width;
    EXPECT_LE(y + height, 640) << height;
}

}  // namespace
}  // namespace helvo
