#include "commands/read_file.h"

#include "services/storage.h"

namespace helvo::commands {

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
    return services::read_file_bytes(path);
}

bool exists_at(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace helvo::commands
