#pragma once
// Run reports waiting for delivery: the records of usage-queue.json and the tracker that owns the queue.
//
// The queue file lives in the roaming helvo folder and is read once, at start-up. A file that cannot be read
// (missing included) gives an empty queue without a word; a file that reads but does not parse is moved aside as
// "<name>.bozuk-<seconds>" so that the next save cannot overwrite what may still be rescued by hand.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/install_id.h"

namespace helvo {

inline constexpr std::string_view usage_log_target = "helvo_lib::services::usage";
inline constexpr std::string_view usage_platform = "windows-x86_64";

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

// usage-queue.json in the roaming helvo folder (".config/helvo" when the roaming folder is unknown).
std::filesystem::path usage_queue_path();

// The file's text as a JSON array of QueuedRun (white space around it allowed; unknown members ignored). The error
// is the reader's text with its position.
std::expected<std::vector<QueuedRun>, std::string> parse_usage_queue(std::string_view text);

// The start-up read of the queue file, as described at the top of this file. `now_seconds` names the set-aside
// copy. Logs a WARN for a broken file, nothing otherwise.
std::vector<QueuedRun> load_usage_queue(const std::filesystem::path& path,
                                        const std::function<std::int64_t()>& now_seconds);

// The run-report tracker: the queue file's place, the texts every report carries, the installation secret its
// install ids derive from, and the queue itself.
// Threading: the queue is guarded by its own lock; every member may be called from any thread.
class UsageTracker {
public:
    UsageTracker(std::filesystem::path queue_path, std::string app_version, std::optional<std::string> platform,
                 services::InstallSecret install_secret, std::vector<QueuedRun> queue);

    const std::filesystem::path& queue_path() const { return queue_path_; }
    const std::string& app_version() const { return app_version_; }
    const std::optional<std::string>& platform() const { return platform_; }

    // A copy of the queue, oldest first.
    std::vector<QueuedRun> queue_snapshot() const;

private:
    const std::filesystem::path queue_path_;
    const std::string app_version_;
    const std::optional<std::string> platform_;
    const services::InstallSecret install_secret_;
    mutable std::mutex queue_mutex_;
    std::vector<QueuedRun> queue_;
};

}  // namespace helvo
