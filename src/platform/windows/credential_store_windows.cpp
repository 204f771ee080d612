// The credential store on Windows: generic credentials of the credential manager, target "<account>.<service>",
// the value stored as UTF-16LE without a terminating zero. helvo itself is built for Linux only: this file is
// cross-compiled on its own and checked under Wine (tests/wine/platform_check.cpp, scripts/wine-checks).
#include <windows.h>
#include <wincred.h>

#include <cstring>
#include <string>

#include "common/utf8.h"
#include "platform/credential_store.h"

namespace helvo::platform {
namespace {

// Written for whoever looks at the entry in the credential manager; never read back.
constexpr wchar_t comment[] = L"helvo";

std::string error_text(DWORD code) {
    switch (code) {
        case ERROR_NO_SUCH_LOGON_SESSION:
            return std::string(store_unreachable_prefix) + "Windows ERROR_NO_SUCH_LOGON_SESSION";
        case ERROR_INVALID_PARAMETER: return std::string(store_failure_prefix) + "Windows ERROR_INVALID_PARAMETER";
        case ERROR_INVALID_FLAGS: return std::string(store_failure_prefix) + "Windows ERROR_INVALID_FLAGS";
        case ERROR_BAD_USERNAME: return std::string(store_failure_prefix) + "Windows ERROR_BAD_USERNAME";
        default: return std::string(store_failure_prefix) + "Windows error code " + std::to_string(code);
    }
}

std::wstring wide(std::string_view utf8_text) {
    const std::u16string units = utf8::to_utf16(utf8_text);
    return std::wstring(units.begin(), units.end());
}

std::wstring target_name(std::string_view service, std::string_view account) {
    return wide(std::string(account) + "." + std::string(service));
}

// Strict UTF-16: every surrogate must be part of a pair.
bool is_valid_utf16(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

class WindowsCredentialStore : public CredentialBackend {
public:
    std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                           std::string_view value) override {
        std::wstring target = target_name(service, account);
        std::wstring user = wide(account);
        std::u16string encoded = utf8::to_utf16(value);
        CREDENTIALW cred{};
        cred.Type = CRED_TYPE_GENERIC;
        cred.TargetName = target.data();
        cred.UserName = user.data();
        cred.Comment = const_cast<wchar_t*>(comment);
        cred.Persist = CRED_PERSIST_ENTERPRISE;
        cred.CredentialBlobSize = static_cast<DWORD>(encoded.size() * sizeof(char16_t));
        cred.CredentialBlob = reinterpret_cast<LPBYTE>(encoded.data());
        const BOOL ok = ::CredWriteW(&cred, 0);
        const DWORD code = ok ? 0 : ::GetLastError();
        ::SecureZeroMemory(encoded.data(), encoded.size() * sizeof(char16_t));
        if (!ok) return std::unexpected(error_text(code));
        return {};
    }

    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view account) override {
        const std::wstring target = target_name(service, account);
        PCREDENTIALW cred = nullptr;
        if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
            return std::unexpected(error_text(code));
        }
        const DWORD size = cred->CredentialBlobSize;
        std::u16string units;
        const bool odd = size % 2 != 0;
        if (!odd) {
            units.resize(size / 2);
            std::memcpy(units.data(), cred->CredentialBlob, size);
        }
        ::SecureZeroMemory(cred->CredentialBlob, size);
        ::CredFree(cred);
        if (odd || !is_valid_utf16(units)) {
            ::SecureZeroMemory(units.data(), units.size() * sizeof(char16_t));
            return std::unexpected(std::string(store_not_text));
        }
        std::string value = utf8::from_utf16(units);
        ::SecureZeroMemory(units.data(), units.size() * sizeof(char16_t));
        return std::optional<std::string>(std::move(value));
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override {
        const std::wstring target = target_name(service, account);
        if (!::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND) return {};
            return std::unexpected(error_text(code));
        }
        return {};
    }
};

}  // namespace

std::shared_ptr<CredentialBackend> make_platform_credential_backend() {
    return std::make_shared<WindowsCredentialStore>();
}

}  // namespace helvo::platform
