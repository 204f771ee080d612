// Desktop events of the scripted desktop: what starting and stopping one watch costs (every watchWindows request
// and every arrival wait pays it once), and how long an effect's event takes from its publication to a receiver
// that is blocked in a wait slice of 20 ms, as the arrival wait is.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backend/fake/fake_events.h"
#include "backend/fake/fixture_reader.h"
#include "observe/window_watch.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using Clock = std::chrono::steady_clock;

constexpr auto wait_slice = std::chrono::milliseconds(20);

std::shared_ptr<SharedFakeWorld> small_world(const std::string& events) {
    auto fixture = read_fixture_text(R"({"processes":[{"pid":1,"name":"his.exe","windows":[{"controlType":"Window"}]}],
                                         "events":)" +
                                     events + "}");
    return make_shared_fake_world(fixture.value_or(Fixture{}));
}

WatchFilter windows_only() {
    WatchFilter filter;
    filter.windows = true;
    return filter;
}

// One start and stop of a watch whose script waits a minute for its only entry: the stop wakes the script thread
// out of that wait and joins it.
void BM_WatchStartStop(benchmark::State& state) {
    auto world = small_world(R"([{"atMs":60000,"type":"window.opened","pid":1,"hwnd":2,"className":"Late"}])");
    FakeEventSource source(world);
    for (auto _ : state) {
        auto [sender, receiver] = make_channel<DesktopEvent>();
        auto watch = source.start_watch(1, windows_only(), std::move(sender));
        if (!watch) {
            state.SkipWithError("the watch did not start");
            break;
        }
        (*watch)->stop_watch();
    }
}
BENCHMARK(BM_WatchStartStop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A whole watchWindows step of 1 ms over the same desktop: channel, watch, deadline wait and stop.
void BM_WatchWindowsStepOfOneMillisecond(benchmark::State& state) {
    auto world = small_world("[]");
    FakeEventSource source(world);
    for (auto _ : state) {
        auto reply = watch_windows_step(source, 1, {}, 1);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_WatchWindowsStepOfOneMillisecond)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From an effect's publication (its window-opened event, on another thread, under the world's lock) to the watch's
// receiver taking it out of a 20 ms wait slice. The iteration time is that latency alone.
void BM_EffectPublishToWatchReceipt(benchmark::State& state) {
    auto world = small_world("[]");
    FakeEventSource source(world);
    auto [sender, receiver] = make_channel<DesktopEvent>();
    auto watch = source.start_watch(1, windows_only(), std::move(sender));
    if (!watch) {
        state.SkipWithError("the watch did not start");
        return;
    }

    std::atomic<std::uint64_t> wanted{0};
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        std::uint64_t published = 0;
        while (!done.load()) {
            if (wanted.load() == published) {
                std::this_thread::yield();
                continue;
            }
            // Give the receiver time to block in its wait before the event goes out.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard lock(world->mutex);
            publish_desktop_event(world->world.subscribers, 1,
                                  desktop_event::WindowOpened{++published, "Dialog", WindowKind::dialog});
        }
    });

    std::uint64_t slices = 0;
    for (auto _ : state) {
        wanted.fetch_add(1);
        std::optional<DesktopEvent> event;
        for (;;) {
            ++slices;
            if (receiver.recv_until(Clock::now() + wait_slice, event) == DesktopEventReceiver::Status::value) break;
        }
        const auto latency = std::chrono::duration<double>(Clock::now() - event->at);
        state.SetIterationTime(latency.count());
    }
    done.store(true);
    publisher.join();
    (*watch)->stop_watch();
    state.counters["slices_per_event"] =
        benchmark::Counter(static_cast<double>(slices) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EffectPublishToWatchReceipt)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
