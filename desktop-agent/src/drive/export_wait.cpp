#include "drive/export_wait.h"

#include <algorithm>

#include "common/time_math.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "drive/channel_result.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN  // keeps the sockets header out: it names a macro NO_DATA
#endif
#include <windows.h>
#ifdef NO_DATA
#undef NO_DATA
#endif
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace helvo::agent {

namespace {

#ifdef _WIN32

// 100-nanosecond ticks from 1601 to 1970.
constexpr uint64_t ticks_to_unix_epoch = 116444736000000000ULL;

uint64_t file_time_ms(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks < ticks_to_unix_epoch ? 0 : (ticks - ticks_to_unix_epoch) / 10000;
}

// The text of a file name; unpaired surrogates (not valid text) become U+FFFD and are reported.
std::string name_text(std::wstring_view name, bool& valid) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(name.data()), name.size());
    std::string text = utf8::from_utf16(units);
    valid = utf8::to_utf16(text) == units;
    return text;
}

#endif

bool ends_with_separator(std::string_view dir) {
#ifdef _WIN32
    return !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
#else
    return !dir.empty() && dir.back() == '/';
#endif
}

std::string join(std::string_view dir, std::string_view name) {
    std::string path(dir);
#ifdef _WIN32
    if (!ends_with_separator(dir)) path += '\\';
#else
    if (!ends_with_separator(dir)) path += '/';
#endif
    path += name;
    return path;
}

}  // namespace

std::vector<ExportEntry> list_export_dir(std::string_view dir) {
    std::vector<ExportEntry> entries;
    if (dir.find('\0') != std::string_view::npos) return entries;  // cut by the system: another folder
#ifdef _WIN32
    const std::u16string pattern16 = utf8::to_utf16(join(dir, "*"));
    const std::wstring pattern(pattern16.begin(), pattern16.end());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring_view wide(found.cFileName);
        if (wide == L"." || wide == L"..") continue;
        ExportEntry entry;
        entry.name = name_text(wide, entry.extension_valid);
        entry.path = join(dir, entry.name);
        const DWORD attributes = found.dwFileAttributes;
        entry.regular =
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.written_ms = file_time_ms(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    const std::string path(dir);
    DIR* folder = opendir(path.c_str());
    if (!folder) return entries;
    const int fd = dirfd(folder);
    while (const dirent* item = readdir(folder)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..") continue;
        ExportEntry entry;
        entry.name = std::string(name);
        entry.path = join(dir, name);
        // The entry itself, never what a link points to.
        struct stat info {};
        if (fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.regular = S_ISREG(info.st_mode);
            entry.size = static_cast<uint64_t>(info.st_size);
            const int64_t ms = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
            entry.written_ms = ms < 0 ? 0 : static_cast<uint64_t>(ms);
        }
        entries.push_back(std::move(entry));
    }
    closedir(folder);
#endif
    return entries;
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
                                                       const std::vector<std::string>& accepted, uint64_t not_before_ms) {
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
    const SteadyClock::time_point deadline =
        time_math::plus_ms(start, timeout_ms.value_or(default_export_timeout_ms));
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
