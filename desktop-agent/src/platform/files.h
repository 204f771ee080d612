#pragma once
// The file system as the agent uses it, one implementation per operating system (linux/, windows/; CMake compiles
// the one of the target): reading standard input, the observation's record file, the export folder's listing and
// the form of an absolute path. Paths are UTF-8 (wide on Windows inside); the callers have refused paths holding a
// NUL, which the system would cut.
//
// Pure system calls; safe from any thread (a handle belongs to one owner at a time).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::agent::platform {

// Up to `size` bytes from file descriptor `fd` (the C runtime's on Windows): the count read, 0 at the end of the
// input, -1 on an error with errno set (EINTR included: the caller retries).
long read_fd(int fd, char* buffer, std::size_t size);

// A file opened for writing: a file descriptor, or a Windows file handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle no_file = -1;  // INVALID_HANDLE_VALUE on Windows

enum class CreateFailure { exists, access_denied, other };

// Creates a new file at `path`, failing when anything is there (a symbolic link is not followed). On Linux owner
// only; on Windows other programs may read, write and delete it while it is open.
std::expected<FileHandle, CreateFailure> create_new_file(const std::string& path);
// Writes all of `bytes`; false when a write failed.
bool write_all(FileHandle handle, std::string_view bytes);
void close_file(FileHandle handle);
// Removes the file; a failure is ignored.
void remove_file(const std::string& path);

// One direct entry of a folder listing, with what the listing itself tells.
struct FolderEntry {
    std::string path;             // the folder joined with the entry's name, as the platform gives it
    std::string name;             // the entry's name as the platform gives it
    bool extension_valid = true;  // false when the name's extension is not valid text
    bool regular = false;         // a plain file: not a folder, link or junction
    uint64_t size = 0;
    uint64_t written_ms = 0;  // last write, milliseconds since 1970 (0 before 1970)
};

// The direct entries of `dir`; a folder that does not exist or cannot be read gives none, an error in the middle
// of the listing keeps what came before it.
std::vector<FolderEntry> list_folder(std::string_view dir);

// Which form an absolute path takes on this system.
enum class PathStyle { posix, windows };
PathStyle native_path_style();

}  // namespace helvo::agent::platform
