// The window under a display (run it under xvfb-run): cold start of the host to the page's first answered
// command, the round trip of one `invoke` from the page to the program and back, and the resident memory of the
// program and its web-content processes once the page is up.
//
//   xvfb-run -a build/bench/bench_window_host
#include <benchmark/benchmark.h>
#include <brotli/encode.h>
#include <glib.h>
#include <unistd.h>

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

// Forwards events to the host and notes when the page's own event comes back, which the real page sends only
// after its first command has been answered.
struct WatchingSink : EventSink {
  std::shared_ptr<WindowHost> host;
  std::function<void(std::string_view)> seen;
  void deliver_event(std::string_view name, std::string payload_json) override {
    if (seen) seen(name);
    host->deliver_event(name, std::move(payload_json));
  }
};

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

void BM_ColdStartToFirstAnsweredCommand(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    AppContext context = generate_context(embedded_assets());
    auto emitter = std::make_shared<EventEmitter>();
    bool routed = false;
    bool answered = false;
    Clock::time_point routed_at, answered_at;
    auto host = make_window_host(context, emitter, [&](InvokeRequest, InvokeResponder respond) {
      if (!routed) routed_at = Clock::now();
      routed = true;
      respond(InvokeResult::success(false));
    });
    if (!host) {
      state.SkipWithError("no display");
      return;
    }
    auto sink = std::make_shared<WatchingSink>();
    sink->host = *host;
    sink->seen = [&](std::string_view name) {
      if (name == "page:loaded" && !answered) {
        answered = true;
        answered_at = Clock::now();
      }
    };
    emitter->set_sink(sink);
    // run() opens the main window and enters the loop; this posted job pumps it until the page has its answer.
    WindowHost& h = **host;
    when_running([&] {
      pump_until(answered);
      h.quit();
    });
    h.run();
    state.SetIterationTime(std::chrono::duration<double>(answered_at - start).count());
    state.counters["to_command_ms"] = std::chrono::duration<double, std::milli>(routed_at - start).count();
    state.counters["rss_main_MiB"] = rss_kib(::getpid()) / 1024.0;
    state.counters["rss_children_MiB"] = children_rss_kib() / 1024.0;
  }
}
BENCHMARK(BM_ColdStartToFirstAnsweredCommand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  auto host = make_window_host(context, emitter, [&](InvokeRequest request, InvokeResponder respond) {
    if (request.command == "bench_ready") ready = true;
    if (request.command == "bench_done") {
      batch_ms = request.args.value("ms", 0.0);
      batch_done = true;
    }
    respond(InvokeResult::success(request.args));
  });
  if (!host) {
    state.SkipWithError("no display");
    return;
  }
  emitter->set_sink(*host);
  WindowHost& h = **host;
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

}  // namespace
}  // namespace helvo
