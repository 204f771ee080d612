#pragma once
// The engine bridge: helvo's side of the automation engine's line protocol.
//
// The engine is an outside program started with three pipes (see engine_launch.h). Requests go to its standard
// input as one JSON object per line; its standard output carries replies (with the id of the request they answer)
// and events (without id), which are forwarded to the page as `sidecar:<type>` events; its standard error is
// copied into helvo's log.
//
// Line I/O (the readers, the request writer) is kept apart from the request bookkeeping (`pending`, ReplySlot):
// a request registers a reply slot, writes its line, and then either blocks on the slot (engine_request) or lets
// the reader complete it through a callback (engine_request_async), which is what asynchronous commands use so
// that a request without a time-out never holds a task-pool thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/process.h"
#include "events.h"
#include "services/engine/capture_owners.h"
#include "services/engine/run_owners.h"

namespace helvo::services::engine {

using Json = nlohmann::json;

// Time-outs the callers pass to engine_request.
inline constexpr std::chrono::milliseconds default_request_timeout{300'000};
inline constexpr std::chrono::milliseconds short_request_timeout{5'000};
// Replies slower than this are logged at INFO (exactly this long is not slow).
inline constexpr std::chrono::milliseconds slow_request_threshold{2'000};

inline constexpr std::string_view sidecar_log_target = "helvo_lib::sidecar";

// One line of the engine protocol, in either direction.
struct SidecarMessage {
    std::optional<std::string> id;  // request id; absent in an event
    std::string type;
    std::optional<Json> payload;  // absent when missing or null
    // The payload again with its members in the order the engine wrote them; read only for the replies of requests
    // whose answer is handed on unchanged (see sidecar_pass_on_async).
    std::optional<nlohmann::ordered_json> payload_in_order;
};

// Reads one line as a SidecarMessage: a JSON object with a string `type`; `id` a string or null/absent;
// `payload` any value (null counts as absent); other keys ignored; nothing but white space after the object.
// The error is the reader's message.
std::expected<SidecarMessage, std::string> parse_sidecar_message(std::string_view line);

// The code of the error a request gets when its reply nests deeper than a message may: the reply is not read, and
// the request fails at once instead of waiting on.
inline constexpr std::string_view reply_too_deep_code = "REPLY_TOO_DEEP";

// The compact request line (without the line feed): keys `id`, `type`, `payload` in that order; no `payload`
// key at all when there is none. Objects inside the payload have their keys in ascending byte order.
std::string serialize_request(std::string_view id, std::string_view type, const std::optional<Json>& payload);

// The error of every engine request. text() is what commands hand to the page.
struct SidecarError {
    enum class Kind { not_running, spawn_failed, send_failed, engine_error, response_channel_closed, timed_out };
    Kind kind = Kind::not_running;
    std::string detail;            // spawn_failed / send_failed: the system's text; engine_error: the message
    std::string code;              // engine_error: the engine's code
    std::string request_type;      // timed_out
    std::uint64_t elapsed_ms = 0;  // timed_out

    static SidecarError not_running() { return {Kind::not_running}; }
    static SidecarError spawn_failed(std::string text) { return {Kind::spawn_failed, std::move(text)}; }
    static SidecarError send_failed(std::string text) { return {Kind::send_failed, std::move(text)}; }
    static SidecarError engine_error(std::string code, std::string message) {
        return {Kind::engine_error, std::move(message), std::move(code)};
    }
    static SidecarError response_channel_closed() { return {Kind::response_channel_closed}; }
    static SidecarError timed_out(std::string type, std::uint64_t elapsed_ms) {
        return {Kind::timed_out, {}, {}, std::move(type), elapsed_ms};
    }
    std::string text() const;
    bool operator==(const SidecarError&) const = default;
};

using EngineReply = std::expected<std::optional<Json>, SidecarError>;
using EngineCompletion = std::move_only_function<void(EngineReply)>;

// The run-report tracker as the output reader sees it. The tracker itself lives elsewhere and plugs in here.
// Threading: called from the thread reading the engine's output, one call at a time per engine process.
class RunReportHook {
public:
    virtual ~RunReportHook() = default;
    // Every engine message without id, after "engine.ready" handling and before it is forwarded to the page.
    virtual void record_lifecycle_event(std::string_view type, const std::optional<Json>& payload) = 0;
    // The engine names a run it was sent under an id of its own (before that id's first event is recorded).
    virtual void rekey_run(const std::string& from, const std::string& to) {
        (void)from;
        (void)to;
    }
    // Once when the engine's output has ended, after the waiting requests were failed.
    virtual void fail_open_runs() = 0;
};

// What the bridge needs of the application: the page's event path, the run-report tracker (looked up at each
// use: none while the application state is not obtainable) and the window host's resource folder. Copies are
// cheap and share everything.
struct SidecarHost {
    std::shared_ptr<EventEmitter> events;
    std::function<std::shared_ptr<RunReportHook>()> run_reports;
    std::function<std::optional<std::filesystem::path>()> resource_dir;
};

// Where an engine request waits for its reply. Filled once: a message, or closed without one.
// Threading: deliver/close come from the reader (or the time-out timer); the waiter or the callback consumes.
class ReplySlot {
public:
    using Callback = std::move_only_function<void(std::optional<SidecarMessage>)>;
    ReplySlot() = default;
    explicit ReplySlot(Callback callback, bool keeps_member_order = false)
        : keeps_member_order_(keeps_member_order), callback_(std::move(callback)) {}

    // Whether the reader also fills the reply's payload_in_order.
    bool keeps_member_order() const { return keeps_member_order_; }
    // Whether a message, the close or the waiter's giving up came.
    bool settled();

    // Hands the message over; false when the slot was already closed (the waiter gave up) — the message is dropped.
    bool deliver(SidecarMessage message);
    // Closes without a message (the waiter sees "Response channel closed"); false when already settled.
    bool close();
    // The waiter stops waiting (time-out): the slot counts as closed, a later delivery is dropped and the callback
    // does not run. False when a reply or the close came first.
    bool give_up();
    // Blocks until settled or the deadline passes. std::nullopt: deadline passed and the slot is now closed (a
    // later delivery is dropped). Otherwise the message, or an empty optional for a closed slot.
    std::optional<std::optional<SidecarMessage>> wait_until(
        std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    bool settle(std::optional<SidecarMessage> message);

    const bool keeps_member_order_ = false;
    std::mutex mutex_;
    std::condition_variable settled_cv_;
    bool settled_ = false;
    bool given_up_ = false;
    std::optional<SidecarMessage> message_;
    Callback callback_;
};

struct PendingEntry {
    std::uint64_t generation = 0;
    std::shared_ptr<ReplySlot> slot;
};

// What the restart needs to start the engine again.
struct SpawnSpec {
    SidecarHost host;
    std::string program;
    std::vector<std::string> args;
    Environment env;  // added to the inherited environment
};

// The waits of an engine restart after a package change (tests shorten them).
struct RestartTimings {
    std::chrono::milliseconds request_timeout{5'000};    // "automation.packageChanged" and "automation.status"
    std::chrono::milliseconds deferred_interval{2'000};  // between the deferred task's checks
    std::chrono::milliseconds exit_wait{7'000};          // for the old engine to end once its input closed
    std::chrono::milliseconds ready_wait{20'000};        // for the new engine's "engine.ready"
    std::chrono::milliseconds poll{100};                 // how often both waits look
};

struct SidecarOptions {
    // Replies slower than this are logged (tests shorten it).
    std::chrono::milliseconds slow_request_threshold = helvo::services::engine::slow_request_threshold;
    RestartTimings restart = {};
    // The clock that times a request to its reply or time-out, for the slow-reply log and the "elapsed=" of the
    // bridge's messages (tests pass a clock they move themselves); time-outs always wait on the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

class DeadlineTimer;
class EngineOutput;

// The bridge's shared state, created once and held by the application state.
// Threading: every member may be used from any thread under its own lock; requests, readers, the launch and the
// restart run concurrently. Locks are taken one at a time; in particular `pending_mutex` and `stdin_mutex` are
// never held together, so a request blocked on a full pipe never keeps the reader from completing others.
// Reader threads and completion callbacks hold a shared_ptr to the manager, so it lives as long as they do.
class SidecarManager : public std::enable_shared_from_this<SidecarManager> {
public:
    static std::shared_ptr<SidecarManager> create(SidecarOptions options = {});
    // Closes the engine's stdin, waits briefly for the engine to end and kills it if it does not.
    ~SidecarManager();

    // Ends the engine the way the program's exit does: close its stdin (it ends by itself), wait up to `grace`,
    // then kill it; waits for its readers. Pending requests fail as the readers see the end of the output.
    void shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(2'000));

    const SidecarOptions options;

    std::mutex stdin_mutex;
    std::optional<PipeEnd> stdin_pipe;

    std::mutex pending_mutex;
    std::unordered_map<std::string, PendingEntry> pending;
    // The current engine's standard output (under pending_mutex): a request that blocks for its reply reads it
    // itself when no other thread is reading, so the reply does not pass through the reader thread first.
    std::shared_ptr<EngineOutput> output;

    std::mutex child_mutex;
    std::optional<Process> child;

    std::mutex running_mutex;
    bool running = false;

    std::atomic<bool> stdout_closed{false};
    std::atomic<std::uint64_t> generation{0};

    std::mutex spawn_spec_mutex;
    std::optional<SpawnSpec> spawn_spec;

    // Serialises restarts against each other and against runs being started. A semaphore, not a mutex: a run
    // started asynchronously releases it from the thread that completes the run's request.
    std::binary_semaphore restart_lock{1};
    std::atomic<std::uint64_t> restart_epoch{0};
    std::atomic<bool> restart_pending{false};

    // Whose each running automation is; consulted for every engine event before it reaches the page.
    RunOwners runs;
    // Whose each guided capture is; consulted for the page's capture messages and the engine's capture events.
    CaptureOwners captures;

    // Accounts whose "session.status" events the page is not told of: a login of a user who has left may still
    // answer there (services/consultation/watchdog.h). The next attach for the account ends the silence.
    void mute_session(const std::string& account_id);
    void unmute_session(const std::string& account_id);
    bool session_muted(std::string_view account_id);

    // Accounts the page asked the engine to log in to HBYS (its attach commands): the sessions are the signed-in
    // user's, ended when that user leaves (take_page_sessions answers them and forgets them). An account is noted
    // for the user served at `served_epoch` (user_data::current_served) only while no change of user came since:
    // false otherwise, and nothing noted. page_session_noted: whether the served user's page asked for it.
    bool note_page_session(const std::string& account_id, std::uint64_t served_epoch);
    void forget_page_session(std::string_view account_id);
    bool page_session_noted(std::string_view account_id);
    std::vector<std::string> take_page_sessions();

    // Internal: reader bookkeeping and the time-out timer of asynchronous requests.
    void reader_started();
    void reader_finished();
    DeadlineTimer& timer();
    // The deadline the time-out timer sleeps until, while it sleeps for one (tests wait for the timer to settle).
    std::optional<std::chrono::steady_clock::time_point> timer_sleeping_until();

private:
    explicit SidecarManager(SidecarOptions options);

    std::mutex muted_mutex_;
    std::set<std::string, std::less<>> muted_sessions_;
    std::set<std::string, std::less<>> page_sessions_;  // guarded by muted_mutex_

    std::mutex readers_mutex_;
    std::condition_variable readers_cv_;
    int live_readers_ = 0;
    std::once_flag timer_once_;
    std::unique_ptr<DeadlineTimer> timer_;
};

// Sends one request and blocks until its reply, its time-out (counted from the end of the write) or the end of
// the engine's output. While it waits, the caller reads the engine's output itself when nobody else is reading it,
// handling every line it reads (events and other replies too) exactly as the reader thread would. `timeout` std::nullopt waits without limit: use it only off the task pool's threads, or
// prefer engine_request_async.
EngineReply engine_request(SidecarManager& manager, std::string_view type, std::optional<Json> payload,
                           std::optional<std::chrono::milliseconds> timeout);

// The same without holding a thread while waiting: `done` runs exactly once, on the thread reading the engine's
// output (the reader thread or a blocking request's caller), the time-out timer's thread, or (for failures before
// the write) the caller's thread. `done` must not block.
void engine_request_async(SidecarManager& manager, std::string_view type, std::optional<Json> payload,
                          std::optional<std::chrono::milliseconds> timeout, EngineCompletion done);

// Starts the engine process and its readers (see the launch for the arguments' meaning).
std::expected<void, SidecarError> spawn_engine(const SidecarHost& host, SidecarManager& manager,
                                               const std::string& program, const std::vector<std::string>& args,
                                               const Environment& env);

// Readers of one engine process; each runs on its own thread until its pipe ends. Lines of the standard output are
// handled by one thread at a time, in the order the engine wrote them.
void engine_stdout_reader(std::shared_ptr<SidecarManager> manager, PipeEnd stdout_pipe, std::uint64_t generation,
                          SidecarHost host);
void engine_stderr_reader(PipeEnd stderr_pipe);

// The page event name for an engine event type: "sidecar:" + type with every "." replaced by "_".
std::string sidecar_event_name(std::string_view type);

// Rust-style debug form of an argument list, as the launch logs it: ["a", "b\"c"].
std::string debug_list(const std::vector<std::string>& items);

// ---- command bodies (the dispatcher routes the page's commands here)

using CommandResult = std::expected<Json, std::string>;
using CommandCompletion = std::move_only_function<void(CommandResult)>;

// "ping" with the 300 s time-out: the reply payload when it is a string, otherwise "unknown".
CommandResult ping_sidecar(SidecarManager& manager);
void ping_sidecar_async(SidecarManager& manager, CommandCompletion done);
// `msg_type` with `payload` (null counts as absent) and the 300 s time-out: the reply payload, null when none.
CommandResult sidecar_request(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload);
void sidecar_request_async(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload,
                           CommandCompletion done);
// The same for a reply helvo only hands on to the page: `done` gets the page's answer text, the payload with the
// engine's member order kept ("null" when none), or the error's text. Objects helvo builds itself stay sorted.
using PassOnCompletion = std::move_only_function<void(std::expected<std::string, std::string>)>;
void sidecar_pass_on_async(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload,
                           PassOnCompletion done);
// The `running` flag.
Json sidecar_status(SidecarManager& manager);

}  // namespace helvo::services::engine
