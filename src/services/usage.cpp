#include "services/usage.h"

#include <array>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "platform/known_folders.h"
#include "services/log.h"

namespace helvo {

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

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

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
    auto text = read_whole_file(path);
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

UsageTracker::UsageTracker(std::filesystem::path queue_path, std::string app_version,
                           std::optional<std::string> platform, services::InstallSecret install_secret,
                           std::vector<QueuedRun> queue)
    : queue_path_(std::move(queue_path)),
      app_version_(std::move(app_version)),
      platform_(std::move(platform)),
      install_secret_(install_secret),
      queue_(std::move(queue)) {}

std::vector<QueuedRun> UsageTracker::queue_snapshot() const {
    std::lock_guard lock(queue_mutex_);
    return queue_;
}

}  // namespace helvo
