#pragma once
// The jobs of the agent's core: the piece of each request that touches the desktop. A job captures its values by
// value, runs once on the worker thread through `worker_call` with the live backend, and gives its handler a value
// or an AgentError.
//
// Every job that has a target pid runs its steps through `with_gone_check` (core/target_checks.h).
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
#include "core/profile.h"
#include "backend/worker.h"
#include "core/target_checks.h"
#include "core/protocol.h"

namespace helvo::agent {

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
