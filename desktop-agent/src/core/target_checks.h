#pragma once
// The checks every piece of work on a target makes: the process still runs, the target is not elevated, and the
// class and process-name tests of the profile. A process that has gone answers TARGET_GONE in place of a step's
// own error, so the user hears "the application closed" rather than a read failure.
//
// The templates take any backend with `process_alive`, `process_integrity` and `own_integrity` (the live one on
// the worker thread, or a test's).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/element.h"
#include "core/errors.h"
#include "core/profile.h"
#include "core/records.h"

namespace helvo::agent {

inline constexpr std::string_view target_gone_message = "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.";
inline constexpr std::string_view elevated_target_message =
    "Hedef uygulama yönetici olarak çalışıyor, Helvo bu yüzden ekranını okuyamıyor. Helvo'yu da yönetici olarak "
    "başlatın ya da hedef uygulamayı normal kullanıcı olarak yeniden açın.";
inline constexpr std::string_view clipboard_not_allowed_message =
    "Pano yoklaması bu pakete açık değil. Paket panoyu kullandığını beyan etmeli ve istekte açıkça izin vermeli.";
inline constexpr std::string_view clipboard_history_on_message =
    "Windows pano geçmişi ya da bulut panosu açık. Kopyalanan içerik geçmişe ya da başka cihaza düşebileceği için "
    "pano kullanılmadı.";

AgentError target_gone_error();

// True when the list holds the text exactly (byte for byte).
bool text_in_list(const std::vector<std::string>& list, std::string_view text);
// False without a process pattern; else the pattern against the name as it is, then against its Turkish fold.
bool matches_process_pattern(const CompiledProfile& profile, std::string_view process_name);
// Classes of the visible windows not in `ignored`, without repeats, in the order first seen.
std::vector<std::string> usable_window_classes(const std::vector<TopWindow>& windows,
                                               const std::vector<std::string>& ignored);

// Refuses an elevated target with ELEVATED_TARGET; an integrity read error is passed on.
template <class AnyBackend>
std::expected<void, AgentError> ensure_not_elevated(AnyBackend& backend, uint32_t pid) {
    auto target = backend.process_integrity(pid);
    if (!target) return std::unexpected(target.error());
    const IntegrityLevel own = backend.own_integrity();
    if (is_elevated(*target, own)) {
        return std::unexpected(AgentError::make(ErrorCode::ElevatedTarget, elevated_target_message));
    }
    return {};
}

// Runs `steps` for a target: TARGET_GONE before anything when the process has ended, and in place of any error
// of the steps when the process has ended by then.
template <class AnyBackend, class Steps>
auto with_gone_check(AnyBackend& backend, uint32_t pid, Steps&& steps) -> std::invoke_result_t<Steps&> {
    if (!backend.process_alive(pid)) return std::unexpected(target_gone_error());
    auto result = steps();
    if (!result && !backend.process_alive(pid)) return std::unexpected(target_gone_error());
    return result;
}

}  // namespace helvo::agent
