#pragma once
// A tracker on a private roaming folder, with a hand-set clock and current user, whose events land in a list.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "events.h"
#include "services/user_data/usage.h"

namespace helvo::testing {

namespace fs = std::filesystem;
using nlohmann::json;

// Every event in arrival order, as "name payload".
class EventList : public EventSink {
public:
    void deliver_event(std::string_view name, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(name) + " " + payload_json);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(std::string_view line) const {
        std::size_t n = 0;
        for (const auto& l : lines()) n += l == line;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline constexpr std::string_view queued_line = "usage:queued null";

inline services::keys::InstallSecret test_secret() {
    services::keys::InstallSecret secret{};
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return secret;
}

// 2026-03-04T10:20:30.456Z
inline UtcTime base_time() { return UtcTime{1772619630, 456'000'000}; }

inline UtcTime plus_ms(UtcTime t, std::int64_t ms) { return UtcTime::from_unix_millis(t.unix_millis() + ms); }

// A lifecycle payload; `extra` members are merged in.
inline json lifecycle(std::string_view run_id, std::string_view phase, json extra = json::object()) {
    json payload{{"runId", run_id}, {"automationId", "hasta-listesi"}, {"phase", phase}};
    payload.update(extra);
    return payload;
}

// A queue entry as the tracker would have written it.
inline services::user_data::QueuedRun queued(std::optional<std::string> user, std::string run_id,
                                             std::string finished_at) {
    services::user_data::UsageRun run;
    run.run_id = std::move(run_id);
    run.automation_id = "yerel";
    run.app_version = "0.8.3";
    run.platform = "windows-x86_64";
    run.install_id = "22222222-2222-4222-8222-222222222222";
    run.outcome = "completed";
    run.started_at = finished_at;
    run.finished_at = std::move(finished_at);
    return services::user_data::QueuedRun{std::move(user), std::move(run)};
}

// "00000000-0000-4000-8000-00000000000N" for N up to 12 hexadecimal digits.
inline std::string nth_uuid(std::uint64_t n) { return fmt::format("00000000-0000-4000-8000-{:012x}", n); }

class TrackerTest : public ::testing::Test {
protected:
    TrackerTest() : roaming_("XDG_CONFIG_HOME", (dir_.path() / "config").string()) {
        fs::create_directories(dir_.path() / "config");
        make_tracker();
    }

    void make_tracker(std::vector<services::user_data::QueuedRun> queue = {},
                      std::optional<std::string> platform = std::string(services::user_data::usage_platform)) {
        services::user_data::UsageTrackerSeams seams;
        seams.now = [this] { return clock; };
        seams.current_user = [this] { return user; };
        tracker = std::make_shared<services::user_data::UsageTracker>(queue_file(), "0.8.3", std::move(platform),
                                                                      test_secret(), std::move(queue), events_, seams);
    }

    void event(const json& payload) { tracker->record_lifecycle_event("automation.lifecycle", payload); }

    fs::path queue_file() const { return dir_.path() / "config" / "helvo" / "usage-queue.json"; }

    // The queue as the file holds it; fails the test when the file does not parse.
    std::vector<services::user_data::QueuedRun> file_queue() const {
        auto parsed = services::user_data::parse_usage_queue(read_file(queue_file()));
        EXPECT_TRUE(parsed.has_value()) << parsed.error();
        return parsed ? *parsed : std::vector<services::user_data::QueuedRun>{};
    }

    TempDir dir_;
    ScopedEnv roaming_;
    std::shared_ptr<EventList> sink = std::make_shared<EventList>();
    std::shared_ptr<EventEmitter> events_ = std::make_shared<EventEmitter>(sink);
    UtcTime clock = base_time();
    std::optional<std::string> user = "u1";
    std::shared_ptr<services::user_data::UsageTracker> tracker;
};

// Runs `body` with standard error captured and answers what it wrote.
template <class F>
std::string stderr_of(F&& body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace helvo::testing
