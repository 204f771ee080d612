#pragma once
// Where automation runs write their outputs. The engine gets the primary root as HELVO_OUTPUT_ROOT; the page
// lists the runs below every root. Nothing here creates folders, and every call reads the environment and the
// folders again (nothing is cached).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::user_data {

inline constexpr const char* home_not_found_text = "Home dizini bulunamadı.";

struct RunOutputRoot {
    std::filesystem::path path;
    bool legacy = false;  // the older developer root `dev-outputs`
};

// The user's documents folder below `profile`: `Belgeler` when that entry exists, else `Documents`, else the
// profile folder itself. Fails with "Home dizini bulunamadı." without a profile folder.
std::expected<std::filesystem::path, std::string> documents_dir_in(const std::optional<std::filesystem::path>& profile);
// The same for the current user's profile folder.
std::expected<std::filesystem::path, std::string> documents_dir();

// HELVO_OUTPUT_ROOT exactly as set when it is valid text and not blank after trimming; otherwise
// <documents>/Helvo/Çıktılar.
std::expected<std::filesystem::path, std::string> primary_output_root();
// The primary root, then (unless HELVO_OUTPUT_ROOT chose it) <documents>/Helvo/dev-outputs flagged legacy when it
// differs. Empty when no root can be determined.
std::vector<RunOutputRoot> output_roots();

// The same with the profile folder and the variable's value given (tests, and the functions above).
std::expected<std::filesystem::path, std::string> primary_output_root_for(
    const std::optional<std::string>& env_output_root, const std::optional<std::filesystem::path>& profile);
std::vector<RunOutputRoot> output_roots_for(const std::optional<std::string>& env_output_root,
                                            const std::optional<std::filesystem::path>& profile);

// True when `path` exists and, with links and ".." resolved, is one of the roots of `roots` (resolved the same
// way) or lies below it, compared component by component. Roots that cannot be resolved are passed over.
bool is_inside_output_roots(const std::filesystem::path& path, const std::vector<RunOutputRoot>& roots);
bool is_inside_output_roots(const std::filesystem::path& path);

// ---- run folders
//
// Below a root: one folder per automation, in it one folder per run. Names beginning with "." or "_" are never
// automation or run folders, links are never followed, and an entry that cannot be read is passed over: listing
// never fails. Texts made from paths are UTF-8 with U+FFFD for what is not.

// The note the program leaves in the folder of a run it stopped, and the reason a run whose user signed out has.
inline constexpr std::string_view run_stop_note_name = ".durdurma.json";
inline constexpr std::string_view stop_reason_user_signed_out = "userSignedOut";

// One run folder as the page lists it.
struct RunFolderSummary {
    std::string run_id;
    std::string automation_id;
    std::optional<std::string> automation_name;
    std::optional<std::string> category;
    std::optional<std::string> started_at;
    std::optional<std::string> finished_at;
    std::optional<std::string> status;
    // Why the program stopped the run: the `reason` of its note (run_stop_note_name).
    std::optional<std::string> stop_reason;
    std::optional<std::uint64_t> progress;  // 0..100
    std::uint64_t file_count = 0;
    bool file_count_truncated = false;
    std::string dir;
    bool legacy = false;
    bool dev = false;
};

// One entry of a run folder.
struct RunFileEntry {
    std::string name;
    std::string path;
    bool is_dir = false;
    std::uint64_t size_bytes = 0;
    std::uint64_t child_count = 0;
    std::string modified_at;  // empty when unknown
};

// The members in the order the page reads them, nulls written.
nlohmann::ordered_json to_ordered_json(const RunFolderSummary& summary);
nlohmann::ordered_json to_ordered_json(const RunFileEntry& entry);

inline constexpr std::uint64_t run_file_count_limit = 100'000;
inline constexpr int run_file_depth_limit = 8;

// Adds the regular files below `folder` (names beginning with "." and "_run.json" left out, links not followed)
// to `count`, down to `run_file_depth_limit` levels of subfolders and at most `run_file_count_limit` files.
// True when either limit cut the count short.
bool count_run_files(const std::filesystem::path& folder, int depth, std::uint64_t& count);

// The entries of one folder (not recursive): folders first, then files, each group by name in byte order.
// Names beginning with "." or equal to "_run.json", and links, are left out. Empty when the folder cannot be read.
std::vector<RunFileEntry> list_run_files(const std::filesystem::path& folder);

// The profile folder's developer lab store: ".config/helvo/dev-automations". Nothing without a profile folder.
std::optional<std::filesystem::path> dev_automations_dir();

// One run folder: its `_run.json` (when it is a JSON object) first, the folder's name and contents after.
// `dev_root` is the developer lab store that tells a developer run when `_run.json` does not.
RunFolderSummary read_run_folder_summary(const std::filesystem::path& run_dir, const std::string& automation_folder,
                                         const std::string& run_folder, bool legacy,
                                         const std::optional<std::filesystem::path>& dev_root);

// Every run below `roots`, newest `startedAt` first (byte order), runs without one last; ties keep the order in
// which the roots and folder listings gave them.
std::vector<RunFolderSummary> list_output_runs(const std::vector<RunOutputRoot>& roots,
                                               const std::optional<std::filesystem::path>& dev_root);

// The last modification time of `path` (links followed) as RFC 3339 with "+00:00" and only the fraction digits
// the time needs; nothing when it cannot be read or lies before 1970.
std::optional<std::string> modified_at_rfc3339(const std::filesystem::path& path);

}  // namespace helvo::services::user_data
