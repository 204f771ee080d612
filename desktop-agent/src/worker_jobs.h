#pragma once
// The jobs of the agent's core: the piece of each request that touches the desktop. A job captures its values by
// value, runs once on the worker thread through `worker_call` with the live backend, and gives its handler a value
// or an AgentError.
//
// Every job that has a target pid checks first that the process still runs, and when a later step fails asks once
// more: a process that has gone answers TARGET_GONE in place of the step's own error, so the user hears "the
// application closed" rather than a read failure.
//
// Threading: the builders run on the request loop or the pump thread; the returned callables run only on the
// worker thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "drive/where.h"
#include "present/screen_view.h"
#include "profile.h"
#include "protocol.h"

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
std::expected<void, AgentError> ensure_not_elevated(Backend& backend, uint32_t pid);

// Runs `steps` for a target: TARGET_GONE before anything when the process has ended, and in place of any error
// of the steps when the process has ended by then.
template <class Steps>
auto with_gone_check(Backend& backend, uint32_t pid, Steps&& steps) -> std::invoke_result_t<Steps&> {
    if (!backend.process_alive(pid)) return std::unexpected(target_gone_error());
    auto result = steps();
    if (!result && !backend.process_alive(pid)) return std::unexpected(target_gone_error());
    return result;
}

struct IntegrityLevels {
    bool token_access_denied = false;
    IntegrityLevel target = IntegrityLevel::unknown;
    IntegrityLevel own = IntegrityLevel::unknown;
    friend bool operator==(const IntegrityLevels&, const IntegrityLevels&) = default;
};

// What target.attach learns about its new target.
struct AttachInfo {
    std::string process_name;
    std::vector<std::string> window_classes;
    bool token_access_denied = false;
    IntegrityLevel target_level = IntegrityLevel::unknown;
    IntegrityLevel own_level = IntegrityLevel::unknown;
    friend bool operator==(const AttachInfo&, const AttachInfo&) = default;
};

template <class T>
using JobFn = std::function<std::expected<T, AgentError>(Backend&)>;

JobFn<std::optional<std::vector<ElementProps>>> focus_chain_job(uint32_t pid);
JobFn<std::vector<std::string>> probe_patterns_job(std::string ref, uint32_t pid);
JobFn<std::vector<MessageProbeResult>> probe_messages_job(std::string ref, std::vector<ProbeMessage> messages,
                                                          uint32_t pid);
// Objects {"name", "pid", "windowClasses"} of the processes with a usable window (and a matching name when the
// request carried a pattern).
JobFn<std::vector<nlohmann::json>> list_targets_job(CompiledProfile profile, bool has_pattern);
JobFn<TreeRead> tree_read_job(TreeScope scope, TreeLimits limits, uint32_t pid);
JobFn<ClipboardReading> clipboard_shape_job(uint32_t pid);
// {"name", "ok": true, "pid"} for the first usable candidate, else {"ok": false, "reason"}.
JobFn<nlohmann::json> session_probe_job(CompiledProfile profile);
// The target's process name; empty when it is not in the process list.
JobFn<std::string> observe_target_job(uint32_t pid);
JobFn<IntegrityLevels> integrity_level_job(uint32_t pid);
JobFn<AttachInfo> attach_job(CompiledProfile profile, uint32_t pid);
JobFn<bool> watch_target_job(uint32_t pid);
JobFn<bool> clipboard_history_job(uint32_t pid);
// The screen view of the target under `profile`, every window read with `limits`.
JobFn<ScreenView> where_am_i_job(CompiledProfile profile, TreeLimits limits, uint32_t pid);
// The window-level state of the target under `profile`.
JobFn<WhereState> drive_where_job(CompiledProfile profile, uint32_t pid);

}  // namespace helvo::agent
