#pragma once
// All-or-nothing file writes: the data goes to a temporary file beside the target, is flushed to the disk, and
// only then renamed over the target. A reader sees the old file or the new one, never a part.

#include <cstdint>
#include <expected>
#include <filesystem>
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

// The temporary name for `path`: its extension (what follows the last "." of the file name, unless that "." is the
// name's first character) replaced by "tmp." + `unique`; a name without extension gets ".tmp." + `unique`.
// "usage-queue.json" -> "usage-queue.tmp.<unique>", "install-secret" -> "install-secret.tmp.<unique>".
std::filesystem::path atomic_temp_path(const std::filesystem::path& path, std::string_view unique);

// The text of an operating-system error as users and logs see it: the system's message, " (os error N)".
std::string os_error_text(const std::error_code& error);

}  // namespace helvo
