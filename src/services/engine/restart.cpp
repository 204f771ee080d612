#include "services/engine/restart.h"

#include <thread>

#include "services/consultation/consultation.h"
#include "services/diagnostics/log.h"
#include "task_pool.h"

namespace helvo::services::engine {

namespace log = services::diagnostics;

namespace {

using Clock = std::chrono::steady_clock;

// The consultation monitor's idle test, asked in this one place: busy while polling is configured or night duty
// is on.
bool consultation_busy(consultation::ConsultationService* consultation) {
    return consultation != nullptr && !consultation->polling_idle();
}

bool is_true(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool is_false(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && !it->get<bool>();
}

// "20s" for whole seconds, else milliseconds ("300ms").
std::string duration_text(std::chrono::milliseconds wait) {
    if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + "s";
    return std::to_string(wait.count()) + "ms";
}

class LockHold {
public:
    explicit LockHold(std::binary_semaphore& lock) : lock_(lock) { lock_.acquire(); }
    ~LockHold() { lock_.release(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    std::binary_semaphore& lock_;
};

// The engine reports a run in flight.
bool engine_busy(SidecarManager& manager) {
    auto reply = engine_request(manager, "automation.status", std::nullopt, manager.options.restart.request_timeout);
    if (!reply || !*reply || !(*reply)->is_object()) return false;
    const Json& status = **reply;
    if (is_true(status, "inFlight")) return true;
    auto current = status.find("current");
    if (current == status.end() || !current->is_object()) return false;
    auto state = current->find("state");
    return state != current->end() && state->is_string() && state->get_ref<const std::string&>() == "running";
}

// Stops the old engine: its input closes, then it has `exit_wait` to end before it is killed.
void stop_old_engine(SidecarManager& manager) {
    {
        std::lock_guard lock(manager.stdin_mutex);
        if (manager.stdin_pipe) manager.stdin_pipe->close();
        manager.stdin_pipe.reset();
    }
    std::optional<Process> old;
    {
        std::lock_guard lock(manager.child_mutex);
        old = std::move(manager.child);
        manager.child.reset();
    }
    if (!old) return;
    const RestartTimings& timings = manager.options.restart;
    const auto deadline = Clock::now() + timings.exit_wait;
    bool ended = old->try_wait().has_value();
    while (!ended && Clock::now() < deadline) {
        std::this_thread::sleep_for(timings.poll);
        ended = old->try_wait().has_value();
    }
    if (!ended) {
        log::warn(sidecar_log_target, "eski engine kapanmadı, sonlandırılıyor");
        (void)old->kill();
        (void)old->wait();
    }
    old->release();
}

bool is_running(SidecarManager& manager) {
    std::lock_guard lock(manager.running_mutex);
    return manager.running;
}

void deferred_restart_task(const std::shared_ptr<SidecarManager>& manager,
                           const std::shared_ptr<consultation::ConsultationService>& consultation,
                           const std::string& automation_id) {
    for (;;) {
        std::this_thread::sleep_for(manager->options.restart.deferred_interval);
        const RestartDecision decision = check_package_change(*manager, consultation.get(), automation_id);
        if (decision == RestartDecision::restart_after_run) continue;
        if (decision == RestartDecision::nothing) {
            log::info(sidecar_log_target, "ertelenmiş yeniden başlatma bırakıldı: koşullar artık tutmuyor");
            return;
        }
        auto restarted = restart_engine(*manager);
        if (restarted && *restarted == RestartOutcome::busy) continue;
        if (!restarted)
            log::error(sidecar_log_target, "ertelenmiş yeniden başlatma başarısız: {}", restarted.error().text());
        return;
    }
}

}  // namespace

std::string_view restart_decision_name(RestartDecision decision) {
    switch (decision) {
        case RestartDecision::nothing: return "Nothing";
        case RestartDecision::restart_now: return "RestartNow";
        case RestartDecision::restart_after_run: return "RestartAfterRun";
    }
    return "Nothing";
}

RestartDecision check_package_change(SidecarManager& manager, consultation::ConsultationService* consultation,
                                     const std::string& automation_id) {
    auto reply = engine_request(manager, "automation.packageChanged", Json{{"automationId", automation_id}},
                                manager.options.restart.request_timeout);
    if (!reply) {
        log::warn(sidecar_log_target, "paket değişimi sorulamadı: {}", reply.error().text());
        return RestartDecision::nothing;
    }
    const bool monitor_busy = consultation_busy(consultation);
    if (!*reply || !(*reply)->is_object()) return RestartDecision::nothing;
    const Json& answer = **reply;
    if (!is_true(answer, "restartNeeded")) return RestartDecision::nothing;
    auto kind = answer.find("sessionKind");
    if (kind == answer.end() || !kind->is_string() || kind->get_ref<const std::string&>() != "desktop-app") {
        return RestartDecision::nothing;
    }
    if (!is_false(answer, "hbysSessionOpen")) return RestartDecision::nothing;  // missing counts as open
    if (monitor_busy) return RestartDecision::nothing;
    return is_true(answer, "running") ? RestartDecision::restart_after_run : RestartDecision::restart_now;
}

void spawn_deferred_restart(const std::shared_ptr<SidecarManager>& manager,
                            const std::shared_ptr<consultation::ConsultationService>& consultation,
                            const std::string& automation_id) {
    if (manager->restart_pending.exchange(true)) return;  // the task that exists keeps its own id
    const bool spawned = shared_task_pool().spawn([manager, consultation, automation_id] {
        struct ClearPending {
            SidecarManager& manager;
            ~ClearPending() { manager.restart_pending.store(false); }
        } clear{*manager};
        deferred_restart_task(manager, consultation, automation_id);
    });
    if (!spawned) manager->restart_pending.store(false);
}

std::expected<RestartOutcome, SidecarError> restart_engine(SidecarManager& manager) {
    const std::uint64_t epoch = manager.restart_epoch.load();
    LockHold hold(manager.restart_lock);
    if (manager.restart_epoch.load() != epoch) return RestartOutcome::already_restarted;
    if (engine_busy(manager)) return RestartOutcome::busy;

    std::optional<SpawnSpec> spec;
    {
        std::lock_guard lock(manager.spawn_spec_mutex);
        spec = manager.spawn_spec;
    }
    if (!spec) return std::unexpected(SidecarError::not_running());

    if (spec->host.events) (void)spec->host.events->emit("sidecar:restarting", Json());
    {
        std::lock_guard lock(manager.running_mutex);
        manager.running = false;
    }
    stop_old_engine(manager);

    if (auto spawned = spawn_engine(spec->host, manager, spec->program, spec->args, spec->env); !spawned) {
        return std::unexpected(spawned.error());
    }
    const RestartTimings& timings = manager.options.restart;
    const auto deadline = Clock::now() + timings.ready_wait;
    bool ready = is_running(manager);
    while (!ready && Clock::now() < deadline) {
        std::this_thread::sleep_for(timings.poll);
        ready = is_running(manager);
    }
    if (!ready) log::warn(sidecar_log_target, "yeni engine {} içinde hazır olmadı", duration_text(timings.ready_wait));
    log::info(sidecar_log_target, "engine yeniden başlatıldı");
    manager.restart_epoch.fetch_add(1);
    return RestartOutcome::restarted;
}

std::string apply_package_change(const std::shared_ptr<SidecarManager>& manager,
                                 const std::shared_ptr<consultation::ConsultationService>& consultation,
                                 const std::string& automation_id) {
    if (!manager || !is_running(*manager)) return "none";
    const RestartDecision decision = check_package_change(*manager, consultation.get(), automation_id);
    log::info(sidecar_log_target, "paket değişti: {} → {}", automation_id, restart_decision_name(decision));
    switch (decision) {
        case RestartDecision::nothing: return "none";
        case RestartDecision::restart_after_run:
            spawn_deferred_restart(manager, consultation, automation_id);
            return "deferred";
        case RestartDecision::restart_now: break;
    }
    auto restarted = restart_engine(*manager);
    if (!restarted) {
        log::error(sidecar_log_target, "yeniden başlatma başarısız: {}", restarted.error().text());
        return "failed";
    }
    if (*restarted == RestartOutcome::busy) {
        spawn_deferred_restart(manager, consultation, automation_id);
        return "deferred";
    }
    return "restarted";
}

}  // namespace helvo::services::engine
