#include "services/consultation/poller.h"

#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "app_state.h"
#include "common/rfc3339.h"
#include "common/unicode.h"
#include "events.h"
#include "platform/sleep_inhibit.h"
#include "services/config.h"
#include "services/consultation/fetch.h"
#include "services/consultation/night_duty.h"
#include "services/diagnostics/log.h"
#include "services/engine/bridge.h"
#include "task_pool.h"

namespace helvo::services::consultation {

namespace log = services::diagnostics;
namespace {

using Clock = std::chrono::steady_clock;

std::string now_text() { return format_rfc3339(utc_now(), FractionDigits::auto_, UtcSuffix::plus_zero); }

void emit(ConsultationService& service, std::string_view name, const nlohmann::json& payload) {
    if (auto events = service.events()) events->emit(name, payload);
}

// The wake-ups of waiting poll tasks: one thread for all of them, which hands each due task to the pool.
class PollTimer {
public:
    static PollTimer& instance() {
        static auto* timer = new PollTimer();  // lives until the process ends, like the pool
        return *timer;
    }

    void schedule(Clock::time_point when, std::move_only_function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace(when, std::move(task));
        }
        cv_.notify_all();
    }

private:
    PollTimer() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = queue_.begin();
            if (first->first > Clock::now()) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            auto task = std::move(first->second);
            queue_.erase(first);
            lock.unlock();
            shared_task_pool().spawn(std::move(task));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<Clock::time_point, std::move_only_function<void()>> queue_;
};

// Now plus `seconds` of the service's poll seconds, saturating far in the future.
Clock::time_point wake_time(std::uint64_t seconds, std::chrono::milliseconds second) {
    using namespace std::chrono;
    const auto now = Clock::now();
    const std::uint64_t unit_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(second.count(), 1));
    // A hundred years is "never" for a poll; beyond it the sum could wrap.
    const std::uint64_t limit_ms = 100ULL * 365 * 24 * 3600 * 1000;
    const std::uint64_t ms = seconds > limit_ms / unit_ms ? limit_ms : seconds * unit_ms;
    return now + duration_cast<Clock::duration>(milliseconds(static_cast<std::int64_t>(ms)));
}

class PollTask : public std::enable_shared_from_this<PollTask> {
public:
    PollTask(std::shared_ptr<ConsultationService> service, std::shared_ptr<engine::SidecarManager> sidecar,
             std::string account_id, std::uint64_t generation, std::function<bool()> still_theirs)
        : service_(std::move(service)),
          sidecar_(std::move(sidecar)),
          account_id_(std::move(account_id)),
          generation_(generation),
          still_theirs_(std::move(still_theirs)) {}

    void cycle() {
        PollConfig poll;
        {
            auto active = service_->lock_active_poll();
            if (!current(*active)) return;  // polling was stopped or started again: this task ends
            poll = **active;
        }
        if (service_->running_automations.load() != 0) {
            emit(*service_, "consultation:poll_deferred", {{"at", now_text()}, {"reason", "automation_running"}});
            wait(poll.interval_secs);
            return;
        }
        if (!sidecar_) {
            handle(std::unexpected(engine::SidecarError::not_running()), poll);
            return;
        }
        engine::engine_request_async(
            *sidecar_, consultation_fetch_type, fetch_payload(poll.account_id, poll.base_url, poll.birim_id),
            consultation_fetch_timeout, [self = shared_from_this(), poll](engine::EngineReply reply) mutable {
                // The reader must not wait on us: the cycle's end runs on the pool.
                shared_task_pool().spawn(
                    [self, poll, reply = std::move(reply)]() mutable { self->handle(std::move(reply), poll); });
            });
    }

private:
    void handle(engine::EngineReply reply, const PollConfig& poll) {
        ConsultationService& service = *service_;
        if (still_theirs_ && !still_theirs_()) {
            // Its clinician left while the request was out: whatever the reply says is nobody's, and the task ends.
            log::info(consultation_log_target,
                      "[consultation] takibin kullanıcısı ayrıldıktan sonra gelen yanıt bırakıldı");
            return;
        }
        if (!reply) {
            const engine::SidecarError& error = reply.error();
            if (error.kind == engine::SidecarError::Kind::engine_error && error.code == "AUTH_SESSION_LOST" &&
                !still_polling()) {
                // The session was closed on purpose after polling stopped (the clinician signed out): logging in
                // again with the saved account would hand the hospital session on to nobody.
                log::info(consultation_log_target,
                          "[consultation] HBYS oturumu takip durduktan sonra kapandı — yeniden giriş yapılmıyor");
            } else if (error.kind == engine::SidecarError::Kind::engine_error && error.code == "AUTH_SESSION_LOST") {
                log::warn(consultation_log_target,
                          "[consultation] HBYS session lost (CORE-00012) — silent re-auth tetikleniyor");
                emit(service, "session:auth_lost", {{"at", now_text()}, {"reason", error.detail}});
                if (auto hooks = service.watchdog_hooks(); hooks.reauth) {
                    shared_task_pool().spawn([reauth = std::move(hooks.reauth), poll, reason = error.detail] {
                        reauth(poll.account_id, poll.base_url, reason);
                    });
                }
            } else if (error.kind == engine::SidecarError::Kind::engine_error && error.code == "HBYS_UNREACHABLE") {
                if (!connection_lost_) {
                    connection_lost_ = true;
                    log::warn(consultation_log_target, "[consultation] HBYS unreachable — ağ bağlantısı koptu");
                    emit(service, "session:connection_lost",
                         {{"accountId", poll.account_id}, {"at", now_text()}, {"reason", error.detail}});
                }
                emit(service, "consultation:poll_error", {{"message", error.detail}});
            } else {
                const std::string text = error.text();
                log::warn(consultation_log_target, "[consultation] fetch error: {}", text);
                emit(service, "consultation:poll_error", {{"message", text}});
            }
            wait(poll.interval_secs);
            return;
        }
        auto fetched = read_fetch_reply(*reply);
        if (!fetched) {
            log::warn(consultation_log_target, "[consultation] parse error: {} — payload şekli: {}",
                      fetched.error().reader_error, fetched.error().shape);
            emit(service, "consultation:poll_error", {{"message", fetched.error().reader_error}});
            wait(poll.interval_secs);
            return;
        }
        // Its user is asked again as the list is taken: they may leave between the check above and here.
        const std::optional<std::size_t> pending = apply_fetched(service, *fetched, still_theirs_);
        if (!pending) return;
        emit(service, "consultation:polled", {{"at", now_text()}, {"pendingCount", *pending}});
        if (auto hooks = service.watchdog_hooks(); hooks.clear) hooks.clear();
        if (connection_lost_) {
            connection_lost_ = false;
            emit(service, "session:connection_restored", {{"accountId", poll.account_id}, {"at", now_text()}});
        }
        wait(poll.interval_secs);
    }

    bool current(const std::optional<PollConfig>& active) const {
        return active.has_value() && active->account_id == account_id_ &&
               service_->poll_generation.load() == generation_;
    }

    bool still_polling() {
        auto active = service_->lock_active_poll();
        return current(*active);
    }

    void wait(std::uint64_t interval_secs) {
        const std::uint64_t seconds = poll_tick(interval_secs, service_->poll_random());
        PollTimer::instance().schedule(wake_time(seconds, service_->poll_second()),
                                       [self = shared_from_this()] { self->cycle(); });
    }

    std::shared_ptr<ConsultationService> service_;
    std::shared_ptr<engine::SidecarManager> sidecar_;
    std::string account_id_;
    std::uint64_t generation_;
    std::function<bool()> still_theirs_;
    bool connection_lost_ = false;  // touched by one cycle at a time
};

}  // namespace

std::uint64_t settle_poll_interval(std::optional<std::uint64_t> interval_secs) {
    if (!interval_secs) return 60;
    return *interval_secs >= 6 ? *interval_secs : 5;
}

std::uint64_t poll_tick(std::uint64_t n, const PollRandom& random) {
    // A tenth of n, halves away from zero, without going through floating point.
    const std::uint64_t j = n / 10 + (n % 10 >= 5 ? 1 : 0);
    std::int64_t d = 0;
    if (j > 0) {
        const auto bound =
            static_cast<std::int64_t>(std::min<std::uint64_t>(j, std::numeric_limits<std::int64_t>::max()));
        d = random ? random(-bound, bound) : 0;
        d = std::clamp(d, -bound, bound);
    }
    std::uint64_t total;
    if (d >= 0) {
        const auto up = static_cast<std::uint64_t>(d);
        total = n > std::numeric_limits<std::uint64_t>::max() - up ? std::numeric_limits<std::uint64_t>::max() : n + up;
    } else {
        const auto down = static_cast<std::uint64_t>(-d);
        total = n >= down ? n - down : 0;
    }
    return total >= 6 ? total : 5;
}

std::expected<void, std::string> start_polling(AppState& state, const std::string& account_id, std::uint32_t birim_id,
                                               std::optional<std::uint64_t> interval_secs,
                                               std::function<bool()> still_theirs) {
    const std::string url = state.config ? services::config_snapshot(*state.config).hbys.url : std::string();
    if (unicode::trim_white_space(url).empty()) return std::unexpected(std::string("HBYS URL ayarlanmamış"));
    ConsultationService& service = *state.consultation;
    {
        auto active = service.lock_active_poll();
        *active = PollConfig{account_id, url, settle_poll_interval(interval_secs), birim_id};
    }
    const std::uint64_t generation = service.poll_generation.fetch_add(1) + 1;
    update_keep_awake(service);
    auto task =
        std::make_shared<PollTask>(state.consultation, state.sidecar, account_id, generation, std::move(still_theirs));
    shared_task_pool().spawn([task] { task->cycle(); });
    return {};
}

void stop_polling(ConsultationService& service) {
    {
        auto active = service.lock_active_poll();
        active->reset();
    }
    // Without a poll nothing is wanted: a held request is given back, a refused one is cleared on the page.
    update_keep_awake(service);
}

}  // namespace helvo::services::consultation
