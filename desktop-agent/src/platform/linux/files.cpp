// The file system on Linux: POSIX calls.
#include "platform/files.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helvo::agent::platform {

namespace {

std::string join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (dir.empty() || dir.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

long read_fd(int fd, char* buffer, std::size_t size) { return static_cast<long>(::read(fd, buffer, size)); }

std::expected<FileHandle, CreateFailure> create_new_file(const std::string& path) {
    // O_EXCL with O_CREAT fails on anything at the path, a symbolic link included (it is not followed). Owner
    // only: the lines describe a patient's screen even with their texts masked.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return FileHandle{fd};
    if (errno == EEXIST) return std::unexpected(CreateFailure::exists);
    if (errno == EACCES || errno == EPERM) return std::unexpected(CreateFailure::access_denied);
    return std::unexpected(CreateFailure::other);
}

bool write_all(FileHandle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void close_file(FileHandle handle) { ::close(static_cast<int>(handle)); }

void remove_file(const std::string& path) { (void)::unlink(path.c_str()); }

std::vector<FolderEntry> list_folder(std::string_view dir) {
    std::vector<FolderEntry> entries;
    const std::string path(dir);
    DIR* folder = opendir(path.c_str());
    if (!folder) return entries;
    const int fd = dirfd(folder);
    while (const dirent* item = readdir(folder)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..") continue;
        FolderEntry entry;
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
    return entries;
}

PathStyle native_path_style() { return PathStyle::posix; }

}  // namespace helvo::agent::platform
