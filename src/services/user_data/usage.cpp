#include "services/user_data/usage.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "platform/known_folders.h"
#include "services/app_version.h"
#include "services/user_data/data_dir.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::services::user_data {

namespace log = services::diagnostics;

namespace {

using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

// Deep enough for any queue this program writes (array, entry, report); deeper text is refused as broken.
constexpr std::size_t queue_max_depth = 128;

template <std::string UsageRun::*member>
Result<void> read_text(const Reader& reader, const Node& node, UsageRun& run) {
    return typed_json::assign(reader.string(node), run.*member);
}

template <std::uint64_t UsageRun::*member>
Result<void> read_count(const Reader& reader, const Node& node, UsageRun& run) {
    return typed_json::assign(reader.u64(node), run.*member);
}

Result<void> read_automation_version(const Reader& reader, const Node& node, UsageRun& run) {
    auto text = reader.string(node);
    if (!text) return std::unexpected(std::move(text.error()));
    run.automation_version = std::move(*text);
    return {};
}

constexpr std::array<Field<UsageRun>, 11> usage_run_fields{{
    {"runId", read_text<&UsageRun::run_id>},
    {"automationId", read_text<&UsageRun::automation_id>},
    {"automationVersion", read_automation_version, false},
    {"appVersion", read_text<&UsageRun::app_version>},
    {"platform", read_text<&UsageRun::platform>},
    {"installId", read_text<&UsageRun::install_id>},
    {"patientCount", read_count<&UsageRun::patient_count>},
    {"durationMs", read_count<&UsageRun::duration_ms>},
    {"outcome", read_text<&UsageRun::outcome>},
    {"startedAt", read_text<&UsageRun::started_at>},
    {"finishedAt", read_text<&UsageRun::finished_at>},
}};

// A missing or null userId is a run without a user.
Result<void> read_user_id(const Reader& reader, const Node& node, QueuedRun& entry) {
    if (node.is_null()) {
        entry.user_id.reset();
        return {};
    }
    auto text = reader.string(node);
    if (!text) return std::unexpected(std::move(text.error()));
    entry.user_id = std::move(*text);
    return {};
}

Result<void> read_run(const Reader& reader, const Node& node, QueuedRun& entry) {
    return typed_json::assign(
        typed_json::read_record<UsageRun>(reader, node, "UsageRun", std::span(usage_run_fields), UsageRun{}),
        entry.run);
}

constexpr std::array<Field<QueuedRun>, 2> queued_run_fields{{
    {"userId", read_user_id, false},
    {"run", read_run},
}};

}  // namespace

std::filesystem::path usage_queue_path() { return platform::helvo_roaming_dir() / "usage-queue.json"; }

std::expected<std::vector<QueuedRun>, std::string> parse_usage_queue(std::string_view text) {
    auto document = typed_json::parse_document(text, queue_max_depth);
    if (!document) return std::unexpected(std::move(document.error()));
    const Reader reader(text);
    return reader.sequence<QueuedRun>(*document, [](const Reader& r, const Node& node) {
        return typed_json::read_record<QueuedRun>(r, node, "QueuedRun", std::span(queued_run_fields), QueuedRun{});
    });
}

std::vector<QueuedRun> load_usage_queue(const std::filesystem::path& path,
                                        const std::function<std::int64_t()>& now_seconds) {
    auto text = read_file_bytes(path);
    if (!text) return {};
    auto queue = parse_usage_queue(*text);
    if (queue) return std::move(*queue);

    // Kept beside the original name so that whoever looks for the queue finds the broken copy next to it.
    std::string name = path.filename().string();
    if (name.empty() || !utf8::is_valid(name)) name = "usage-queue.json";
    const auto aside = path.parent_path() / (name + ".bozuk-" + std::to_string(now_seconds()));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (!ec) {
        log::warn(usage_log_target, "[usage] kuyruk dosyası bozuk ({}), kenara alındı, boş başlanıyor", queue.error());
    } else {
        log::warn(usage_log_target, "[usage] kuyruk dosyası bozuk ({}) ve kenara alınamadı ({}), boş başlanıyor",
                  queue.error(), os_error_text(ec));
    }
    return {};
}

bool is_terminal_phase(std::string_view phase) {
    return phase == "completed" || phase == "cancelled" || phase == "failed";
}

std::string format_usage_time(UtcTime time) { return format_rfc3339(time, FractionDigits::millis, UtcSuffix::z); }

nlohmann::ordered_json usage_run_json(const UsageRun& run) {
    nlohmann::ordered_json out;
    out["runId"] = run.run_id;
    out["automationId"] = run.automation_id;
    if (run.automation_version) out["automationVersion"] = *run.automation_version;
    out["appVersion"] = run.app_version;
    out["platform"] = run.platform;
    out["installId"] = run.install_id;
    out["patientCount"] = run.patient_count;
    out["durationMs"] = run.duration_ms;
    out["outcome"] = run.outcome;
    out["startedAt"] = run.started_at;
    out["finishedAt"] = run.finished_at;
    return out;
}

std::expected<std::string, std::string> serialize_usage_queue(const std::vector<QueuedRun>& queue) {
    auto array = nlohmann::ordered_json::array();
    for (const QueuedRun& entry : queue) {
        nlohmann::ordered_json item;
        item["userId"] = entry.user_id ? nlohmann::ordered_json(*entry.user_id) : nlohmann::ordered_json(nullptr);
        item["run"] = usage_run_json(entry.run);
        array.push_back(std::move(item));
    }
    return helvo::json::write_compact(array);
}

namespace {

// Whole milliseconds from `start` to `end` (start not later than end), truncated, at most seven days.
std::uint64_t clamped_duration_ms(UtcTime start, UtcTime end) {
    std::int64_t seconds = end.unix_seconds - start.unix_seconds;
    std::int64_t nanos = std::int64_t{end.nanos} - std::int64_t{start.nanos};
    if (nanos < 0) {
        seconds -= 1;
        nanos += 1'000'000'000;
    }
    if (seconds < 0) return 0;
    if (seconds > static_cast<std::int64_t>(usage_max_duration_ms / 1000)) return usage_max_duration_ms;
    const auto ms = static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(nanos / 1'000'000);
    return std::min(ms, usage_max_duration_ms);
}

// The patient count of a completed run: a non-negative integer at /runResult/data/patientCount, capped; anything
// else (negative, fractional, exponent form, text, missing) counts as no patients.
std::uint64_t completed_run_patient_count(const nlohmann::json& payload) {
    static const nlohmann::json::json_pointer pointer("/runResult/data/patientCount");
    if (!payload.contains(pointer)) return 0;
    const nlohmann::json& value = payload.at(pointer);
    std::uint64_t count = 0;
    if (value.is_number_unsigned()) {
        count = value.get<std::uint64_t>();
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        count = static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::min(count, usage_max_patient_count);
}

const std::string* string_member(const nlohmann::json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &found->get_ref<const std::string&>();
}

}  // namespace

UsageTracker::UsageTracker(std::filesystem::path queue_path, std::string app_version,
                           std::optional<std::string> platform, keys::InstallSecret install_secret,
                           std::vector<QueuedRun> queue, std::shared_ptr<EventEmitter> events, UsageTrackerSeams seams)
    : queue_path_(std::move(queue_path)),
      app_version_(std::move(app_version)),
      platform_(std::move(platform)),
      install_secret_(install_secret),
      events_(std::move(events)),
      seams_(std::move(seams)),
      queue_(std::move(queue)) {}

UtcTime UsageTracker::now() const { return seams_.now ? seams_.now() : utc_now(); }

std::optional<std::string> UsageTracker::current_user() const {
    return seams_.current_user ? seams_.current_user() : current_user_id();
}

void UsageTracker::announce() const {
    if (events_) (void)events_->emit(usage_queued_event, nlohmann::json());
}

void UsageTracker::register_pending_run(const std::string& run_id, UtcTime started_at, std::string_view automation_id,
                                        std::optional<std::string> user_id) {
    std::optional<std::string> automation;
    if (!automation_id.empty()) automation = std::string(automation_id);
    std::lock_guard lock(pending_mutex_);
    auto [entry, inserted] = pending_.try_emplace(run_id, PendingRun{automation, user_id, started_at});
    if (inserted) return;
    if (!entry->second.automation_id) entry->second.automation_id = std::move(automation);
    if (!entry->second.user_id) entry->second.user_id = std::move(user_id);
}

std::optional<PendingRun> UsageTracker::take_pending_run(std::string_view run_id) {
    std::lock_guard lock(pending_mutex_);
    auto found = pending_.find(std::string(run_id));
    if (found == pending_.end()) return std::nullopt;
    PendingRun run = std::move(found->second);
    pending_.erase(found);
    return run;
}

void UsageTracker::forget_pending_run(std::string_view run_id) { (void)take_pending_run(run_id); }

void UsageTracker::record_lifecycle_event(std::string_view type, const std::optional<nlohmann::json>& payload) {
    if (type != "automation.lifecycle" || !payload || !payload->is_object()) return;
    const std::string* run_id = string_member(*payload, "runId");
    if (!run_id) return;
    const std::optional<std::string> user = current_user();
    const UtcTime at = now();

    const std::string* phase = string_member(*payload, "phase");
    if (!phase || !is_terminal_phase(*phase)) {
        const std::string* automation_id = string_member(*payload, "automationId");
        register_pending_run(*run_id, at, automation_id ? std::string_view(*automation_id) : std::string_view(), user);
        return;
    }

    std::optional<std::string> run_user;
    std::optional<UtcTime> start;
    if (auto pending = take_pending_run(*run_id)) {
        if (!pending->user_id) {
            log::warn(usage_log_target, "[usage] kullanıcısız başlamış 1 koşu ölçülmedi");
            return;
        }
        run_user = std::move(pending->user_id);
        start = pending->started_at;
    } else {
        // The start was not seen (the run began before this program watched, or the engine started it alone):
        // it counts for the current user, without a start time.
        if (!user) return;
        run_user = user;
    }
    auto report = build_usage_run(*payload, start, at, *run_user);
    if (!report) return;
    enqueue_usage_run(std::move(run_user), std::move(*report));
}

void UsageTracker::rekey_run(const std::string& from, const std::string& to) {
    std::lock_guard lock(pending_mutex_);
    auto found = pending_.find(from);
    if (found == pending_.end()) return;
    PendingRun run = std::move(found->second);
    pending_.erase(found);
    pending_.insert_or_assign(to, std::move(run));
}

std::optional<UsageRun> UsageTracker::build_usage_run(const nlohmann::json& payload, std::optional<UtcTime> start,
                                                      UtcTime end, std::string_view user_id) const {
    if (!payload.is_object()) return std::nullopt;
    const std::string* phase = string_member(payload, "phase");
    const std::string* run_id = string_member(payload, "runId");
    if (!phase || !is_terminal_phase(*phase) || !run_id || !string_member(payload, "automationId")) return std::nullopt;
    auto uuid = parse_uuid(*run_id);
    if (!uuid) return std::nullopt;
    if (!platform_) return std::nullopt;

    // A start after the end (the clock was set back) counts as a run of no length.
    const UtcTime begin = start ? std::min(*start, end) : end;
    UsageRun run;
    run.run_id = format_uuid(*uuid);
    run.automation_id = std::string(usage_automation_id);
    run.app_version = app_version_;
    run.platform = *platform_;
    run.install_id = keys::usage_install_id(install_secret_, user_id);
    run.patient_count = *phase == "completed" ? completed_run_patient_count(payload) : 0;
    run.duration_ms = clamped_duration_ms(begin, end);
    run.outcome = *phase;
    run.started_at = format_usage_time(begin);
    run.finished_at = format_usage_time(end);
    return run;
}

bool UsageTracker::is_queued(std::string_view run_id) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const QueuedRun& q) { return q.run.run_id == run_id; });
}

std::size_t UsageTracker::apply_cap() {
    if (queue_.size() <= usage_queue_cap) return 0;
    const std::size_t excess = queue_.size() - usage_queue_cap;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(excess));
    return excess;
}

void UsageTracker::enqueue_usage_run(std::optional<std::string> user_id, UsageRun run) {
    {
        std::lock_guard lock(queue_mutex_);
        if (is_queued(run.run_id)) return;
        queue_.push_back(QueuedRun{std::move(user_id), std::move(run)});
        if (const std::size_t dropped = apply_cap(); dropped > 0) {
            log::warn(usage_log_target, "[usage] kuyruk sınırı aşıldı, en eski {} satır atıldı", dropped);
        }
        save_usage_queue();
    }
    announce();
}

void UsageTracker::fail_open_runs() {
    std::unordered_map<std::string, PendingRun> open;
    {
        std::lock_guard lock(pending_mutex_);
        open.swap(pending_);
    }
    const UtcTime at = now();
    std::size_t appended = 0;
    {
        std::lock_guard lock(queue_mutex_);
        for (auto& [run_id, pending] : open) {
            if (!pending.user_id || !pending.automation_id) continue;
            const nlohmann::json payload{
                {"runId", run_id}, {"automationId", *pending.automation_id}, {"phase", "failed"}};
            auto report = build_usage_run(payload, pending.started_at, at, *pending.user_id);
            if (!report || is_queued(report->run_id)) continue;
            queue_.push_back(QueuedRun{std::move(pending.user_id), std::move(*report)});
            ++appended;
        }
        if (appended == 0) return;
        (void)apply_cap();
        save_usage_queue();
        log::warn(usage_log_target, "[usage] sidecar kapandı, yarım kalan {} koşu failed olarak yazıldı", appended);
    }
    announce();
}

std::vector<UsageRun> UsageTracker::usage_pending(std::string_view user_id) {
    std::lock_guard lock(queue_mutex_);
    const std::size_t before = queue_.size();

    const auto userless = std::erase_if(queue_, [](const QueuedRun& q) { return !q.user_id.has_value(); });
    if (userless > 0) log::warn(usage_log_target, "[usage] kullanıcısız {} satır gönderilmeden atıldı", userless);

    UtcTime cutoff = now();
    cutoff.unix_seconds -= usage_expiry_seconds;
    const auto expired = std::erase_if(queue_, [&](const QueuedRun& q) {
        auto finished = parse_rfc3339(q.run.finished_at);
        return !finished || *finished < cutoff;
    });
    if (expired > 0) log::info(usage_log_target, "[usage] {} eski satır gönderilmeden atıldı", expired);

    if (queue_.size() != before) save_usage_queue();

    std::vector<UsageRun> reports;
    for (const QueuedRun& q : queue_) {
        if (reports.size() == usage_pending_limit) break;
        if (q.user_id && *q.user_id == user_id) reports.push_back(q.run);
    }
    return reports;
}

std::size_t UsageTracker::usage_ack(const std::vector<std::string>& run_ids, std::string_view user_id) {
    std::lock_guard lock(queue_mutex_);
    const auto removed = std::erase_if(queue_, [&](const QueuedRun& q) {
        return q.user_id && *q.user_id == user_id &&
               std::find(run_ids.begin(), run_ids.end(), q.run.run_id) != run_ids.end();
    });
    if (removed > 0) save_usage_queue();
    return removed;
}

void UsageTracker::save_usage_queue() {
    auto text = serialize_usage_queue(queue_);
    if (!text) {
        log::error(usage_log_target, "[usage] kuyruk serileştirilemedi: {}", text.error());
        return;
    }
    if (auto written = write_file_atomic(queue_path_, *text); !written) {
        log::error(usage_log_target, "[usage] kuyruk yazılamadı: {}", os_error_text(written.error()));
    }
}

std::vector<QueuedRun> UsageTracker::queue_snapshot() const {
    std::lock_guard lock(queue_mutex_);
    return queue_;
}

std::shared_ptr<UsageTracker> load_usage_tracker(const keys::InstallSecret& install_secret,
                                                 std::shared_ptr<EventEmitter> events,
                                                 const std::function<std::int64_t()>& now_seconds) {
    const std::filesystem::path path = usage_queue_path();
    return std::make_shared<UsageTracker>(path, std::string(helvo_app_version), std::string(usage_platform),
                                          install_secret, load_usage_queue(path, now_seconds), std::move(events));
}

}  // namespace helvo::services::user_data
