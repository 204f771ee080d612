#include "services/engine/bridge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#ifndef _WIN32
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

#include "common/json.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "services/keys/crypto.h"
#include "services/diagnostics/log.h"
#include "services/user_data/data_dir.h"
#include "task_pool.h"

namespace helvo::services::engine {

namespace log = services::diagnostics;

namespace {

using Clock = std::chrono::steady_clock;

using LogLevel = log::Level;

void sidecar_log(LogLevel level, const std::string& message) {
    if (log::log_enabled(level, sidecar_log_target)) log::log_record(level, sidecar_log_target, message);
}

// A fresh request id; the system's random source failing is reported as a failed send.
std::expected<std::string, SidecarError> new_request_id() {
    auto id = new_uuid_v4();
    if (!id) return std::unexpected(SidecarError::send_failed(id.error().message));
    return format_uuid(*id);
}

std::string short_id(std::string_view id) { return std::string(id.substr(0, 8)); }

std::uint64_t elapsed_ms_between(Clock::time_point start, Clock::time_point end) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

bool is_blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The time-out timer of asynchronous requests: one thread per manager, started on first use.
//
// The queue lives in a State that the thread shares: a task (or the completion it drops) may release the last
// reference to the manager, so the timer is then destroyed on its own thread, which cannot join itself. The
// thread is detached instead and must not touch the destroyed timer while it winds down.

class DeadlineTimer {
public:
    using Task = std::move_only_function<void()>;

    DeadlineTimer() : state_(std::make_shared<State>()) {
        thread_ = std::jthread([state = state_](std::stop_token stop) { run(*state, stop); });
    }

    ~DeadlineTimer() {
        thread_.request_stop();
        state_->cv.notify_all();
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    }

    void schedule(Clock::time_point when, Task task) {
        bool earliest;
        {
            std::lock_guard lock(state_->mutex);
            // (the task is placed before the front is read: the two sides of an == are evaluated in either order)
            const auto placed = state_->queue.emplace(when, std::move(task));
            earliest = placed == state_->queue.begin();
        }
        // The thread sleeps until the earliest deadline: only a new earliest one needs to wake it. Requests with the
        // same time-out sent one after another never do.
        if (earliest) state_->cv.notify_all();
    }

    // The deadline the thread sleeps until, while it sleeps for one.
    std::optional<Clock::time_point> sleeping_until() {
        std::lock_guard lock(state_->mutex);
        return state_->sleeping_until;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::multimap<Clock::time_point, Task> queue;
        std::optional<Clock::time_point> sleeping_until;
    };

    static void run(State& state, std::stop_token stop) {
        std::unique_lock lock(state.mutex);
        while (!stop.stop_requested()) {
            if (state.queue.empty()) {
                state.cv.wait(lock, stop, [&state] { return !state.queue.empty(); });
                continue;
            }
            auto first = state.queue.begin()->first;
            if (Clock::now() < first) {
                state.sleeping_until = first;
                state.cv.wait_until(lock, stop, first, [&state, first] {
                    return !state.queue.empty() && state.queue.begin()->first < first;
                });
                state.sleeping_until.reset();
                continue;
            }
            auto task = std::move(state.queue.begin()->second);
            state.queue.erase(state.queue.begin());
            lock.unlock();
            // A completion that throws must not end the timer for every other request.
            try {
                task();
            } catch (const std::exception& e) {
                sidecar_log(LogLevel::error, fmt::format("request time-out handling failed: {}", e.what()));
            } catch (...) {
                sidecar_log(LogLevel::error, "request time-out handling failed");
            }
            // Dropped before the lock is taken again: what the task held may end the manager, and with it this timer.
            task = nullptr;
            lock.lock();
        }
    }

    std::shared_ptr<State> state_;
    std::jthread thread_;
};

// ---------------------------------------------------------------------------------------------------------------
// Messages

std::expected<SidecarMessage, std::string> parse_sidecar_message(std::string_view line) {
    auto parsed = json::parse(line, {.max_depth = json::message_max_depth});
    if (!parsed) return std::unexpected(parsed.error().describe());
    Json& value = *parsed;
    if (!value.is_object()) return std::unexpected("invalid type: expected struct SidecarMessage");
    SidecarMessage message;
    auto type = value.find("type");
    if (type == value.end()) return std::unexpected("missing field `type`");
    if (!type->is_string()) return std::unexpected("invalid type for field `type`: expected a string");
    message.type = type->get<std::string>();
    if (auto id = value.find("id"); id != value.end() && !id->is_null()) {
        if (!id->is_string()) return std::unexpected("invalid type for field `id`: expected a string");
        message.id = id->get<std::string>();
    }
    if (auto payload = value.find("payload"); payload != value.end() && !payload->is_null()) {
        message.payload = std::move(*payload);
    }
    return message;
}

std::string serialize_request(std::string_view id, std::string_view type, const std::optional<Json>& payload) {
    // Payloads can carry passwords (silent logins): the line is sized once so that no grown-out copy of it is left
    // behind in freed memory, and the payload's own text is wiped once copied.
    std::string payload_text = payload ? json::write_compact_lossy(*payload) : std::string();
    std::string line;
    line.reserve(64 + 2 * (id.size() + type.size()) + payload_text.size());
    line += "{\"id\":";
    json::append_string_literal(line, id, true);
    line += ",\"type\":";
    json::append_string_literal(line, type, true);
    if (payload) {
        line += ",\"payload\":";
        line += payload_text;
        keys::wipe(payload_text);
    }
    line += '}';
    return line;
}

std::string SidecarError::text() const {
    switch (kind) {
        case Kind::not_running: return "Sidecar not running";
        case Kind::spawn_failed: return "Spawn failed: " + detail;
        case Kind::send_failed: return "Send failed: " + detail;
        case Kind::engine_error: return fmt::format("Sidecar returned error: [{}] {}", code, detail);
        case Kind::response_channel_closed: return "Response channel closed";
        case Kind::timed_out:
            return fmt::format("Sidecar request timed out: type={} elapsed={}ms", request_type, elapsed_ms);
    }
    return "Sidecar not running";
}

std::string sidecar_event_name(std::string_view type) {
    std::string name = "sidecar:";
    for (char c : type) name += c == '.' ? '_' : c;
    return name;
}

std::string debug_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += typed_json::debug_quoted(items[i]);
    }
    out += ']';
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Reply slots

bool ReplySlot::settle(std::optional<SidecarMessage> message) {
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        if (settled_) return false;
        settled_ = true;
        if (callback_) {
            callback = std::move(callback_);
        } else {
            message_ = std::move(message);
        }
    }
    settled_cv_.notify_all();
    if (callback) callback(std::move(message));
    return true;
}

bool ReplySlot::settled() {
    std::lock_guard lock(mutex_);
    return settled_;
}

bool ReplySlot::deliver(SidecarMessage message) { return settle(std::move(message)); }

bool ReplySlot::close() { return settle(std::nullopt); }

bool ReplySlot::give_up() {
    std::lock_guard lock(mutex_);
    if (settled_) return false;
    settled_ = true;
    given_up_ = true;
    callback_ = nullptr;
    return true;
}

std::optional<std::optional<SidecarMessage>> ReplySlot::wait_until(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    if (deadline) {
        if (!settled_cv_.wait_until(lock, *deadline, [this] { return settled_; })) {
            settled_ = true;  // a reply that comes later finds the slot closed and is dropped
            given_up_ = true;
            return std::nullopt;
        }
    } else {
        settled_cv_.wait(lock, [this] { return settled_; });
    }
    return std::optional<std::optional<SidecarMessage>>(std::move(message_));
}

// ---------------------------------------------------------------------------------------------------------------
// The engine's standard output
//
// The lines of one engine process's output are read by one thread at a time, the one holding the reading role:
// the reader thread, or a caller blocked in engine_request. Such a caller reads for itself whenever nobody else
// is reading, so its reply is in its hands as soon as the line is read, instead of being read by the reader thread
// and handed over to it. The reader thread steps aside while callers want to read: it waits for the output to be
// readable without the role and takes the role only when no caller wants it. Whoever reads handles every line the
// same way (replies to their slots, events to the page), in the order the engine wrote them.

class EngineOutput {
public:
    EngineOutput(PipeEnd pipe, std::uint64_t generation, SidecarHost host);
    ~EngineOutput();
    EngineOutput(const EngineOutput&) = delete;
    EngineOutput& operator=(const EngineOutput&) = delete;

    std::uint64_t generation() const { return generation_; }

    // The reader thread's loop, until the output ends; closes the pipe at the end.
    void run_reader(SidecarManager& manager);

    // A blocking request's wait for its slot: reads the output while nobody else does, until the slot is settled,
    // the output ends or the deadline passes; then the slot's own wait_until with the same deadline.
    std::optional<std::optional<SidecarMessage>> wait_reading(SidecarManager& manager, ReplySlot& slot,
                                                              std::optional<Clock::time_point> deadline);

private:
    // How long a read may wait for the output: up to the deadline, not at all, or not: the output is known to hold
    // bytes no one took since the wait that saw them.
    enum class Wait { up_to_deadline, not_at_all, readable };
    // One read by the role's holder, then the complete lines read are handled.
    void read_once(SidecarManager& manager, std::optional<Clock::time_point> deadline, Wait wait);
    // One line; false when it ended the output (not UTF-8).
    bool handle_line(SidecarManager& manager, std::string_view line);
    // The end of the output: the waiting requests fail, the run reports are told; readers stop.
    void end(SidecarManager& manager);
    void release_role();

    PipeEnd pipe_;
    const std::uint64_t generation_;
    const SidecarHost host_;
#ifndef _WIN32
    int wake_fd_ = -1;  // wakes the reader thread's wait when someone else ended the output
#endif

    std::mutex mutex_;
    std::condition_variable role_cv_;
    bool reading_ = false;            // someone holds the role
    int callers_ = 0;                 // blocking requests that want the role
    std::uint64_t caller_reads_ = 0;  // how often a blocking request took the role
    bool ended_ = false;

    // Touched only by the role's holder.
    std::vector<char> chunk_;
    std::string partial_;  // the start of a line whose end has not been read yet
    std::string stray_error_;
    log::HeldLines stray_{[this](std::string_view scrubbed) {
        sidecar_log(LogLevel::error, fmt::format("stdout parse error: {} | line={}", stray_error_, scrubbed));
    }};
};

// ---------------------------------------------------------------------------------------------------------------
// The manager

std::shared_ptr<SidecarManager> SidecarManager::create(SidecarOptions options) {
    return std::shared_ptr<SidecarManager>(new SidecarManager(options));
}

SidecarManager::SidecarManager(SidecarOptions options) : options(options) {}

SidecarManager::~SidecarManager() { shutdown(std::chrono::milliseconds(500)); }

void SidecarManager::mute_session(const std::string& account_id) {
    std::lock_guard lock(muted_mutex_);
    muted_sessions_.insert(account_id);
}

void SidecarManager::unmute_session(const std::string& account_id) {
    std::lock_guard lock(muted_mutex_);
    muted_sessions_.erase(account_id);
}

bool SidecarManager::note_page_session(const std::string& account_id, std::uint64_t served_epoch) {
    std::lock_guard lock(muted_mutex_);
    // A change of user moves the count on before it takes the accounts: one noted under the lock after the check
    // is taken by that change.
    if (!user_data::still_served(served_epoch)) return false;
    page_sessions_.insert(account_id);
    return true;
}

bool SidecarManager::page_session_noted(std::string_view account_id) {
    std::lock_guard lock(muted_mutex_);
    return page_sessions_.find(account_id) != page_sessions_.end();
}

void SidecarManager::forget_page_session(std::string_view account_id) {
    std::lock_guard lock(muted_mutex_);
    if (auto it = page_sessions_.find(account_id); it != page_sessions_.end()) page_sessions_.erase(it);
}

std::vector<std::string> SidecarManager::take_page_sessions() {
    std::lock_guard lock(muted_mutex_);
    std::vector<std::string> out(page_sessions_.begin(), page_sessions_.end());
    page_sessions_.clear();
    return out;
}

bool SidecarManager::session_muted(std::string_view account_id) {
    std::lock_guard lock(muted_mutex_);
    return muted_sessions_.find(account_id) != muted_sessions_.end();
}

void SidecarManager::reader_started() {
    std::lock_guard lock(readers_mutex_);
    ++live_readers_;
}

void SidecarManager::reader_finished() {
    {
        std::lock_guard lock(readers_mutex_);
        --live_readers_;
    }
    readers_cv_.notify_all();
}

DeadlineTimer& SidecarManager::timer() {
    std::call_once(timer_once_, [this] { timer_ = std::make_unique<DeadlineTimer>(); });
    return *timer_;
}

std::optional<std::chrono::steady_clock::time_point> SidecarManager::timer_sleeping_until() {
    return timer().sleeping_until();
}

void SidecarManager::shutdown(std::chrono::milliseconds grace) {
    {
        std::lock_guard lock(stdin_mutex);
        if (stdin_pipe) stdin_pipe->close();
        stdin_pipe.reset();
    }
    std::optional<Process> process;
    {
        std::lock_guard lock(child_mutex);
        process = std::move(child);
        child.reset();
    }
    if (process) {
        if (!process->wait_for(grace)) {
            process->kill();
            process->wait();
        }
    }
    std::unique_lock lock(readers_mutex_);
    readers_cv_.wait_for(lock, grace, [this] { return live_readers_ == 0; });
}

// ---------------------------------------------------------------------------------------------------------------
// Requests

namespace {

// Wipes every text of a value in place (object keys are names, never secrets).
void wipe_texts(Json& value) {
    if (value.is_string()) {
        keys::wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value) wipe_texts(item);
    }
}

// Registers the request and writes its line. Returns the instant the write finished. The payload is the request's
// own copy: it can carry a password (silent logins), so its texts are wiped before this returns.
std::expected<Clock::time_point, SidecarError> register_and_write(SidecarManager& manager, const std::string& id,
                                                                  std::string_view type, std::optional<Json>& payload,
                                                                  std::shared_ptr<ReplySlot> slot,
                                                                  std::shared_ptr<EngineOutput>* output = nullptr) {
    struct WipeOnReturn {
        std::optional<Json>& payload;
        ~WipeOnReturn() {
            if (payload) wipe_texts(*payload);
        }
    } wipe_payload{payload};
    {
        std::lock_guard lock(manager.pending_mutex);
        if (manager.stdout_closed.load()) return std::unexpected(SidecarError::not_running());
        const auto generation = manager.generation.load();
        manager.pending[id] = PendingEntry{generation, std::move(slot)};
        if (output && manager.output && manager.output->generation() == generation) *output = manager.output;
    }
    std::string line = serialize_request(id, type, payload);
    line += '\n';
    std::optional<SidecarError> failure;
    {
        std::lock_guard lock(manager.stdin_mutex);
        if (!manager.stdin_pipe || !manager.stdin_pipe->is_open()) {
            failure = SidecarError::not_running();
        } else if (auto written = manager.stdin_pipe->write_all(line); !written) {
            failure = SidecarError::send_failed(written.error().message);
        }
    }
    keys::wipe(line);
    if (failure) {
        std::lock_guard lock(manager.pending_mutex);
        manager.pending.erase(id);
        return std::unexpected(*failure);
    }
    return Clock::now();
}

// A reply's failure: the engine's "error" reply (logged) as the request's error; nothing for any other reply
// (a slow one is logged). `now` is the reply's time on the manager's clock.
std::optional<SidecarError> reply_failure(const std::string& type, const std::string& id, Clock::time_point start,
                                          Clock::time_point now, const SidecarMessage& reply,
                                          std::chrono::milliseconds slow_threshold) {
    auto elapsed = elapsed_ms_between(start, now);
    if (reply.type == "error") {
        std::string code = "UNKNOWN";
        std::string message = "Unknown error";
        if (reply.payload && reply.payload->is_object()) {
            auto c = reply.payload->find("code");
            auto m = reply.payload->find("message");
            if (c != reply.payload->end() && c->is_string() && m != reply.payload->end() && m->is_string()) {
                code = c->get<std::string>();
                message = m->get<std::string>();
            }
        }
        sidecar_log(LogLevel::warn, fmt::format("request failed: type={} id={} code={} elapsed={}ms", type,
                                                short_id(id), code, elapsed));
        return SidecarError::engine_error(std::move(code), std::move(message));
    }
    if (elapsed > static_cast<std::uint64_t>(slow_threshold.count())) {
        sidecar_log(LogLevel::info,
                    fmt::format("slow request: type={} id={} elapsed={}ms", type, short_id(id), elapsed));
    }
    return std::nullopt;
}

EngineReply finish_with_reply(SidecarManager& manager, const std::string& type, const std::string& id,
                              Clock::time_point start, SidecarMessage reply) {
    if (auto failure =
            reply_failure(type, id, start, manager.options.clock(), reply, manager.options.slow_request_threshold)) {
        return std::unexpected(std::move(*failure));
    }
    return std::move(reply.payload);
}

SidecarError finish_with_timeout(SidecarManager& manager, const std::string& type, const std::string& id,
                                 Clock::time_point start) {
    {
        std::lock_guard lock(manager.pending_mutex);
        manager.pending.erase(id);
    }
    auto elapsed = elapsed_ms_between(start, manager.options.clock());
    sidecar_log(LogLevel::warn,
                fmt::format("request timeout: type={} id={} elapsed={}ms", type, short_id(id), elapsed));
    return SidecarError::timed_out(type, elapsed);
}

}  // namespace

EngineReply engine_request(SidecarManager& manager, std::string_view type, std::optional<Json> payload,
                           std::optional<std::chrono::milliseconds> timeout) {
    auto made_id = new_request_id();
    if (!made_id) return std::unexpected(made_id.error());
    const std::string id = std::move(*made_id);
    const std::string type_text(type);
    const auto start = manager.options.clock();
    auto slot = std::make_shared<ReplySlot>();
    std::shared_ptr<EngineOutput> output;
    auto written = register_and_write(manager, id, type, payload, slot, &output);
    if (!written) return std::unexpected(written.error());

    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = *written + *timeout;
    auto outcome = output ? output->wait_reading(manager, *slot, deadline) : slot->wait_until(deadline);
    if (!outcome) return std::unexpected(finish_with_timeout(manager, type_text, id, start));
    if (!outcome->has_value()) return std::unexpected(SidecarError::response_channel_closed());
    return finish_with_reply(manager, type_text, id, start, std::move(**outcome));
}

namespace {

// A request's reply that is not an engine error, or the request's failure.
using ReplyMessage = std::expected<SidecarMessage, SidecarError>;

// engine_request_async with the whole reply message; `keep_order` asks the reader for payload_in_order.
void request_message_async(SidecarManager& manager, std::string_view type, std::optional<Json> payload,
                           std::optional<std::chrono::milliseconds> timeout, bool keep_order,
                           std::move_only_function<void(ReplyMessage)> done) {
    auto made_id = new_request_id();
    if (!made_id) {
        done(std::unexpected(made_id.error()));
        return;
    }
    const std::string id = std::move(*made_id);
    const std::string type_text(type);
    const auto clock = manager.options.clock;
    const auto start = clock();
    const auto threshold = manager.options.slow_request_threshold;
    // The completion is shared by the reply path and the time-out path; whichever settles the slot first runs it.
    auto completion = std::make_shared<std::move_only_function<void(ReplyMessage)>>(std::move(done));
    auto slot = std::make_shared<ReplySlot>(
        [completion, type_text, id, start, clock, threshold](std::optional<SidecarMessage> reply) mutable {
            if (!reply) {
                (*completion)(std::unexpected(SidecarError::response_channel_closed()));
                return;
            }
            if (auto failure = reply_failure(type_text, id, start, clock(), *reply, threshold)) {
                (*completion)(std::unexpected(std::move(*failure)));
                return;
            }
            (*completion)(std::move(*reply));
        },
        keep_order);
    auto written = register_and_write(manager, id, type, payload, slot);
    if (!written) {
        (*completion)(std::unexpected(written.error()));
        return;
    }
    if (!timeout) return;
    std::weak_ptr<SidecarManager> weak = manager.weak_from_this();
    std::weak_ptr<ReplySlot> weak_slot = slot;
    manager.timer().schedule(*written + *timeout, [weak, weak_slot, completion, type_text, id, start]() mutable {
        auto slot = weak_slot.lock();
        if (!slot) return;  // settled and gone
        // Take the slot over so that a reply arriving from now on is dropped; the completion runs here instead.
        if (!slot->give_up()) return;
        auto manager = weak.lock();
        if (!manager) return;
        (*completion)(std::unexpected(finish_with_timeout(*manager, type_text, id, start)));
    });
}

}  // namespace

void engine_request_async(SidecarManager& manager, std::string_view type, std::optional<Json> payload,
                          std::optional<std::chrono::milliseconds> timeout, EngineCompletion done) {
    request_message_async(manager, type, std::move(payload), timeout, false,
                          [done = std::move(done)](ReplyMessage reply) mutable {
                              if (!reply)
                                  done(std::unexpected(std::move(reply.error())));
                              else
                                  done(std::move(reply->payload));
                          });
}

// ---------------------------------------------------------------------------------------------------------------
// Readers

namespace {

// A line the reader refused for nesting too deep that is otherwise the reply to a request (an object with a text
// `id`): an error reply in its place, so that the request ends now instead of waiting for a reply that has come.
std::optional<SidecarMessage> too_deep_reply(std::string_view line, const std::string& error) {
    if (!error.starts_with(json::recursion_limit_message)) return std::nullopt;
    auto cut = json::parse_cut_at_depth(line, {.max_depth = json::message_max_depth});
    if (!cut || !cut->is_object()) return std::nullopt;
    auto id = cut->find("id");
    if (id == cut->end() || !id->is_string()) return std::nullopt;
    SidecarMessage reply;
    reply.id = id->get<std::string>();
    reply.type = "error";
    reply.payload =
        Json{{"code", std::string(reply_too_deep_code)},
             {"message", fmt::format("Motorun yanıtı {} düzeyden derin iç içe; okunmadı.", json::message_max_depth)}};
    return reply;
}

// `stray` holds the lines that are no protocol message, as the standard error's lines are held: a value printed
// on the line after its name is scrubbed with it; `stray_error` is what the last of them failed on. A blank line is
// nothing to log, but it goes to a wait under way: a form's part puts one between its name and its value.
void handle_engine_line(SidecarManager& manager, const SidecarHost& host, std::string_view line, log::HeldLines& stray,
                        std::string& stray_error) {
    if (is_blank(line)) {
        if (stray.awaiting()) stray.push(std::string(line));
        return;
    }
    auto parsed = parse_sidecar_message(line);
    if (!parsed) {
        if (auto refused = too_deep_reply(line, parsed.error())) {
            parsed = std::move(*refused);
        } else {
            stray_error = parsed.error();
            stray.push(std::string(line));
            return;
        }
    }
    SidecarMessage& message = *parsed;
    if (message.id) {
        std::shared_ptr<ReplySlot> slot;
        {
            std::lock_guard lock(manager.pending_mutex);
            if (auto found = manager.pending.find(*message.id); found != manager.pending.end()) {
                slot = std::move(found->second.slot);
                manager.pending.erase(found);
            }
        }
        if (slot && slot->keeps_member_order() && message.payload) {
            // Read once more, keeping the order: only for the replies handed on to the page as they came.
            if (auto ordered = json::parse_ordered(line, {.max_depth = json::message_max_depth})) {
                if (auto found = ordered->find("payload"); found != ordered->end())
                    message.payload_in_order = std::move(*found);
            }
        }
        // Delivered outside the lock: an asynchronous completion may send the next request at once.
        if (slot) slot->deliver(std::move(message));
        return;
    }
    if (message.type == "engine.ready") {
        std::lock_guard lock(manager.running_mutex);
        manager.running = true;
    }
    // A run's events are its user's: while another is served they stay here, and its questions are answered.
    EventVerdict verdict = manager.runs.on_event(message.type, message.payload, user_data::current_user_id());
    if (host.run_reports) {
        if (auto hook = host.run_reports()) {
            if (verdict.rekeyed) hook->rekey_run(verdict.rekeyed->first, verdict.rekeyed->second);
            hook->record_lifecycle_event(message.type, message.payload);
        }
    }
    send_stop_order(manager, verdict.stop);
    if (verdict.stop_note) {
        shared_task_pool().spawn([dir = std::move(*verdict.stop_note)] { write_stop_note(dir); });
    }
    if (!verdict.forward) return;
    // A capture's events are its user's: while another is served (or nobody) they stay here.
    if (is_capture_message(message.type) &&
        !manager.captures.event_for(message.type, message.payload, user_data::current_user_id())) {
        return;
    }
    if (message.type == "session.status" && message.payload && message.payload->is_object()) {
        if (auto account = message.payload->find("accountId");
            account != message.payload->end() && account->is_string() &&
            manager.session_muted(account->get_ref<const std::string&>())) {
            return;
        }
    }
    if (verdict.owner_tag && message.payload && message.payload->is_object()) {
        (*message.payload)["userId"] = *verdict.owner_tag ? Json(**verdict.owner_tag) : Json();
    }
    if (host.events) {
        host.events->emit(sidecar_event_name(message.type), message.payload ? std::move(*message.payload) : Json());
    }
}

void end_of_engine_output(SidecarManager& manager, const SidecarHost& host, std::uint64_t generation) {
    std::vector<std::shared_ptr<ReplySlot>> dropped;
    {
        std::lock_guard lock(manager.pending_mutex);
        if (manager.generation.load() == generation) manager.stdout_closed.store(true);
        for (auto it = manager.pending.begin(); it != manager.pending.end();) {
            if (it->second.generation <= generation) {
                dropped.push_back(std::move(it->second.slot));
                it = manager.pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& slot : dropped) slot->close();
    sidecar_log(
        LogLevel::warn,
        fmt::format("stdout closed (sidecar exited or pipe broke); dropped {} pending request(s)", dropped.size()));
    if (host.run_reports) {
        if (auto hook = host.run_reports()) hook->fail_open_runs();
    }
    manager.runs.engine_ended();
}

}  // namespace

EngineOutput::EngineOutput(PipeEnd pipe, std::uint64_t generation, SidecarHost host)
    : pipe_(std::move(pipe)), generation_(generation), host_(std::move(host)), chunk_(64 * 1024) {
#ifndef _WIN32
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
}

EngineOutput::~EngineOutput() {
#ifndef _WIN32
    if (wake_fd_ >= 0) ::close(wake_fd_);
#endif
}

void EngineOutput::release_role() {
    {
        std::lock_guard lock(mutex_);
        reading_ = false;
    }
    role_cv_.notify_all();
}

void EngineOutput::end(SidecarManager& manager) {
    keys::wipe(partial_);
    partial_.clear();
    try {
        end_of_engine_output(manager, host_, generation_);
    } catch (const std::exception& e) {
        // The end is marked below all the same; what stayed open is told, not hidden.
        sidecar_log(LogLevel::error,
                    fmt::format("failing the open requests and runs at the end of the output failed: {}", e.what()));
    } catch (...) {
        sidecar_log(LogLevel::error, "failing the open requests and runs at the end of the output failed");
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    role_cv_.notify_all();
#ifndef _WIN32
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wake_fd_, &one, sizeof one);
    }
#endif
}

bool EngineOutput::handle_line(SidecarManager& manager, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line that is not UTF-8 ends the reading like the end of the output.
    if (!utf8::is_valid(line)) {
        end(manager);
        return false;
    }
    try {
        handle_engine_line(manager, host_, line, stray_, stray_error_);
    } catch (const std::exception& e) {
        // One bad event must not leave every later reply undelivered.
        sidecar_log(LogLevel::error, fmt::format("engine output handling failed: {}", e.what()));
    } catch (...) {
        sidecar_log(LogLevel::error, "engine output handling failed");
    }
    return true;
}

void EngineOutput::read_once(SidecarManager& manager, std::optional<Clock::time_point> deadline, Wait wait) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
    }
#ifndef _WIN32
    if (wait != Wait::readable) {
        int wait_ms = -1;
        if (wait == Wait::not_at_all) {
            wait_ms = 0;
        } else if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            wait_ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1'000'000));
        }
        pollfd ready{pipe_.native(), POLLIN, 0};
        if (::poll(&ready, 1, wait_ms) <= 0) return;  // nothing yet (or interrupted): the caller looks again
    }
#else
    (void)deadline;
    (void)wait;
#endif
    auto got = pipe_.read_some(chunk_);
    if (!got || *got == 0) {
        // A read error counts as the end of the output; a last line without line feed still counts as a line.
        if (!partial_.empty()) {
            std::string last = std::move(partial_);
            partial_.clear();
            if (!handle_line(manager, last)) return;
        }
        end(manager);
        return;
    }
    std::string_view bytes(chunk_.data(), *got);
    for (;;) {
        auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) break;
        bool handled;
        if (partial_.empty()) {
            handled = handle_line(manager, bytes.substr(0, newline));
        } else {
            partial_.append(bytes.substr(0, newline));
            std::string line = std::move(partial_);
            partial_.clear();
            handled = handle_line(manager, line);
        }
        if (!handled) return;
        bytes.remove_prefix(newline + 1);
    }
    partial_.append(bytes);
}

void EngineOutput::run_reader(SidecarManager& manager) {
    for (;;) {
        auto wait = Wait::not_at_all;
#ifndef _WIN32
        std::uint64_t caller_reads;
        {
            std::lock_guard lock(mutex_);
            caller_reads = caller_reads_;
        }
        // Wait for the output without the role, so that a blocking request can take it meanwhile.
        pollfd ready[2] = {{pipe_.native(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(ready, wake_fd_ >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) continue;
        const bool saw_bytes = ready[0].revents != 0;
#endif
        {
            std::unique_lock lock(mutex_);
            role_cv_.wait(lock, [this] { return ended_ || (!reading_ && callers_ == 0); });
            if (ended_) break;
            reading_ = true;
#ifndef _WIN32
            // Unless a blocking request read in between, what the wait saw is still there: the read will not block.
            if (saw_bytes && caller_reads == caller_reads_) wait = Wait::readable;
#endif
        }
        read_once(manager, std::nullopt, wait);
        release_role();
    }
    // (no one reads any more: what is held goes, its value never came)
    stray_.flush();
    pipe_.close();
}

std::optional<std::optional<SidecarMessage>> EngineOutput::wait_reading(SidecarManager& manager, ReplySlot& slot,
                                                                        std::optional<Clock::time_point> deadline) {
#ifndef _WIN32
    {
        std::lock_guard lock(mutex_);
        ++callers_;
    }
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            auto turn = [&] { return ended_ || !reading_ || slot.settled(); };
            if (deadline) {
                if (!role_cv_.wait_until(lock, *deadline, turn)) break;
            } else {
                role_cv_.wait(lock, turn);
            }
            if (ended_ || slot.settled()) break;
            reading_ = true;
            ++caller_reads_;
        }
        read_once(manager, deadline, Wait::up_to_deadline);
        bool done;
        {
            std::lock_guard lock(mutex_);
            reading_ = false;
            done = slot.settled() || (deadline && Clock::now() >= *deadline);
        }
        // Callers whose replies were read here, or the next one wanting to read, go on.
        role_cv_.notify_all();
        if (done) break;
    }
    {
        std::lock_guard lock(mutex_);
        --callers_;
    }
    role_cv_.notify_all();
#endif
    (void)manager;
    return slot.wait_until(deadline);
}

void engine_stdout_reader(std::shared_ptr<SidecarManager> manager, PipeEnd stdout_pipe, std::uint64_t generation,
                          SidecarHost host) {
    EngineOutput output(std::move(stdout_pipe), generation, std::move(host));
    output.run_reader(*manager);
}

void engine_stderr_reader(PipeEnd stderr_pipe) {
    LineReader lines(stderr_pipe, 8192);
    // Lines that end where a secret's value would start ("password:", "Authorization: Basic", a private key's
    // opening line) are held and written with the lines after them, scrubbed as one text (log::HeldLines).
    // The program's own standard error gets the same scrubbed lines: whatever keeps it (a launcher, a service's
    // journal) keeps no secret either.
    log::HeldLines held([](std::string_view scrubbed) {
        log::append_log_lines("STDERR", "engine", scrubbed);
        std::string console;
        for (std::size_t from = 0; from <= scrubbed.size();) {
            const std::size_t end = std::min(scrubbed.find('\n', from), scrubbed.size());
            console.append("[engine] ").append(scrubbed.substr(from, end - from)).append("\n");
            from = end + 1;
        }
        std::fwrite(console.data(), 1, console.size(), stderr);
    });
    for (;;) {
        auto line = lines.next();
        if (!line || !line->has_value()) break;
        // A line that is not UTF-8 is read with U+FFFD in place of its bad bytes; the engine goes on being read.
        std::string text = utf8::is_valid(**line) ? std::move(**line) : utf8::decode_lossy(**line);
        keys::wipe(**line);
        held.push(std::move(text));
    }
    held.flush();
}

// ---------------------------------------------------------------------------------------------------------------
// Spawning

std::expected<void, SidecarError> spawn_engine(const SidecarHost& host, SidecarManager& manager,
                                               const std::string& program, const std::vector<std::string>& args,
                                               const Environment& env) {
    {
        std::lock_guard lock(manager.spawn_spec_mutex);
        manager.spawn_spec = SpawnSpec{host, program, args, env};
    }
    ProcessSpec spec;
    spec.program = program;
    spec.args = args;
    spec.environment = current_environment();
    for (const auto& [name, value] : env) (*spec.environment)[name] = value;

    sidecar_log(LogLevel::info, fmt::format("spawning sidecar: command={} args={}", program, debug_list(args)));
    auto process = Process::spawn(spec);
    if (!process) {
        sidecar_log(LogLevel::error, fmt::format("spawn failed: command={} args={} error={}", program, debug_list(args),
                                                 process.error().message));
        return std::unexpected(SidecarError::spawn_failed(process.error().message));
    }
    auto stdin_pipe = process->take_stdin();
    if (!stdin_pipe) return std::unexpected(SidecarError::spawn_failed("Failed to capture stdin"));

    const std::uint64_t generation = manager.generation.fetch_add(1) + 1;
    manager.stdout_closed.store(false);
    {
        std::lock_guard lock(manager.stdin_mutex);
        // Closing the previous engine's stdin is what ends that engine.
        if (manager.stdin_pipe) manager.stdin_pipe->close();
        manager.stdin_pipe = std::move(*stdin_pipe);
    }
    auto stdout_pipe = process->take_stdout();
    if (!stdout_pipe) return std::unexpected(SidecarError::spawn_failed("Failed to capture stdout"));
    auto stderr_pipe = process->take_stderr();
    if (!stderr_pipe) {
        stdout_pipe->close();
        return std::unexpected(SidecarError::spawn_failed("Failed to capture stderr"));
    }
    {
        std::lock_guard lock(manager.child_mutex);
        if (manager.child) manager.child->release();
        manager.child = std::move(*process);
    }

    auto shared = manager.shared_from_this();
    auto output = std::make_shared<EngineOutput>(std::move(*stdout_pipe), generation, host);
    {
        std::lock_guard lock(manager.pending_mutex);
        manager.output = output;
    }
    // A reader whose thread cannot be started counts as an output that ended at once.
    shared->reader_started();
    try {
        std::thread([shared, output]() mutable {
            output->run_reader(*shared);
            shared->reader_finished();
        }).detach();
    } catch (const std::system_error&) {
        shared->reader_finished();
        end_of_engine_output(*shared, host, generation);
    }
    shared->reader_started();
    try {
        std::thread([shared, pipe = std::move(*stderr_pipe)]() mutable {
            engine_stderr_reader(std::move(pipe));
            shared->reader_finished();
        }).detach();
    } catch (const std::system_error&) {
        shared->reader_finished();
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

namespace {

Json ping_answer(const std::optional<Json>& payload) {
    if (payload && payload->is_string()) return *payload;
    return Json("unknown");
}

// The reply payload for the page: null when the reply had none.
[[gnu::noinline]] CommandResult request_answer(EngineReply reply) {
    if (!reply) return std::unexpected(reply.error().text());
    std::optional<Json> payload = std::move(*reply);
    return payload ? std::move(*payload) : Json();
}

}  // namespace

CommandResult ping_sidecar(SidecarManager& manager) {
    auto reply = engine_request(manager, "ping", std::nullopt, default_request_timeout);
    if (!reply) return std::unexpected(reply.error().text());
    return ping_answer(*reply);
}

void ping_sidecar_async(SidecarManager& manager, CommandCompletion done) {
    engine_request_async(manager, "ping", std::nullopt, default_request_timeout,
                         [done = std::move(done)](EngineReply reply) mutable {
                             if (!reply)
                                 done(std::unexpected(reply.error().text()));
                             else
                                 done(ping_answer(*reply));
                         });
}

CommandResult sidecar_request(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload) {
    if (payload && payload->is_null()) payload.reset();
    return request_answer(engine_request(manager, msg_type, std::move(payload), default_request_timeout));
}

void sidecar_request_async(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload,
                           CommandCompletion done) {
    if (payload && payload->is_null()) payload.reset();
    engine_request_async(
        manager, msg_type, std::move(payload), default_request_timeout,
        [done = std::move(done)](EngineReply reply) mutable { done(request_answer(std::move(reply))); });
}

void sidecar_pass_on_async(SidecarManager& manager, const std::string& msg_type, std::optional<Json> payload,
                           PassOnCompletion done) {
    if (payload && payload->is_null()) payload.reset();
    request_message_async(
        manager, msg_type, std::move(payload), default_request_timeout, true,
        [done = std::move(done)](ReplyMessage reply) mutable {
            if (!reply) {
                done(std::unexpected(reply.error().text()));
            } else if (reply->payload_in_order) {
                done(reply->payload_in_order->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
            } else {
                done(reply->payload ? reply->payload->dump(-1, ' ', false, Json::error_handler_t::replace) : "null");
            }
        });
}

Json sidecar_status(SidecarManager& manager) {
    std::lock_guard lock(manager.running_mutex);
    return Json(manager.running);
}

}  // namespace helvo::services::engine
