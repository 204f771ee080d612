#pragma once
// The worker: every piece of desktop work runs on one dedicated thread ("uia-N", 2 MiB of stack) that owns the
// live Backend. Callers package their work as a job and hand it to `worker_call`, which waits for the answer with a
// time-out. A worker that does not answer in time is abandoned (left to finish or hang on its own, never joined)
// and counted; the next call starts a fresh thread with a fresh backend. An INTERNAL answer discards the worker
// the same way, without counting. The request loop recycles the process once `abandoned` reaches
// `recycle_threshold`.
//
// Threading: one Worker per process, shared (std::shared_ptr) by the request loop, the observation pump and drive
// jobs. Every member takes the one mutex; `call` holds it for the whole call, waiting included, so at most one job
// is in flight and a second caller waits for the first to get its answer or its time-out. The backend is created
// on its worker thread and used only there.

#include <any>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "core/channel.h"
#include "core/logging.h"
#include "core/errors.h"

namespace helvo::agent {

// At this many abandoned threads the agent ends with agent.recycle so that its starter launches a fresh one.
inline constexpr uint64_t recycle_threshold = 4;

inline constexpr std::size_t worker_stack_bytes = std::size_t{2} << 20;
inline constexpr std::string_view worker_log_target = "helvo_desktop_agent::worker";

// A job's answer as it travels between the threads: the value boxed, or the error.
using JobResult = std::expected<std::any, AgentError>;
// One job: runs once on the worker thread with exclusive use of the backend.
using WorkerJob = std::move_only_function<JobResult(Backend&)>;
// A job as its builder hands it out: its value typed, boxed only by `worker_call`.
template <class T>
using JobFn = std::function<std::expected<T, AgentError>(Backend&)>;

class Worker {
public:
    explicit Worker(std::shared_ptr<BackendFactory> factory) : factory_(std::move(factory)) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Closing the job channel lets a live worker thread end by itself; an abandoned one ends when its job returns.
    ~Worker() = default;

    std::shared_ptr<BackendFactory> factory() const;
    // Worker threads abandoned after a time-out; only ever grows.
    uint64_t abandoned() const;
    // Number of the last worker thread started (the first is 1); 0 before any.
    uint64_t generation() const;
    // Counts one abandoned thread; `call` does this itself on a time-out.
    void note_abandoned();

    // Runs one job on the worker thread and waits at most `timeout` for its answer (see the header comment).
    JobResult call(std::chrono::nanoseconds timeout, WorkerJob job);

private:
    struct JobItem {
        WorkerJob job;
        Sender<JobResult> reply;
    };

    // Lock held. The live worker's job sender, starting a new thread when none lives.
    std::expected<Sender<std::shared_ptr<JobItem>>, AgentError> ensure_worker();
    static void run_worker(Receiver<std::shared_ptr<JobItem>> jobs, std::shared_ptr<BackendFactory> factory);

    mutable std::mutex mutex_;
    std::shared_ptr<BackendFactory> factory_;
    std::optional<Sender<std::shared_ptr<JobItem>>> jobs_;
    uint64_t generation_ = 0;
    uint64_t abandoned_ = 0;
};

// Whole milliseconds of a time-out, as the time-out messages give it.
uint64_t timeout_ms_of(std::chrono::nanoseconds timeout);

// TIMEOUT "Hedef uygulama {ms} ms içinde yanıt vermedi. ..." of a call that got no answer in time.
AgentError worker_timeout_error(uint64_t ms);

// Runs `job` (callable as Backend& -> std::expected<T, AgentError>) through the worker and gives its value back
// with its own type.
template <class Job>
auto worker_call(Worker& worker, std::chrono::nanoseconds timeout, Job job) -> std::invoke_result_t<Job&, Backend&> {
    using Result = std::invoke_result_t<Job&, Backend&>;
    using T = typename Result::value_type;
    JobResult answer = worker.call(timeout, [job = std::move(job)](Backend& backend) mutable -> JobResult {
        Result result = job(backend);
        if (!result) return std::unexpected(std::move(result.error()));
        if constexpr (std::is_void_v<T>) {
            return std::any();
        } else {
            return std::any(std::move(*result));
        }
    });
    if (!answer) return std::unexpected(std::move(answer.error()));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        T* value = std::any_cast<T>(&*answer);
        if (value == nullptr) panic("iş sonucu beklenen türde değil");
        return std::move(*value);
    }
}

// The request member "timeoutMs": absent or null 5 s; an integer 1..=120000 that many milliseconds; anything else
// BAD_REQUEST.
std::expected<std::chrono::nanoseconds, AgentError> read_timeout_ms(const nlohmann::json& payload);

inline constexpr uint64_t max_timeout_ms = 120000;
inline constexpr uint64_t default_timeout_ms = 5000;

}  // namespace helvo::agent
