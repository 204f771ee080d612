// Windows key files: DPAPI-sealed for the signed-in user. helvo itself is built for Linux only: this file is
// cross-compiled on its own and checked under Wine (tests/wine/platform_check.cpp, scripts/wine-checks).
#include <windows.h>
#include <dpapi.h>

#include <string>

#include "platform/key_file_protection.h"

namespace helvo::platform {
namespace {

std::string last_error_text(const char* what) {
    return std::string(what) + " failed: Windows error code " + std::to_string(::GetLastError());
}

// Key files are found by name; this description only helps someone looking at a file by hand.
constexpr wchar_t description[] = L"helvo master key";

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> protect_key_file_bytes(std::span<const std::uint8_t> key) {
    DATA_BLOB in{static_cast<DWORD>(key.size()), const_cast<BYTE*>(key.data())};
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::unexpected(last_error_text("CryptProtectData"));
    }
    std::vector<std::uint8_t> sealed(out.pbData, out.pbData + out.cbData);
    ::LocalFree(out.pbData);
    return sealed;
}

std::expected<std::vector<std::uint8_t>, std::string> unprotect_key_file_bytes(std::span<const std::uint8_t> stored) {
    DATA_BLOB in{static_cast<DWORD>(stored.size()), const_cast<BYTE*>(stored.data())};
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::unexpected(last_error_text("CryptUnprotectData"));
    }
    std::vector<std::uint8_t> key(out.pbData, out.pbData + out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return key;
}

// The roaming profile folder is already private to the user; nothing to tighten.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    return {};
}

}  // namespace helvo::platform
