// The host in a real window (needs a display; scripts/test runs the suites under Xvfb). The page is the fixture
// page packed at build time; it reports through the program's commands and follows "test:do" events.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

#include "app_context.h"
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
    std::vector<std::string> logs;
    std::function<void(const std::string&, const json&)> on_call;
    std::function<void(const std::string&)> on_log;
    bool timed_out = false;

    // Fails the test (returns false) when there is no display.
    bool start() {
        platform::WindowHostOptions options;
        options.log = [this](const std::string& line) {
            logs.push_back(line);
            if (on_log) on_log(line);
        };
        auto made = platform::make_window_host(
            context, emitter,
            [this](platform::InvokeRequest request, platform::InvokeResponder respond) {
                calls.emplace_back(request.command, request.args);
                respond(platform::InvokeResult::success(nullptr));
                if (on_call) on_call(request.command, request.args);
            },
            std::move(options));
        if (!made) return false;
        host = *made;
        emitter->set_sink(host);
        return true;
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
};

#define START_OR_SKIP(h) \
    if (!(h).start()) GTEST_SKIP() << "no display"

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

}  // namespace
}  // namespace helvo
