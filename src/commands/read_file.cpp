#include "commands/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace helvo::commands {

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
    std::string out;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const std::error_code error(errno, std::system_category());
            ::close(fd);
            return std::unexpected(error);
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

bool exists_at(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace helvo::commands
