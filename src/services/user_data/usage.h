#pragma once
// Run reports waiting for delivery: the records of usage-queue.json and the tracker that owns the queue.
//
// Every automation run is followed from its start (automation_run registers it, or its first lifecycle event
// does) to the engine's terminal lifecycle event, which turns it into a report queued for the user the run
// belongs to. The page fetches a user's reports with usage_pending, delivers them to the cloud account itself and
// removes them with usage_ack; the event "usage:queued" tells it that new reports wait.
//
// The queue file lives in the roaming helvo folder and is read once, at start-up. A file that cannot be read
// (missing included) gives an empty queue without a word; a file that reads but does not parse is moved aside as
// "<name>.bozuk-<seconds>" so that the next save cannot overwrite what may still be rescued by hand. Every change
// rewrites the whole file (compact JSON, all-or-nothing).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/rfc3339.h"
#include "events.h"
#include "services/keys/install_id.h"
#include "services/engine/bridge.h"

namespace helvo::services::user_data {

inline constexpr std::string_view usage_log_target = "helvo_lib::services::usage";
inline constexpr std::string_view usage_platform = "windows-x86_64";
inline constexpr std::string_view usage_queued_event = "usage:queued";
// Every report names its automation this way; the automation's own id is not reported.
inline constexpr std::string_view usage_automation_id = "yerel";

inline constexpr std::size_t usage_queue_cap = 5'000;
inline constexpr std::size_t usage_pending_limit = 100;
inline constexpr std::uint64_t usage_max_patient_count = 100'000;
inline constexpr std::uint64_t usage_max_duration_ms = 604'800'000;  // seven days
inline constexpr std::int64_t usage_expiry_seconds = 2'592'000;      // thirty days

// One finished run as reported to the cloud account.
struct UsageRun {
    std::string run_id;
    std::string automation_id;
    std::optional<std::string> automation_version;  // kept when read, never set by the builder
    std::string app_version;
    std::string platform;
    std::string install_id;
    std::uint64_t patient_count = 0;
    std::uint64_t duration_ms = 0;
    std::string outcome;
    std::string started_at;
    std::string finished_at;
    bool operator==(const UsageRun&) const = default;
};

// One queue entry: the storage user the run belongs to (none when the run had no user) and its report.
struct QueuedRun {
    std::optional<std::string> user_id;
    UsageRun run;
    bool operator==(const QueuedRun&) const = default;
};

// One started run whose end has not been seen yet; held in memory only.
struct PendingRun {
    std::optional<std::string> automation_id;  // never empty: an empty id is stored as none
    std::optional<std::string> user_id;
    UtcTime started_at;
    bool operator==(const PendingRun&) const = default;
};

// True for exactly "completed", "cancelled" and "failed".
bool is_terminal_phase(std::string_view phase);

// "2026-03-04T10:20:30.456Z": UTC, exactly three fraction digits.
std::string format_usage_time(UtcTime time);

// The report's JSON object, keys in their fixed order; automationVersion only when present.
nlohmann::ordered_json usage_run_json(const UsageRun& run);

// The queue file's text: a compact JSON array of {userId, run}. Fails only for texts that are not UTF-8.
std::expected<std::string, std::string> serialize_usage_queue(const std::vector<QueuedRun>& queue);

// usage-queue.json in the roaming helvo folder (".config/helvo" when the roaming folder is unknown).
std::filesystem::path usage_queue_path();

// The file's text as a JSON array of QueuedRun (white space around it allowed; unknown members ignored). The error
// is the reader's text with its position.
std::expected<std::vector<QueuedRun>, std::string> parse_usage_queue(std::string_view text);

// The start-up read of the queue file, as described at the top of this file. `now_seconds` names the set-aside
// copy. Logs a WARN for a broken file, nothing otherwise.
std::vector<QueuedRun> load_usage_queue(const std::filesystem::path& path,
                                        const std::function<std::int64_t()>& now_seconds);

// What the tracker reads from its surroundings; tests replace them.
struct UsageTrackerSeams {
    std::function<UtcTime()> now;                              // default: the system clock
    std::function<std::optional<std::string>()> current_user;  // default: services::current_user_id
};

// The run-report tracker: the queue file's place, the texts every report carries, the installation secret its
// install ids derive from, the table of started runs and the queue itself.
// Threading: every member may be called from any thread. The pending table and the queue each have a lock of their
// own and the two are never held together. The queue lock is held across each save, so the file always holds one
// state of the queue; "usage:queued" is emitted after that lock is released, on the calling thread, so that the
// engine reader's forwarded lifecycle event reaches the page after it.
class UsageTracker : public engine::RunReportHook {
public:
    UsageTracker(std::filesystem::path queue_path, std::string app_version, std::optional<std::string> platform,
                 keys::InstallSecret install_secret, std::vector<QueuedRun> queue,
                 std::shared_ptr<EventEmitter> events = nullptr, UsageTrackerSeams seams = {});

    const std::filesystem::path& queue_path() const { return queue_path_; }
    const std::string& app_version() const { return app_version_; }
    const std::optional<std::string>& platform() const { return platform_; }

    // Records a started run, or completes one already recorded: its automation and user are filled in only where
    // missing, its start stays. An empty automation id counts as none.
    void register_pending_run(const std::string& run_id, UtcTime started_at, std::string_view automation_id,
                              std::optional<std::string> user_id);
    // Removes and answers the run registered under exactly this id.
    std::optional<PendingRun> take_pending_run(std::string_view run_id);
    void forget_pending_run(std::string_view run_id);

    // One engine event without id. Acts on "automation.lifecycle" with an object payload whose runId is a text: a
    // terminal phase queues the run's report (for the run's user, or the current user when the start was not
    // seen), any other phase registers the run under the current user.
    void record_lifecycle_event(std::string_view type, const std::optional<nlohmann::json>& payload) override;
    // The run registered under `from` goes on under `to`, with its user, automation and start.
    void rekey_run(const std::string& from, const std::string& to) override;
    // The engine's output ended: every run still open is queued as "failed" (runs without user or automation are
    // dropped), with one save and one "usage:queued".
    void fail_open_runs() override;

    // The report for a terminal payload {runId (a UUID in any accepted form), automationId (text), phase}, run by
    // `user_id` from `start` (none: the end) to `end`. Nothing when the payload does not qualify or the tracker
    // has no platform text.
    std::optional<UsageRun> build_usage_run(const nlohmann::json& payload, std::optional<UtcTime> start, UtcTime end,
                                            std::string_view user_id) const;
    // Appends one report unless its run id is already queued (for any user), keeps the newest 5,000, saves and
    // announces it.
    void enqueue_usage_run(std::optional<std::string> user_id, UsageRun run);

    // The page's fetch: first drops reports without user and those finished more than 30 days ago (or at an
    // unreadable time), saving when any went; then answers the user's reports in queue order, at most 100.
    std::vector<UsageRun> usage_pending(std::string_view user_id);
    // Removes the reports of `user_id` with one of these run ids (another user's stay queued for them); saves when
    // any went. Answers the count.
    std::size_t usage_ack(const std::vector<std::string>& run_ids, std::string_view user_id);

    // A copy of the queue, oldest first.
    std::vector<QueuedRun> queue_snapshot() const;

private:
    // Writes the whole queue; the queue lock must be held. Failures are logged and leave the memory as it is.
    void save_usage_queue();
    // Drops the oldest entries beyond the cap; the queue lock must be held. Answers how many went.
    std::size_t apply_cap();
    bool is_queued(std::string_view run_id) const;
    void announce() const;
    UtcTime now() const;
    std::optional<std::string> current_user() const;

    const std::filesystem::path queue_path_;
    const std::string app_version_;
    const std::optional<std::string> platform_;
    const keys::InstallSecret install_secret_;
    const std::shared_ptr<EventEmitter> events_;
    const UsageTrackerSeams seams_;

    std::mutex pending_mutex_;
    std::unordered_map<std::string, PendingRun> pending_;

    mutable std::mutex queue_mutex_;
    std::vector<QueuedRun> queue_;
};

// The start-up's tracker: the queue file's path, its queue as load_usage_queue reads it (`now_seconds` names a
// set-aside copy), an empty pending table, helvo's version and platform texts.
std::shared_ptr<UsageTracker> load_usage_tracker(const keys::InstallSecret& install_secret,
                                                 std::shared_ptr<EventEmitter> events,
                                                 const std::function<std::int64_t()>& now_seconds);

}  // namespace helvo::services::user_data
