// The window under a display (run it under xvfb-run): cold start of the host until the real page says it is ready
// (after its first commands and subscriptions), the round trip of one `invoke` from the page to the program and
// back, the same round trip through a bare web view that answers its script messages at once (the floor the host
// is measured against), and the resident memory of the program and its web-content processes once the page is up.
//
//   xvfb-run -a build/bench/bench_window_host
#include <benchmark/benchmark.h>
#include <brotli/encode.h>
#include <glib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_context.h"
#include "asset_table.h"
#include "events.h"
#include "platform/window_host.h"

namespace helvo {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Resident set of a process in KiB, from /proc.
long rss_kib(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

// The resident memory of the children of this process (WebKit's web and network processes), in KiB.
long children_rss_kib() {
    long total = 0;
    const long self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == self) total += rss_kib(std::stol(name));
    }
    return total;
}

void pump_until(const bool& flag) {
    while (!flag) g_main_context_iteration(nullptr, TRUE);
}

// Runs `job` once the host's loop is running (an idle callback, not post(), which runs at once on this thread).
void when_running(std::function<void()> job) {
    auto* heap = new std::function<void()>(std::move(job));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void BM_ColdStartToPageReady(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        AppContext context = generate_context(embedded_assets());
        auto emitter = std::make_shared<EventEmitter>();
        bool routed = false;
        bool page_ready = false;
        Clock::time_point routed_at, ready_at;
        platform::WindowHostOptions options;
        options.on_page_ready = [&](std::string_view) {
            if (!page_ready) ready_at = Clock::now();
            page_ready = true;
        };
        auto host = platform::make_window_host(
            context, emitter,
            [&](platform::InvokeRequest, platform::InvokeResponder respond) {
                if (!routed) routed_at = Clock::now();
                routed = true;
                respond(platform::InvokeResult::success(nullptr));
            },
            std::move(options));
        if (!host) {
            state.SkipWithError("no display");
            return;
        }
        emitter->set_sink(*host);
        // run() opens the main window and enters the loop; this posted job pumps it until the page is ready.
        platform::WindowHost& h = **host;
        when_running([&] {
            pump_until(page_ready);
            h.quit();
        });
        h.run();
        state.SetIterationTime(std::chrono::duration<double>(ready_at - start).count());
        state.counters["to_command_ms"] = std::chrono::duration<double, std::milli>(routed_at - start).count();
        state.counters["rss_main_MiB"] = rss_kib(::getpid()) / 1024.0;
        state.counters["rss_children_MiB"] = children_rss_kib() / 1024.0;
    }
}

// A page that answers each "bench:go" event with a batch of invokes and reports how long the batch took.
constexpr std::string_view bench_html =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><script type=\"module\" src=\"/bench.js\"></script>"
    "</head><body>bench</body></html>";
constexpr std::string_view bench_js = R"JS(
const h = window.__HELVO__;
(async () => {
  await h.listen('bench:go', async (e) => {
    const n = e.payload.n;
    const t0 = performance.now();
    for (let i = 0; i < n; i++) await h.invoke('bench_echo', { i });
    await h.invoke('bench_done', { ms: performance.now() - t0, n });
  });
  await h.ready();
  await h.invoke('bench_ready', {});
})();
)JS";

std::vector<std::uint8_t> brotli(std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

void BM_InvokeRoundTrip(benchmark::State& state) {
    static const std::vector<std::uint8_t> html = brotli(bench_html);
    static const std::vector<std::uint8_t> js = brotli(bench_js);
    static const AssetTable table({{"/index.html", html}, {"/bench.js", js}}, {}, {{"/index.html", {}}});
    AppContext context = generate_context(table);
    auto emitter = std::make_shared<EventEmitter>();
    bool ready = false;
    bool batch_done = false;
    double batch_ms = 0;
    auto host = platform::make_window_host(context, emitter,
                                           [&](platform::InvokeRequest request, platform::InvokeResponder respond) {
                                               if (request.command == "bench_ready") ready = true;
                                               if (request.command == "bench_done") {
                                                   batch_ms = request.args.value("ms", 0.0);
                                                   batch_done = true;
                                               }
                                               respond(platform::InvokeResult::success(request.args));
                                           });
    if (!host) {
        state.SkipWithError("no display");
        return;
    }
    emitter->set_sink(*host);
    platform::WindowHost& h = **host;
    const int batch = 200;
    when_running([&] {
        pump_until(ready);
        for (auto _ : state) {
            batch_done = false;
            emitter->emit("bench:go", json{{"n", batch}});
            pump_until(batch_done);
            state.SetIterationTime(batch_ms / 1000.0 / batch);
        }
        h.quit();
    });
    h.run();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// The floor: a bare web view whose page posts the same JSON text to a script-message handler in its own world,
// answered at once on the main thread with the same reply text. No bridge world, no permission check, no router.
constexpr std::string_view minimal_html = R"HTML(<!doctype html><html><body><script>
const post = (m) => window.webkit.messageHandlers.invoke.postMessage(JSON.stringify(m));
window.runBatch = async (n) => {
  const t0 = performance.now();
  for (let i = 0; i < n; i++) JSON.parse(await post({ cmd: 'bench_echo', args: { i } }));
  await post({ cmd: 'bench_done', args: { ms: performance.now() - t0 } });
};
post({ cmd: 'bench_ready', args: {} });
</script></body></html>)HTML";

struct MinimalPage {
    bool ready = false;
    bool done = false;
    double ms = 0;
};

gboolean on_minimal_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* page = static_cast<MinimalPage*>(data);
    gchar* text = jsc_value_to_string(message);
    json request = json::parse(text, nullptr, false);
    g_free(text);
    const std::string cmd = request.value("cmd", "");
    if (cmd == "bench_ready") page->ready = true;
    if (cmd == "bench_done") {
        page->ms = request["args"].value("ms", 0.0);
        page->done = true;
    }
    std::string answer = R"({"ok":true,"value":)" + request["args"].dump() + "}";
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void BM_InvokeRoundTripMinimalHost(benchmark::State& state) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display");
        return;
    }
    MinimalPage page;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(&on_minimal_message), &page);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), std::string(minimal_html).c_str(), "helvo-bench://localhost/");
    pump_until(page.ready);
    const int batch = 200;
    for (auto _ : state) {
        page.done = false;
        std::string script = "runBatch(" + std::to_string(batch) + ")";
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
        pump_until(page.done);
        state.SetIterationTime(page.ms / 1000.0 / batch);
    }
    gtk_widget_destroy(window);
    g_object_unref(content);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeRoundTripMinimalHost)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// Last: the real page keeps calling commands after it is ready, and answers still on their way when the host
// goes are not waited for.
BENCHMARK(BM_ColdStartToPageReady)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace helvo
