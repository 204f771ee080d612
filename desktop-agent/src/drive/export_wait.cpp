#include "drive/export_wait.h"

#include <algorithm>

#include "common/time_math.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "drive/channel_result.h"

namespace helvo::agent {

std::vector<ExportEntry> list_export_dir(std::string_view dir) {
    if (dir.find('\0') != std::string_view::npos) return {};  // cut by the system: another folder
    return platform::list_folder(dir);
}

std::string export_extension(std::string_view name, bool valid) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !valid) return {};
    const std::string_view part = name.substr(dot + 1);
    if (!utf8::is_valid(part)) return {};
    return unicode::to_lower(part);
}

std::vector<std::string> normalise_extensions(const std::vector<std::string>& extensions) {
    std::vector<std::string> out;
    out.reserve(extensions.size());
    for (const std::string& extension : extensions) {
        const std::size_t start = extension.find_first_not_of('.');
        out.push_back(start == std::string::npos ? std::string() : unicode::to_lower(extension.substr(start)));
    }
    return out;
}

bool extension_accepted(std::string_view extension, const std::vector<std::string>& accepted) {
    return accepted.empty() || std::ranges::find(accepted, extension) != accepted.end();
}

std::optional<ExportCandidate> choose_export_candidate(const std::vector<ExportEntry>& entries,
                                                       const std::vector<std::string>& accepted,
                                                       uint64_t not_before_ms) {
    const ExportEntry* chosen = nullptr;
    std::string chosen_extension;
    for (const ExportEntry& entry : entries) {
        if (!entry.regular || entry.written_ms < not_before_ms) continue;
        if (chosen && entry.written_ms <= chosen->written_ms) continue;
        std::string extension = export_extension(entry.name, entry.extension_valid);
        if (!extension_accepted(extension, accepted)) continue;
        chosen = &entry;
        chosen_extension = std::move(extension);
    }
    if (!chosen) return std::nullopt;
    return ExportCandidate{chosen->path, std::move(chosen_extension), chosen->size};
}

nlohmann::json wait_export_file(const std::atomic<bool>& stopped, const Channel::ExportFile& channel,
                                std::optional<uint64_t> timeout_ms, const ExportWaitClock& clock) {
    const SteadyClock::time_point start = clock.now();
    const uint64_t not_before =
        channel.not_before_ms ? *channel.not_before_ms : time_math::sub_ms(clock.wall_ms(), export_not_before_slack_ms);
    const SteadyClock::time_point deadline = time_math::plus_ms(start, timeout_ms.value_or(default_export_timeout_ms));
    const std::vector<std::string> accepted = normalise_extensions(channel.extensions);
    std::optional<ExportCandidate> previous;
    for (;;) {
        if (stopped.load()) return channel_reply(start, DriveCode::STOPPED, clock.now());
        std::optional<ExportCandidate> candidate =
            choose_export_candidate(list_export_dir(channel.dir), accepted, not_before);
        if (candidate && previous && candidate->path == previous->path && candidate->size == previous->size &&
            candidate->size != 0) {
            return {
                {"ok", true},
                {"channel", "exportFile"},
                {"rung", 1},
                {"method", "file"},
                {"shape", {{"bytes", candidate->size}, {"extension", candidate->extension}}},
                {"interruptions", nlohmann::json::array()},
                {"elapsedMs", time_math::to_ms(clock.now() - start)},
                {"data", {{"path", utf8::decode_lossy(candidate->path)}, {"confirmations", nlohmann::json::array()}}},
            };
        }
        previous = std::move(candidate);
        if (clock.now() >= deadline) return channel_reply(start, DriveCode::NO_DATA, clock.now());
        clock.sleep(export_poll_interval);
    }
}

}  // namespace helvo::agent
