#include "backend/worker.h"

#include <exception>

#include <fmt/format.h>

#include "core/thread_start.h"

namespace helvo::agent {

namespace {

constexpr std::string_view thread_start_failed = "Gözlem iş parçacığı başlatılamadı.";
constexpr std::string_view worker_unreachable = "Gözlem iş parçacığına ulaşılamadı.";
constexpr std::string_view worker_stopped = "Gözlem iş parçacığı beklenmedik biçimde durdu.";
constexpr std::string_view job_panicked = "Gözlem sırasında beklenmeyen bir hata oldu. İşlem tekrar denenebilir.";
constexpr std::string_view backend_build_panicked = "Gözlem arka ucu kurulamadı.";

// now + timeout, held at the clock's last instant: drive budgets are sums of request values and may be huge.
std::chrono::steady_clock::time_point deadline_after(std::chrono::nanoseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (timeout.count() <= 0) return now;
    const auto room = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max() - now);
    return timeout >= room ? Clock::time_point::max() : now + std::chrono::duration_cast<Clock::duration>(timeout);
}

}  // namespace

uint64_t timeout_ms_of(std::chrono::nanoseconds timeout) {
    if (timeout.count() <= 0) return 0;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
}

AgentError worker_timeout_error(uint64_t ms) {
    return AgentError::make(
        ErrorCode::Timeout,
        fmt::format("Hedef uygulama {} ms içinde yanıt vermedi. Uygulama meşgul ya da donmuş olabilir.", ms));
}

std::shared_ptr<BackendFactory> Worker::factory() const {
    std::lock_guard lock(mutex_);
    return factory_;
}

uint64_t Worker::abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

uint64_t Worker::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void Worker::note_abandoned() {
    std::lock_guard lock(mutex_);
    ++abandoned_;
}

std::expected<Sender<std::shared_ptr<Worker::JobItem>>, AgentError> Worker::ensure_worker() {
    if (jobs_) return *jobs_;
    ++generation_;
    auto [sender, receiver] = make_channel<std::shared_ptr<JobItem>>();
    // The receiver moves into the thread; a thread that never starts destroys it with the body.
    auto body = [receiver = std::make_shared<Receiver<std::shared_ptr<JobItem>>>(std::move(receiver)),
                 factory = factory_, name = fmt::format("uia-{}", generation_)]() mutable {
        set_thread_name(name);
        run_worker(std::move(*receiver), std::move(factory));
    };
    if (!start_detached_thread(fmt::format("uia-{}", generation_), worker_stack_bytes, std::move(body))) {
        return std::unexpected(internal_error(thread_start_failed));
    }
    jobs_ = std::move(sender);
    return *jobs_;
}

JobResult Worker::call(std::chrono::nanoseconds timeout, WorkerJob job) {
    std::lock_guard lock(mutex_);
    auto [reply_sender, reply] = make_channel<JobResult>();
    // Shared so that a send to an ended thread (which drops what it was given) leaves the job here for the second
    // try; after a good send only the channel holds it, so a worker that drops it closes the reply channel.
    auto item = std::make_shared<JobItem>(JobItem{std::move(job), std::move(reply_sender)});

    auto jobs = ensure_worker();
    if (!jobs) return std::unexpected(jobs.error());
    if (!jobs->send(item)) {
        jobs_.reset();
        jobs = ensure_worker();
        if (!jobs) return std::unexpected(jobs.error());
        if (!jobs->send(item)) return std::unexpected(internal_error(worker_unreachable));
    }
    item.reset();

    const auto deadline = deadline_after(timeout);
    std::optional<JobResult> answer;
    switch (reply.recv_until(deadline, answer)) {
        case Receiver<JobResult>::Status::value:
            if (!*answer && answer->error().code == ErrorCode::Internal) jobs_.reset();
            return std::move(*answer);
        case Receiver<JobResult>::Status::closed: jobs_.reset(); return std::unexpected(internal_error(worker_stopped));
        case Receiver<JobResult>::Status::timeout: break;
    }
    const uint64_t ms = timeout_ms_of(timeout);
    log_warn(worker_log_target, "arka uç {} ms içinde yanıt vermedi, iş parçacığı bırakıldı", ms);
    jobs_.reset();
    ++abandoned_;
    return std::unexpected(worker_timeout_error(ms));
}

void Worker::run_worker(Receiver<std::shared_ptr<JobItem>> jobs, std::shared_ptr<BackendFactory> factory) {
    std::expected<std::unique_ptr<Backend>, AgentError> created =
        std::unexpected(internal_error(backend_build_panicked));
    bool build_panicked = false;
    try {
        created = factory->create_backend();
    } catch (...) {
        build_panicked = true;
        log_panic(std::current_exception());
        log_error(worker_log_target, "arka uç kurulurken panik");
    }
    factory.reset();

    if (build_panicked || !created) {
        // No backend: every job gets the same answer until the channel closes.
        const AgentError answer = build_panicked ? internal_error(backend_build_panicked) : created.error();
        while (auto item = jobs.recv()) (*item)->reply.send(std::unexpected(answer));
        return;
    }

    std::unique_ptr<Backend> backend = std::move(*created);
    while (auto item = jobs.recv()) {
        std::shared_ptr<JobItem> current = std::move(*item);
        if (!backend) return;  // released after a panic: the caller sees its reply channel close
        std::optional<JobResult> result;
        try {
            result = current->job(*backend);
        } catch (...) {
            // The panic line names this thread and the place; the line after it says what the worker does.
            log_panic(std::current_exception());
            log_error(worker_log_target, "arka uç işinde panik, arka uç yeniden kurulacak");
            result = std::unexpected(internal_error(job_panicked));
            backend.reset();
        }
        current->reply.send(std::move(*result));
    }
}

std::expected<std::chrono::nanoseconds, AgentError> read_timeout_ms(const nlohmann::json& payload) {
    if (!payload.is_object()) return std::chrono::milliseconds(default_timeout_ms);
    auto member = payload.find("timeoutMs");
    if (member == payload.end() || member->is_null()) return std::chrono::milliseconds(default_timeout_ms);
    // Integers only: 5000.0 and 5e3 arrive as floating point and are refused like text.
    if (member->is_number_unsigned() || member->is_number_integer()) {
        const bool in_range =
            member->is_number_unsigned()
                ? member->get<uint64_t>() >= 1 && member->get<uint64_t>() <= max_timeout_ms
                : member->get<int64_t>() >= 1 && member->get<int64_t>() <= static_cast<int64_t>(max_timeout_ms);
        if (in_range) {
            return std::chrono::milliseconds(
                member->is_number_unsigned() ? static_cast<int64_t>(member->get<uint64_t>()) : member->get<int64_t>());
        }
    }
    return std::unexpected(AgentError::make(
        ErrorCode::BadRequest, fmt::format("timeoutMs 1 ile {} arasında bir tam sayı olmalı.", max_timeout_ms)));
}

}  // namespace helvo::agent
