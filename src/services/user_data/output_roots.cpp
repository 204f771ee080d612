#include "services/user_data/output_roots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "common/json.h"
#include "common/rfc3339.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "platform/known_folders.h"
#include "services/packages/package_dirs.h"
#include "services/user_data/storage.h"

namespace helvo::services::user_data {

namespace fs = std::filesystem;

namespace {

// The variable counts only when it is valid text and holds something besides (Unicode) white space.
std::optional<std::string> usable_output_root(const std::optional<std::string>& value) {
    if (!value || !utf8::is_valid(*value)) return std::nullopt;
    if (unicode::trim_white_space(*value).empty()) return std::nullopt;
    return value;
}

std::optional<std::string> env_output_root() {
    const char* value = std::getenv("HELVO_OUTPUT_ROOT");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::optional<std::string> mtime_rfc3339(const struct stat& info) {
    if (info.st_mtim.tv_sec < 0) return std::nullopt;
    UtcTime time{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
    return format_rfc3339(time, FractionDigits::auto_, UtcSuffix::plus_zero);
}

// Names that are never automation or run folders.
bool hidden_name(std::string_view name) { return name.starts_with('.') || name.starts_with('_'); }

enum class EntryKind { folder, link, file };

// An open folder listing, read entry by entry in the system's order; "." and ".." are left out. The kind comes
// from the listing when the file system gives it, else from the entry's own metadata (links not followed);
// entries whose metadata cannot be read are passed over. Anything that is neither a folder nor a link counts as
// a file.
class FolderListing {
public:
    explicit FolderListing(const fs::path& folder) : dir_(::opendir(folder.c_str())) {}
    ~FolderListing() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    bool opened() const { return dir_ != nullptr; }
    int fd() const { return ::dirfd(dir_); }

    // The next entry's name (valid until the next call) and kind; false at the end.
    bool next(std::string_view& name, EntryKind& kind) {
        while (dirent* entry = ::readdir(dir_)) {
            name = entry->d_name;
            if (name == "." || name == "..") continue;
            switch (entry->d_type) {
                case DT_DIR: kind = EntryKind::folder; return true;
                case DT_LNK: kind = EntryKind::link; return true;
                case DT_UNKNOWN: break;
                default: kind = EntryKind::file; return true;
            }
            struct stat info {};
            if (::fstatat(fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            kind = S_ISDIR(info.st_mode)   ? EntryKind::folder
                   : S_ISLNK(info.st_mode) ? EntryKind::link
                                           : EntryKind::file;
            return true;
        }
        return false;
    }

private:
    DIR* dir_;
};

// A file's JSON object; nothing when the file is missing, unreadable, not JSON or not an object.
std::optional<nlohmann::json> read_json_object(const fs::path& file) {
    auto bytes = read_file_bytes(file);
    if (!bytes) return std::nullopt;
    auto parsed = json::parse(*bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(*parsed);
}

std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A JSON number written without sign, fraction or exponent that fits in 64 bits.
std::optional<std::uint64_t> count_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

// The start time a run folder's name carries: "2026-03-04T10-20-30-456Z", optionally followed by "__" and more.
// The part between "T" and "Z" must split into exactly four pieces (hours, minutes, seconds, fraction).
std::optional<std::string> started_at_from_name(std::string_view name) {
    if (auto cut = name.find("__"); cut != std::string_view::npos) name = name.substr(0, cut);
    const auto t = name.find('T');
    if (t == std::string_view::npos || !name.ends_with('Z') || name.size() < t + 3) return std::nullopt;
    const std::string_view clock = name.substr(t + 1, name.size() - t - 2);
    if (std::count(clock.begin(), clock.end(), '-') != 3) return std::nullopt;
    std::string rebuilt(name.substr(0, t + 1));
    int dashes = 0;
    for (char c : clock) {
        if (c == '-') {
            rebuilt += ++dashes < 3 ? ':' : '.';
        } else {
            rebuilt += c;
        }
    }
    rebuilt += 'Z';
    auto time = parse_rfc3339(rebuilt);
    if (!time) return std::nullopt;
    return format_rfc3339(*time, FractionDigits::auto_, UtcSuffix::plus_zero);
}

bool is_dev_run(const std::string& automation_id, const std::optional<fs::path>& dev_root) {
    if (!dev_root || !packages::is_safe_id(automation_id)) return false;
    std::error_code ec;
    return fs::is_directory(*dev_root / automation_id, ec);
}

nlohmann::ordered_json json_text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::expected<fs::path, std::string> documents_dir_in(const std::optional<fs::path>& profile) {
    if (!profile || profile->empty()) return std::unexpected(std::string(home_not_found_text));
    if (auto belgeler = *profile / "Belgeler"; entry_exists(belgeler)) return belgeler;
    if (auto documents = *profile / "Documents"; entry_exists(documents)) return documents;
    return *profile;
}

std::expected<fs::path, std::string> documents_dir() { return documents_dir_in(platform::profile_dir()); }

std::expected<fs::path, std::string> primary_output_root_for(const std::optional<std::string>& env_output_root,
                                                             const std::optional<fs::path>& profile) {
    if (auto chosen = usable_output_root(env_output_root)) return fs::path(*chosen);
    auto documents = documents_dir_in(profile);
    if (!documents) return std::unexpected(documents.error());
    return *documents / "Helvo" / "Çıktılar";
}

std::vector<RunOutputRoot> output_roots_for(const std::optional<std::string>& env_output_root,
                                            const std::optional<fs::path>& profile) {
    auto primary = primary_output_root_for(env_output_root, profile);
    if (!primary) return {};
    std::vector<RunOutputRoot> roots{{*primary, false}};
    if (usable_output_root(env_output_root)) return roots;
    auto documents = documents_dir_in(profile);
    if (!documents) return roots;
    auto legacy = *documents / "Helvo" / "dev-outputs";
    if (legacy != *primary) roots.push_back({legacy, true});
    return roots;
}

std::expected<fs::path, std::string> primary_output_root() {
    return primary_output_root_for(env_output_root(), platform::profile_dir());
}

std::optional<std::string> modified_at_rfc3339(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return mtime_rfc3339(info);
}

std::vector<RunOutputRoot> output_roots() { return output_roots_for(env_output_root(), platform::profile_dir()); }

bool is_inside_output_roots(const fs::path& path, const std::vector<RunOutputRoot>& roots) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) return false;
    for (const RunOutputRoot& root : roots) {
        const fs::path resolved_root = fs::canonical(root.path, ec);
        if (!ec && packages::path_within(resolved, resolved_root)) return true;
    }
    return false;
}

bool is_inside_output_roots(const fs::path& path) { return is_inside_output_roots(path, output_roots()); }

// ---- run folders

nlohmann::ordered_json to_ordered_json(const RunFolderSummary& s) {
    nlohmann::ordered_json out;
    out["runId"] = s.run_id;
    out["automationId"] = s.automation_id;
    out["automationName"] = json_text_or_null(s.automation_name);
    out["category"] = json_text_or_null(s.category);
    out["startedAt"] = json_text_or_null(s.started_at);
    out["finishedAt"] = json_text_or_null(s.finished_at);
    out["status"] = json_text_or_null(s.status);
    out["stopReason"] = json_text_or_null(s.stop_reason);
    out["progress"] = s.progress ? nlohmann::ordered_json(*s.progress) : nlohmann::ordered_json(nullptr);
    out["fileCount"] = s.file_count;
    out["fileCountTruncated"] = s.file_count_truncated;
    out["dir"] = s.dir;
    out["legacy"] = s.legacy;
    out["dev"] = s.dev;
    return out;
}

nlohmann::ordered_json to_ordered_json(const RunFileEntry& e) {
    nlohmann::ordered_json out;
    out["name"] = e.name;
    out["path"] = e.path;
    out["isDir"] = e.is_dir;
    out["sizeBytes"] = e.size_bytes;
    out["childCount"] = e.child_count;
    out["modifiedAt"] = e.modified_at;
    return out;
}

bool count_run_files(const fs::path& folder, int depth, std::uint64_t& count) {
    if (depth > run_file_depth_limit) return true;
    FolderListing listing(folder);
    if (!listing.opened()) return false;
    bool truncated = false;
    std::string_view name;
    EntryKind kind{};
    while (listing.next(name, kind)) {
        if (count >= run_file_count_limit) return true;
        if (name.starts_with('.') || name == "_run.json") continue;
        if (kind == EntryKind::folder) {
            truncated = count_run_files(folder / name, depth + 1, count) || truncated;
        } else if (kind == EntryKind::file) {
            ++count;
        }
    }
    return truncated;
}

std::vector<RunFileEntry> list_run_files(const fs::path& folder) {
    std::vector<RunFileEntry> entries;
    FolderListing listing(folder);
    if (!listing.opened()) return entries;
    std::string_view name;
    EntryKind kind{};
    while (listing.next(name, kind)) {
        if (name.starts_with('.') || name == "_run.json" || kind == EntryKind::link) continue;
        const std::string raw_name(name);
        struct stat info {};
        if (::fstatat(listing.fd(), raw_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const fs::path path = folder / raw_name;
        RunFileEntry entry;
        entry.name = utf8::decode_lossy(raw_name);
        entry.path = path_display(path);
        entry.is_dir = S_ISDIR(info.st_mode);
        if (entry.is_dir) {
            (void)count_run_files(path, 0, entry.child_count);
        } else {
            entry.size_bytes = static_cast<std::uint64_t>(info.st_size);
        }
        entry.modified_at = mtime_rfc3339(info).value_or("");
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const RunFileEntry& a, const RunFileEntry& b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        return a.name < b.name;
    });
    return entries;
}

std::optional<fs::path> dev_automations_dir() {
    auto profile = platform::profile_dir();
    if (!profile) return std::nullopt;
    return *profile / ".config/helvo/dev-automations";
}

RunFolderSummary read_run_folder_summary(const fs::path& run_dir, const std::string& automation_folder,
                                         const std::string& run_folder, bool legacy,
                                         const std::optional<fs::path>& dev_root) {
    const nlohmann::json meta = read_json_object(run_dir / "_run.json").value_or(nlohmann::json::object());
    RunFolderSummary s;
    s.run_id = run_folder;
    s.automation_id = text_member(meta, "automationId").value_or(automation_folder);
    s.automation_name = text_member(meta, "automationName");
    s.category = text_member(meta, "category");
    s.started_at = text_member(meta, "startedAt");
    if (!s.started_at) s.started_at = started_at_from_name(run_folder);
    if (!s.started_at) s.started_at = modified_at_rfc3339(run_dir);
    s.finished_at = text_member(meta, "finishedAt");
    s.status = text_member(meta, "status");
    if (auto note = read_json_object(run_dir / std::string(run_stop_note_name)))
        s.stop_reason = text_member(*note, "reason");
    if (auto progress = count_member(meta, "progress")) s.progress = std::min<std::uint64_t>(*progress, 100);
    if (auto file_count = count_member(meta, "fileCount")) {
        s.file_count = *file_count;
    } else {
        s.file_count_truncated = count_run_files(run_dir, 0, s.file_count);
    }
    s.dir = path_display(run_dir);
    s.legacy = legacy;
    if (auto dev = meta.find("dev"); dev != meta.end() && dev->is_boolean()) {
        s.dev = dev->get<bool>();
    } else {
        s.dev = is_dev_run(s.automation_id, dev_root);
    }
    return s;
}

std::vector<RunFolderSummary> list_output_runs(const std::vector<RunOutputRoot>& roots,
                                               const std::optional<fs::path>& dev_root) {
    std::vector<RunFolderSummary> runs;
    for (const RunOutputRoot& root : roots) {
        FolderListing automations(root.path);
        if (!automations.opened()) continue;
        std::string_view automation_name;
        EntryKind kind{};
        while (automations.next(automation_name, kind)) {
            if (kind != EntryKind::folder || hidden_name(automation_name)) continue;
            const fs::path automation_dir = root.path / automation_name;
            const std::string automation_text = utf8::decode_lossy(automation_name);
            FolderListing run_folders(automation_dir);
            if (!run_folders.opened()) continue;
            std::string_view run_name;
            while (run_folders.next(run_name, kind)) {
                if (kind != EntryKind::folder || hidden_name(run_name)) continue;
                runs.push_back(read_run_folder_summary(automation_dir / run_name, automation_text,
                                                       utf8::decode_lossy(run_name), root.legacy, dev_root));
            }
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const RunFolderSummary& a, const RunFolderSummary& b) {
        return a.started_at && (!b.started_at || *a.started_at > *b.started_at);
    });
    return runs;
}

}  // namespace helvo::services::user_data
