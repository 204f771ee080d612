#include "common/random.h"

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#endif

namespace helvo {

namespace {

RandomError source_failed(const std::string& reason) {
    return RandomError{fmt::format("Güvenli rastgele sayı kaynağı kullanılamıyor: {}", reason)};
}

}  // namespace

std::expected<void, RandomError> fill_random(std::span<std::uint8_t> out) {
#ifdef _WIN32
    std::size_t done = 0;
    while (done < out.size()) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 20));
        const NTSTATUS status = BCryptGenRandom(nullptr, out.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            return std::unexpected(
                source_failed(fmt::format("BCryptGenRandom 0x{:08x}", static_cast<unsigned long>(status))));
        }
        done += chunk;
    }
#else
    std::size_t done = 0;
    while (done < out.size()) {
        // Without GRND_NONBLOCK this waits for the kernel pool to be seeded once after boot, never afterwards.
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            return std::unexpected(source_failed(fmt::format("{} (os error {})", std::strerror(err), err)));
        }
        done += static_cast<std::size_t>(got);
    }
#endif
    return {};
}

}  // namespace helvo
