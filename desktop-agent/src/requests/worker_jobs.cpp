#include "requests/worker_jobs.h"

#include <algorithm>

#include "common/text_fold.h"

namespace helvo::agent {

JobFn<std::optional<std::vector<ElementProps>>> focus_chain_job(uint32_t pid) {
    return [pid](Backend& backend) {
        return with_gone_check(backend, pid, [&] { return backend.read_focus_chain(pid); });
    };
}

JobFn<std::vector<std::string>> probe_patterns_job(std::string ref, uint32_t pid) {
    return [ref = std::move(ref), pid](Backend& backend) {
        return with_gone_check(backend, pid, [&] { return backend.element_patterns(pid, ref); });
    };
}

JobFn<std::vector<MessageProbeResult>> probe_messages_job(std::string ref, std::vector<ProbeMessage> messages,
                                                          uint32_t pid) {
    const bool wants_copy = std::find(messages.begin(), messages.end(), ProbeMessage::wm_copy) != messages.end();
    return [ref = std::move(ref), messages = std::move(messages), pid, wants_copy](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<std::vector<MessageProbeResult>, AgentError> {
            // A copy could land in the clipboard history or on another device; the setting is read only when
            // a copy is asked for.
            if (wants_copy && backend.clipboard_history_enabled()) {
                return std::unexpected(AgentError::make(ErrorCode::ClipboardHistoryOn, clipboard_history_on_message));
            }
            return backend.probe_window_message(pid, ref, messages);
        });
    };
}

JobFn<std::vector<nlohmann::json>> list_targets_job(CompiledProfile profile, bool has_pattern) {
    return [profile = std::move(profile),
            has_pattern](Backend& backend) -> std::expected<std::vector<nlohmann::json>, AgentError> {
        auto processes = backend.list_processes();
        if (!processes) return std::unexpected(processes.error());
        std::vector<nlohmann::json> targets;
        for (const ProcessEntry& process : *processes) {
            if (has_pattern && !matches_process_pattern(profile, process.name)) continue;
            auto windows = backend.process_windows(process.pid);
            if (!windows) continue;
            auto classes = usable_window_classes(*windows, profile.profile.ignored_classes);
            if (classes.empty()) continue;  // no visible usable window: not a target
            targets.push_back({{"name", process.name}, {"pid", process.pid}, {"windowClasses", std::move(classes)}});
        }
        return targets;
    };
}

JobFn<TreeRead> tree_read_job(TreeScope scope, TreeLimits limits, uint32_t pid) {
    return [scope = std::move(scope), limits, pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<TreeRead, AgentError> {
            if (auto refused = ensure_not_elevated(backend, pid); !refused) return std::unexpected(refused.error());
            return backend.read_tree(pid, scope, limits);
        });
    };
}

JobFn<ClipboardReading> clipboard_shape_job(uint32_t pid) {
    return [pid](Backend& backend) {
        return with_gone_check(backend, pid, [&] { return backend.read_clipboard_shape(pid); });
    };
}

JobFn<nlohmann::json> session_probe_job(CompiledProfile profile) {
    return [profile = std::move(profile)](Backend& backend) -> std::expected<nlohmann::json, AgentError> {
        auto processes = backend.list_processes();
        if (!processes) return std::unexpected(processes.error());
        std::vector<const ProcessEntry*> candidates;
        for (const ProcessEntry& process : *processes) {
            if (matches_process_pattern(profile, process.name)) candidates.push_back(&process);
        }
        const auto not_ok = [](std::string_view reason) { return nlohmann::json{{"ok", false}, {"reason", reason}}; };
        if (candidates.empty()) return not_ok("app-not-running");

        const IntegrityLevel own = backend.own_integrity();
        const AppProfile& rules = profile.profile;
        std::optional<std::string_view> reason;
        for (const ProcessEntry* candidate : candidates) {
            auto integrity = backend.process_integrity(candidate->pid);
            if (!integrity) continue;
            // An elevated candidate says more about why nothing is usable than a login screen does.
            if (is_elevated(*integrity, own)) {
                reason = "elevated";
                continue;
            }
            auto windows = backend.process_windows(candidate->pid);
            if (!windows) continue;
            std::vector<std::string> visible;
            for (const TopWindow& window : *windows) {
                if (window.visible) visible.push_back(window.class_name);
            }
            const bool login_shown = std::any_of(rules.login_window_classes.begin(), rules.login_window_classes.end(),
                                                 [&](const std::string& c) { return text_in_list(visible, c); });
            const bool main_missing = rules.main_window_class && !text_in_list(visible, *rules.main_window_class);
            if (login_shown || main_missing) {
                if (!reason) reason = "not-logged-in";
                continue;
            }
            return nlohmann::json{{"name", candidate->name}, {"ok", true}, {"pid", candidate->pid}};
        }
        return not_ok(reason.value_or("app-not-running"));
    };
}

JobFn<std::string> observe_target_job(uint32_t pid) {
    return [pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<std::string, AgentError> {
            if (auto refused = ensure_not_elevated(backend, pid); !refused) return std::unexpected(refused.error());
            auto processes = backend.list_processes();
            if (!processes) return std::unexpected(processes.error());
            for (const ProcessEntry& process : *processes) {
                if (process.pid == pid) return process.name;
            }
            return std::string();
        });
    };
}

JobFn<IntegrityLevels> integrity_level_job(uint32_t pid) {
    return [pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<IntegrityLevels, AgentError> {
            auto target = backend.process_integrity(pid);
            if (!target) return std::unexpected(target.error());
            return IntegrityLevels{target->token_access_denied, target->level, backend.own_integrity()};
        });
    };
}

JobFn<AttachInfo> attach_job(CompiledProfile profile, uint32_t pid) {
    return [profile = std::move(profile), pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<AttachInfo, AgentError> {
            // References of the previous target must not reach the new one, whatever happens next.
            backend.forget_refs();
            auto processes = backend.list_processes();
            if (!processes) return std::unexpected(processes.error());
            auto entry =
                std::find_if(processes->begin(), processes->end(), [&](const ProcessEntry& p) { return p.pid == pid; });
            if (entry == processes->end()) return std::unexpected(target_gone_error());
            auto target = backend.process_integrity(pid);
            if (!target) return std::unexpected(target.error());
            const IntegrityLevel own = backend.own_integrity();
            auto windows = backend.process_windows(pid);
            if (!windows) return std::unexpected(windows.error());
            return AttachInfo{entry->name, usable_window_classes(*windows, profile.profile.ignored_classes),
                              target->token_access_denied, target->level, own};
        });
    };
}

JobFn<bool> watch_target_job(uint32_t pid) {
    return [pid](Backend& backend) -> std::expected<bool, AgentError> { return backend.process_alive(pid); };
}

JobFn<bool> clipboard_history_job(uint32_t pid) {
    return [pid](Backend& backend) {
        return with_gone_check(
            backend, pid, [&]() -> std::expected<bool, AgentError> { return backend.clipboard_history_enabled(); });
    };
}

JobFn<ScreenView> where_am_i_job(CompiledProfile profile, TreeLimits limits, uint32_t pid) {
    return [profile = std::move(profile), limits, pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<ScreenView, AgentError> {
            if (auto refused = ensure_not_elevated(backend, pid); !refused) return std::unexpected(refused.error());
            return build_screen_view(backend, pid, profile, limits);
        });
    };
}

JobFn<WhereState> drive_where_job(CompiledProfile profile, uint32_t pid) {
    return [profile = std::move(profile), pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<WhereState, AgentError> {
            if (auto refused = ensure_not_elevated(backend, pid); !refused) return std::unexpected(refused.error());
            return read_where_state(backend, pid, profile);
        });
    };
}

}  // namespace helvo::agent
