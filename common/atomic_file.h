#pragma once
// All-or-nothing file writes: the data goes to a temporary file beside the target, is flushed to the disk, and
// only then renamed over the target. A reader sees the old file or the new one, never a part.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace helvo {

struct AtomicWriteOptions {
    // Create the file readable and writable by its owner only (0600), from the first byte on. Ignored on Windows,
    // where such files are protected by other means.
    bool owner_only = false;
};

// Creates the parent folder with every missing level, writes `data` to a temporary file in it, flushes it to the
// disk and renames it over `path`. On any failure the temporary file is deleted and the operating system's error
// of the failed step is returned; the target is then unchanged. Temporary names are unique per process, thread
// and call, so concurrent writers of one target never share a temporary file (the last rename wins).
// Takes no lock; safe to call from any thread.
std::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& path, std::string_view data,
                                                       const AtomicWriteOptions& options = {});
std::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                       std::span<const std::uint8_t> data,
                                                       const AtomicWriteOptions& options = {});

// The same, but never over anything: the temporary is renamed to `path` only while nothing is there. True when the
// file was written; false, with nothing written, when something (a file, a folder, a link) already stands there.
std::expected<bool, std::error_code> write_new_file_atomic(const std::filesystem::path& path,
                                                           std::span<const std::uint8_t> data,
                                                           const AtomicWriteOptions& options = {});

// The program's orderly end is near: waits until the writes above that are under way have renamed or removed their
// temporaries (at most `wait`), and holds back every write that comes after, for good (its thread waits until the
// process ends), so that no temporary is begun that the end would leave. True when none was left under way. Call it
// last, just before the process ends, and write nothing after it on the calling thread.
bool end_atomic_writes(std::chrono::milliseconds wait);
// Lets writes begin again after end_atomic_writes, for a program that goes on after all (a test of its end).
void resume_atomic_writes();

// The temporary name for `path`: its extension (what follows the last "." of the file name, unless that "." is the
// name's first character) replaced by "tmp." + `unique`; a name without extension gets ".tmp." + `unique`.
// "usage-queue.json" -> "usage-queue.tmp.<unique>", "install-secret" -> "install-secret.tmp.<unique>".
std::filesystem::path atomic_temp_path(const std::filesystem::path& path, std::string_view unique);

// What write_file_atomic names its temporaries with after "tmp.": "<ns>-<pid>-<seq>" (the wall clock in
// nanoseconds, the writer's process id, the writer's own sequence number).
struct AtomicTempName {
    std::uint64_t nanos = 0;
    std::uint64_t pid = 0;
    std::uint64_t sequence = 0;
};

// The parts of a file name when it is one of write_file_atomic's temporaries ("<stem>.tmp.<ns>-<pid>-<seq>", all
// three decimal); nothing for any other name.
std::optional<AtomicTempName> parse_atomic_temp_name(std::string_view file_name);

// Whether a process with this id runs now (one we may not signal counts as running).
bool process_is_running(std::uint64_t pid);

struct StaleTempOptions {
    // A temporary this old is removed even when its writer's id belongs to a running process (ids are reused).
    std::chrono::seconds max_age = std::chrono::hours(1);
    std::function<bool(std::uint64_t pid)> is_running = process_is_running;
};

// Removes the temporaries that write_file_atomic left directly in `folder` (never below it) when a process ended
// between creating and renaming one: regular files of its naming whose writer no longer runs or that are older
// than `max_age`. A temporary of a running writer is its work in progress and is kept. Files are never opened or
// read (key temporaries hold raw key bytes) and their names are not reported. Answers how many were removed; a
// folder that cannot be listed and a file that cannot be removed are skipped.
std::size_t remove_stale_atomic_temps(const std::filesystem::path& folder, const StaleTempOptions& options = {});

// The same through `folder` and the folders below it, down to `levels` levels (0: `folder` alone): each folder is
// listed once, links are never followed, and nothing past `levels` is entered.
std::size_t remove_stale_atomic_temps_below(const std::filesystem::path& folder, std::size_t levels,
                                            const StaleTempOptions& options = {});

// What a stale-temporary sweep needs to know of one kind of temporary: whether an entry's name is one (and, for
// one, the id of the process that writes it, or none when the name carries no id: such an entry counts as a
// running writer's until it is older than `max_age`), and whether it is a plain file or a whole folder.
struct StaleTempKind {
    std::function<std::optional<std::optional<std::uint64_t>>(const std::string& name)> writer_of;
    bool folders = false;
};

// The sweep every kind of temporary shares: entries directly in `folder` of the kind (plain files, or real folders
// removed whole without following links inside), removed when their writer no longer runs or they are older than
// `max_age`. Answers how many were removed; what cannot be listed or removed is skipped.
std::size_t remove_stale_entries(const std::filesystem::path& folder, const StaleTempKind& kind,
                                 const StaleTempOptions& options = {});

// The text of an operating-system error as users and logs see it: the system's message, " (os error N)".
std::string os_error_text(const std::error_code& error);
// The same for an errno value.
std::string errno_text(int error);
// What went wrong in Turkish words, for texts a clinician reads: "erişim izni yok (hata 13)" and the like; an error
// without words of its own here is "sistem hatası (hata N)".
std::string os_error_text_tr(const std::error_code& error);

// Whether the path names something, following links; a path that cannot be looked at counts as missing.
bool path_exists(const std::filesystem::path& path);

}  // namespace helvo
