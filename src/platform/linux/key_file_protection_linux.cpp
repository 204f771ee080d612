#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/key_file_protection.h"

namespace helvo::platform {

// The file mode does the protecting here, so the contents are the key itself.
std::expected<std::vector<std::uint8_t>, std::string> protect_key_file_bytes(std::span<const std::uint8_t> key) {
    return std::vector<std::uint8_t>(key.begin(), key.end());
}

std::expected<std::vector<std::uint8_t>, std::string> unprotect_key_file_bytes(std::span<const std::uint8_t> stored) {
    return std::vector<std::uint8_t>(stored.begin(), stored.end());
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    if (::chmod(dir.c_str(), S_IRWXU) != 0) {
        const int err = errno;
        return std::unexpected(std::generic_category().message(err) + " (os error " + std::to_string(err) + ")");
    }
    return {};
}

}  // namespace helvo::platform
