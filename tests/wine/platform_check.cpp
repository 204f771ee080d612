// Checks helvo's Windows platform files against the system calls under them: the credential store (CredWriteW,
// CredReadW, CredDeleteW), the key files sealed with DPAPI (CryptProtectData, CryptUnprotectData) and the keep-awake
// request (SetThreadExecutionState). One line per check; the exit code is the number of failed checks (0: all
// passed). Its entries are its own (service "helvo.wine-check", an account of this run) and are removed at the end,
// with any an earlier run left.

#include <windows.h>
#include <wincred.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "platform/credential_store.h"
#include "platform/key_file_protection.h"
#include "platform/sleep_inhibit.h"

namespace {

namespace platform = helvo::platform;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Writes a generic credential with these raw bytes as the store would find it, bypassing the store's own writer.
bool write_raw(const std::wstring& target, const std::vector<std::uint8_t>& blob) {
    std::vector<std::uint8_t> bytes = blob;
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = const_cast<wchar_t*>(target.c_str());
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    cred.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    cred.CredentialBlob = bytes.empty() ? nullptr : bytes.data();
    return CredWriteW(&cred, 0) != FALSE;
}

// Removes what earlier runs of this check left in the prefix (a run that was stopped, or a store that wrote elsewhere).
void remove_earlier_entries(const std::string& service) {
    DWORD count = 0;
    PCREDENTIALW* found = nullptr;
    if (!CredEnumerateW(wide("*." + service).c_str(), 0, &count, &found)) return;
    for (DWORD i = 0; i < count; ++i) CredDeleteW(found[i]->TargetName, CRED_TYPE_GENERIC, 0);
    CredFree(found);
}

void credential_store() {
    const auto store = platform::make_platform_credential_backend();
    const std::string service = "helvo.wine-check";
    remove_earlier_entries(service);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::string account = "hesap-" + std::to_string(now.QuadPart);
    const std::wstring target = wide(account + "." + service);

    auto missing = store->read(service, account);
    check(missing.has_value() && !missing->has_value(), "credential store: an entry never written reads as none");
    check(store->remove(service, account).has_value(),
          "credential store: removing an entry that is not there succeeds");

    // Turkish letters and a character beyond the Basic Multilingual Plane (a surrogate pair in UTF-16).
    const std::string value = "Gizli-şifre-İĞ-\xF0\x9F\x94\x91";
    check(store->write(service, account, value).has_value(), "credential store: write");
    auto read = store->read(service, account);
    check(read.has_value() && read->value_or("") == value, "credential store: the value reads back as written");

    PCREDENTIALW raw = nullptr;
    if (CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        const std::wstring user = raw->UserName ? raw->UserName : L"";
        check(raw->CredentialBlobSize == 2 * helvo::utf8::to_utf16(value).size() && user == wide(account),
              "credential store: target \"<account>.<service>\", user name the account, UTF-16 without a terminator "
              "(" +
                  std::to_string(raw->CredentialBlobSize) + " bytes)");
        CredFree(raw);
    } else {
        check(false, "credential store: the entry is a generic credential named \"<account>.<service>\"");
    }

    check(store->write(service, account, "yeni").has_value(), "credential store: write over an entry");
    read = store->read(service, account);
    check(read.has_value() && read->value_or("") == "yeni", "credential store: the new value replaces the old");

    // Values another program left: an odd number of bytes, and a lone surrogate.
    for (const auto& [what, blob] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
             {"an odd number of bytes", {0x41, 0x00, 0x42}}, {"a lone surrogate", {0x41, 0x00, 0x00, 0xD8}}}) {
        if (!write_raw(target, blob)) {
            check(false, "credential store: writing " + what + " directly");
            continue;
        }
        read = store->read(service, account);
        check(!read.has_value() && read.error() == platform::store_not_text,
              "credential store: " + what + " is \"Data is not UTF-8 encoded\"");
    }

    check(store->remove(service, account).has_value(), "credential store: remove");
    missing = store->read(service, account);
    check(missing.has_value() && !missing->has_value(), "credential store: a removed entry reads as none");
    remove_earlier_entries(service);
}

void key_files() {
    std::vector<std::uint8_t> key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 3);
    auto sealed = platform::protect_key_file_bytes(key);
    check(sealed.has_value() && sealed->size() > key.size() &&
              std::search(sealed->begin(), sealed->end(), key.begin(), key.end()) == sealed->end(),
          "key files: the sealed bytes do not hold the key");
    if (!sealed) return;
    auto opened = platform::unprotect_key_file_bytes(*sealed);
    check(opened.has_value() && *opened == key, "key files: the sealed bytes open to the key");

    std::vector<std::uint8_t> tampered = *sealed;
    tampered[tampered.size() - 1] ^= 0x5A;
    auto refused = platform::unprotect_key_file_bytes(tampered);
    check(!refused.has_value() && refused.error().starts_with("CryptUnprotectData failed: Windows error code "),
          "key files: altered bytes are refused with the system's error (" +
              (refused ? std::string("opened") : refused.error()) + ")");
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    check(!platform::unprotect_key_file_bytes(junk).has_value(), "key files: bytes that were never sealed are refused");

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path dir =
        std::filesystem::path(temp) / ("helvo-wine-check-" + std::to_string(GetCurrentProcessId())) / "credentials";
    check(platform::ensure_private_dir(dir).has_value() && std::filesystem::is_directory(dir),
          "key files: the credentials folder is made with its parents");
    check(platform::ensure_private_dir(dir).has_value(), "key files: a folder that exists is fine");
    std::error_code ignored;
    std::filesystem::remove_all(dir.parent_path(), ignored);
}

// The state as it stands, read by setting the same continuous flags again (SetThreadExecutionState answers the state
// before the call).
EXECUTION_STATE state_now(EXECUTION_STATE assumed) { return SetThreadExecutionState(assumed); }

void keep_awake() {
    constexpr EXECUTION_STATE requested = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED;
    // A known continuous state to start from.
    SetThreadExecutionState(ES_CONTINUOUS);
    {
        auto request = platform::request_keep_awake(platform::keep_awake_reason);
        check(request.has_value(), "keep-awake: the request is made");
        check(state_now(requested) == requested, "keep-awake: the state while held is 0x80000041");
    }
    check(state_now(ES_CONTINUOUS) == ES_CONTINUOUS, "keep-awake: giving the request back restores the state before");
}

}  // namespace

int wmain() {
    credential_store();
    key_files();
    keep_awake();
    std::printf("%d failed\n", failures);
    return failures;
}
