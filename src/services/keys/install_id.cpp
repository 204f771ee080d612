#include "services/keys/install_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/atomic_file.h"
#include "common/uuid.h"
#include "platform/known_folders.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::services::keys {

namespace fs = std::filesystem;
namespace log = services::diagnostics;

namespace {

constexpr std::string_view install_id_log_target = "helvo_lib::services::install_id";

// The whole file, or nothing when it cannot be read: also when a folder, a pipe or a device stands at the name
// (opened without waiting, so a pipe cannot stall the start).
std::optional<std::string> read_whole(const fs::path& path) {
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::expected<void, std::error_code> create_empty_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
    ::close(fd);
    return {};
}

}  // namespace

fs::path install_dir() { return platform::helvo_roaming_dir(); }

fs::path updater_first_check_path() { return install_dir() / "updater-first-check"; }

std::expected<InstallSecret, RandomError> load_or_create_install_secret(const fs::path& dir, const RandomFill& fill) {
    const fs::path path = dir / "install-secret";
    if (const auto content = read_whole(path)) {
        if (content->size() == std::tuple_size_v<InstallSecret>) {
            InstallSecret secret;
            std::copy(content->begin(), content->end(), secret.begin());
            return secret;
        }
        log::warn(install_id_log_target, "[install-id] kurulum sırrı bozuk, yenisi üretiliyor");
    }

    InstallSecret secret{};
    if (auto filled = fill(secret); !filled) return std::unexpected(filled.error());

    if (auto written = write_file_atomic(path, std::span<const std::uint8_t>(secret), {.owner_only = true}); !written) {
        log::warn(install_id_log_target, "[install-id] kurulum sırrı yazılamadı: {}", os_error_text(written.error()));
    }
    if (auto marked = create_empty_file(dir / "updater-first-check"); !marked) {
        log::warn(install_id_log_target, "[install-id] ilk kontrol işareti yazılamadı: {}",
                  os_error_text(marked.error()));
    }
    std::error_code ignored;
    fs::remove(dir / "install-id", ignored);
    return secret;
}

std::expected<InstallSecret, RandomError> load_install_secret() {
    static std::mutex mutex;
    static std::optional<InstallSecret> cached;
    std::lock_guard lock(mutex);
    if (!cached) {
        auto loaded = load_or_create_install_secret(install_dir(), helvo::fill_random);
        if (!loaded) return std::unexpected(loaded.error());
        cached = *loaded;
    }
    return *cached;
}

std::string install_id_for(const InstallSecret& secret, std::string_view message) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // HMAC with SHA-256 cannot fail for in-memory inputs; a zero digest would still be a valid id.
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &length);
    std::array<std::uint8_t, 16> head{};
    std::copy_n(digest.begin(), head.size(), head.begin());
    return format_uuid(uuid_v4_from_bytes(head));
}

std::string usage_install_id(const InstallSecret& secret, std::string_view user_id) {
    std::string message = "usage:";
    message += user_id;
    return install_id_for(secret, message);
}

}  // namespace helvo::services::keys
