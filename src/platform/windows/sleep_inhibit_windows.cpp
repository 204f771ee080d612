// The calling thread's execution state: continuous, system required, away mode allowed. Giving the request back
// restores the state Windows reported when it was made, on the same thread. Cross-compiled on its own and checked
// under Wine (tests/wine/platform_check.cpp, scripts/wine-checks).

#include "platform/sleep_inhibit.h"

#include <windows.h>

#include <string>

namespace helvo::platform {
namespace {

constexpr EXECUTION_STATE keep_awake_flags = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED;  // 0x80000041

class ThreadExecutionState final : public KeepAwakeRequest {
public:
    explicit ThreadExecutionState(EXECUTION_STATE previous) : previous_(previous) {}
    ~ThreadExecutionState() override { SetThreadExecutionState(previous_); }

private:
    EXECUTION_STATE previous_;
};

std::string last_error_text() {
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), bytes, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = "SetThreadExecutionState failed (" + std::to_string(code) + ")";
    return text;
}

}  // namespace

std::expected<std::unique_ptr<KeepAwakeRequest>, std::string> request_keep_awake(std::string_view) {
    const EXECUTION_STATE previous = SetThreadExecutionState(keep_awake_flags);
    if (previous == 0) return std::unexpected(last_error_text());
    return std::make_unique<ThreadExecutionState>(previous);
}

}  // namespace helvo::platform
