// The set-up hook (icon, alarm ticker, engine launch), the alarm ticker's grid and its log of failed passes, the
// updater's header and the context thread.

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "events.h"
#include "platform/window_host.h"
#include "services/alarm/alarm.h"
#include "services/diagnostics/log.h"
#include "startup_env.h"
#include "window_icon.h"

namespace helvo::testing {
namespace {

class FakeWindows : public platform::WindowHost {
public:
    int run() override { return 0; }
    void quit() override {}
    void post(std::move_only_function<void()> work) override { work(); }
    void deliver_event(std::string_view, std::string) override {}
    bool has_window(std::string_view label) const override { return std::ranges::find(labels, label) != labels.end(); }
    std::expected<void, std::string> set_window_icon(std::string_view label, const platform::RgbaImage& icon) override {
        icons_set.emplace_back(label, icon.width, icon.height, icon.pixels.size());
        if (refuse_icon) return std::unexpected(std::string("no icon today"));
        return {};
    }

    std::vector<std::string> labels;
    bool refuse_icon = false;
    std::vector<std::tuple<std::string, int, int, std::size_t>> icons_set;
};

class Recorder : public EventSink {
public:
    void deliver_event(std::string_view name, std::string payload) override {
        std::lock_guard lock(mutex);
        events.emplace_back(std::string(name) + " " + payload);
    }
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

using SetupHookTest = StartupEnv;

TEST_F(SetupHookTest, IconOnlyForTheMainWindowAndBothTasksStartedInOrderWhateverHappensToIt) {
    auto app = start_services(seams_);
    ASSERT_TRUE(app.has_value());
    struct Case {
        const char* name;
        std::vector<std::string> windows;
        bool refuse_icon;
        bool expect_icon_call;
        const char* expect_warning;  // nullptr: the hook logs nothing
    };
    const Case cases[] = {
        {"main window gets the icon", {"main"}, false, true, nullptr},
        {"icon refused: warned, tasks still start",
         {"main"},
         true,
         true,
         "[helvo] window.set_icon failed: no icon today"},
        {"no main window: silent", {"report-1"}, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.labels = c.windows;
        windows.refuse_icon = c.refuse_icon;
        std::vector<std::string> started;
        SetupHookOptions options;
        options.windows = &windows;
        options.spawn = [&](std::string_view name, std::move_only_function<void()>) { started.emplace_back(name); };

        ::testing::internal::CaptureStderr();
        setup_app(*app, options);
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(started, (std::vector<std::string>{"alarm_ticker", "launch_engine"}));
        if (c.expect_icon_call) {
            ASSERT_EQ(windows.icons_set.size(), 1u);
            EXPECT_EQ(windows.icons_set[0], std::make_tuple(std::string("main"), 256, 256, std::size_t{256 * 256 * 4}));
        } else {
            EXPECT_TRUE(windows.icons_set.empty());
        }
        if (c.expect_warning) {
            EXPECT_NE(err.find(c.expect_warning), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }

    // helvo-bridge has no window at all: the same two tasks.
    std::vector<std::string> started;
    setup_app(*app,
              {.spawn = [&](std::string_view name, std::move_only_function<void()>) { started.emplace_back(name); }});
    EXPECT_EQ(started, (std::vector<std::string>{"alarm_ticker", "launch_engine"}));
}

TEST(WindowIcon, EmbeddedIconDecodesToRgbaAndBrokenBytesGiveTheDecodersText) {
    auto icon = platform::decode_png_rgba(window_icon_png());
    ASSERT_TRUE(icon.has_value()) << icon.error();
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
    ASSERT_EQ(icon->pixels.size(), 256u * 256u * 4u);
    EXPECT_EQ(icon->pixels[3], 0) << "the corner is transparent";
    const std::size_t centre = (128 * 256 + 128) * 4;
    EXPECT_EQ(icon->pixels[centre + 3], 255) << "the middle is opaque";

    // The PNG signature followed by a header chunk that is cut short, and bytes that are no PNG at all.
    const std::vector<std::uint8_t> bad_header(window_icon_png().begin(), window_icon_png().begin() + 20);
    const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    for (const auto& bytes : {bad_header, junk}) {
        auto bad = platform::decode_png_rgba(bytes);
        ASSERT_FALSE(bad.has_value());
        EXPECT_FALSE(bad.error().empty());
    }
}

TEST(AlarmTicker, PassesRunAtOnceThenOnTheGridAndOnlyChangesAreSent) {
    auto alarm = std::make_shared<services::alarm::AlarmService>(nullptr, std::vector<services::alarm::Rule>{});
    auto recorder = std::make_shared<Recorder>();
    auto events = std::make_shared<EventEmitter>(recorder);
    std::atomic<int> passes{0};
    std::stop_source stop;
    const auto started = std::chrono::steady_clock::now();
    std::jthread ticker([&] {
        services::alarm::alarm_ticker(
            alarm, events, stop.get_token(),
            {.period = std::chrono::milliseconds(20), .pass = [&](services::alarm::AlarmService&) {
                 const int n = ++passes;
                 if (n == 2) std::this_thread::sleep_for(std::chrono::milliseconds(70));  // overruns 3 ticks
                 return n == 1 || n == 3;  // the state changed on the first and third pass only
             }});
    });
    while (passes.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop.request_stop();
    ticker.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    const auto sent = recorder->snapshot();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], R"(alarm:state {"active":[],"snoozed":[]})");
    EXPECT_EQ(sent[1], sent[0]);
    // Five passes with a 70 ms pass inside: the ticks it overran were dropped, not run back to back afterwards.
    EXPECT_GE(elapsed, std::chrono::milliseconds(70 + 2 * 20));
    EXPECT_EQ(services::alarm::evaluate_alarms(*alarm), false) << "nothing fires while no rule is matched";
}

TEST(AlarmTicker, AStateAnAlarmCommandStoredIsSentOnceAtTheNextTick) {
    // The alarm commands store their state and run their own pass: the ticker's pass then finds nothing to change.
    auto alarm = std::make_shared<services::alarm::AlarmService>(nullptr, std::vector<services::alarm::Rule>{});
    auto recorder = std::make_shared<Recorder>();
    auto events = std::make_shared<EventEmitter>(recorder);
    std::atomic<int> passes{0};
    std::stop_source stop;
    std::jthread ticker([&] {
        services::alarm::alarm_ticker(
            alarm, events, stop.get_token(),
            {.period = std::chrono::milliseconds(5), .pass = [&](services::alarm::AlarmService&) {
                 ++passes;
                 return false;
             }});
    });
    const auto wait_passes = [&](int n) {
        while (passes.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    wait_passes(2);
    EXPECT_TRUE(recorder->snapshot().empty()) << "nothing changed yet";

    alarm->store_state({{{"r", "Uzun bekleyen", UtcTime{1'700'000'000, 0}, {"K1"}}}, {}});
    wait_passes(passes.load() + 3);
    alarm->store_state({});
    wait_passes(passes.load() + 3);
    stop.request_stop();
    ticker.join();

    EXPECT_EQ(
        recorder->snapshot(),
        (std::vector<std::string>{R"(alarm:state {"active":[{"ruleId":"r","ruleName":"Uzun bekleyen","triggeredAt":)"
                                  R"("2023-11-14T22:13:20Z","consultationIds":["K1"]}],"snoozed":[]})",
                                  R"(alarm:state {"active":[],"snoozed":[]})"}));
}

// Every line of helvo.log that holds `needle`.
std::vector<std::string> log_lines_with(const std::string& needle) {
    std::vector<std::string> found;
    std::istringstream lines(read_text(services::diagnostics::log_file_path()));
    for (std::string line; std::getline(lines, line);) {
        if (line.find(needle) != std::string::npos) found.push_back(line);
    }
    return found;
}

using AlarmTickerLog = StartupEnv;

// A rule that fails on every pass keeps every alarm silent: the ticker writes why to the log, scrubbed like every
// line, each distinct error once while passes fail (never a line per tick, at most 32 errors), a line once passes
// work again, and a failure after that again: a relapse is news.
TEST_F(AlarmTickerLog, FailedPassesAreLoggedScrubbedOncePerDistinctErrorAndAgainAfterARecovery) {
    auto alarm = std::make_shared<services::alarm::AlarmService>(nullptr, std::vector<services::alarm::Rule>{});
    const std::string failure = "kural 'Uzun bekleyen' okunamadı: hasta 10000000146";
    std::atomic<int> passes{0};
    std::stop_source stop;
    std::jthread ticker([&] {
        services::alarm::alarm_ticker(
            alarm, nullptr, stop.get_token(),
            {.period = std::chrono::milliseconds(1), .pass = [&](services::alarm::AlarmService&) -> bool {
                 const int n = ++passes;
                 if (n <= 20) throw std::runtime_error(failure);
                 if (n <= 30) throw 42;  // no exception class, no text
                 if (n <= 40) return false;
                 if (n <= 60) throw std::runtime_error(failure);  // the same error again after passes worked
                 if (n <= 70) return false;
                 if (n <= 110) throw std::runtime_error(fmt::format("hata {}", n));  // 40 distinct errors
                 return false;
             }});
    });
    while (passes.load() < 115) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop.request_stop();
    ticker.join();

    const auto lines = log_lines_with("[alarm]");
    ASSERT_EQ(lines.size(), 2u + 1u + 1u + 1u + 32u + 1u + 1u) << fmt::format("{}", fmt::join(lines, "\n"));
    const std::string failed =
        "[ERROR] [app:services::alarm] [alarm] alarm kuralları değerlendirilemedi, alarmlar "
        "çalmayabilir: ";
    const std::string recovered = "[INFO] [app:services::alarm] [alarm] alarm kuralları yeniden değerlendirilebiliyor";
    EXPECT_TRUE(lines[0].ends_with(failed + "kural 'Uzun bekleyen' okunamadı: hasta [REDACTED-TC]")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(failed + "bilinmeyen hata")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(recovered)) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(failed + "kural 'Uzun bekleyen' okunamadı: hasta [REDACTED-TC]")) << lines[3];
    EXPECT_TRUE(lines[4].ends_with(recovered)) << lines[4];
    EXPECT_TRUE(lines[5].ends_with(failed + "hata 71")) << lines[5];
    EXPECT_TRUE(lines[36].ends_with(failed + "hata 102")) << lines[36];
    EXPECT_TRUE(lines[37].ends_with("[alarm] başka değerlendirme hataları da var; bunlar yazılmayacak")) << lines[37];
    EXPECT_TRUE(lines[38].ends_with(recovered)) << lines[38];
    EXPECT_EQ(read_text(services::diagnostics::log_file_path()).find("10000000146"), std::string::npos);
}

TEST(UpdaterHeader, InstallIdTravelsAsHeaderAndAValueThatCannotIsWarnedAndLeftOut) {
    auto builder = add_install_id_header({}, "4f6b6a1e-2c1d-5e7f-8a9b-0c1d2e3f4a5b");
    ASSERT_TRUE(builder.has_value());
    ASSERT_EQ(builder->headers.size(), 1u);
    EXPECT_EQ(builder->headers[0].first, "X-Helvo-Install-Id");
    EXPECT_EQ(builder->headers[0].second, "4f6b6a1e-2c1d-5e7f-8a9b-0c1d2e3f4a5b");

    for (std::string_view bad :
         {std::string_view("a\r\nX-Other: 1"), std::string_view("a\0b", 3), std::string_view(" padded")}) {
        EXPECT_FALSE(add_install_id_header({}, bad).has_value()) << bad;
    }
    ::testing::internal::CaptureStderr();
    const UpdaterBuilder fallback = updater_with_install_id("a\nb");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fallback.headers.empty());
    EXPECT_NE(err.find("[updater] kurulum kimliği başlığı eklenemedi: "), std::string::npos) << err;
}

TEST(ContextThread, WorkRunsOnItsOwnThreadToTheEndAndAnEscapingExceptionEndsTheProcessWith101) {
    std::thread::id ran_on;
    bool finished = false;
    ASSERT_FALSE(run_on_large_stack([&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     ran_on = std::this_thread::get_id();
                     finished = true;
                 }).has_value());
    EXPECT_TRUE(finished) << "the caller waits for the work";
    EXPECT_NE(ran_on, std::this_thread::get_id());

    EXPECT_EXIT(run_on_large_stack([] { throw std::runtime_error("boom"); }), ::testing::ExitedWithCode(101),
                "generated application context panicked");
}

}  // namespace
}  // namespace helvo::testing
