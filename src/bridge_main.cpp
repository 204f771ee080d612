// helvo-bridge: helvo's command dispatcher and services without the window, for tests and the page's harness.
// Never installed and never started by helvo. It starts as helvo does up to the window (crash marker, keys,
// services, then the alarm ticker and the engine launch); a refused start writes its text to standard error and
// ends with a non-zero status before reading any input.
//
// Standard input, one call per line:  {"id":N,"cmd":NAME,"args":{...}}
// Standard output, one line per answer and per event:
//   {"id":N,"ok":VALUE}   {"id":N,"err":VALUE}   {"event":NAME,"payload":VALUE}
// A name that is no command is answered as the window host answers it: err "Command NAME not found". A line that
// is not one JSON value is answered {"id":null,"err":"bad request line: ..."}; one that is, but nests deeper than 128
// levels, is answered so under its own id (when that is no array or object).
// At the end of input nobody is left to answer the engine: the bridge cancels the runs still open (a question later
// asked is answered as cancelled too) and calls off HBYS logins that wait for the user, waits until every call has
// been answered, ends the engine and ends; an engine that leaves a call open 10 s after that is ended first.
// SIGTERM, SIGINT and SIGHUP end it at once but in order, as helvo ends when its window closes: the engine stopped,
// the crash marker removed, status 0.
//
// HELVO_BRIDGE_PUBLISHER_KEYS, the path of a JSON array of {keyId, publicKey, validFrom, validUntil}, replaces the
// trusted package-signing keys, so that tests can sign packages with keys of their own. HELVO_UPDATE_ENDPOINT and
// HELVO_UPDATE_PUBKEY (base64 of a minisign public-key file) replace the update server and its key likewise. helvo
// never reads any of them. Where helvo would restart after an installed update, the bridge ends with status 0,
// answering nothing more.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "app_state.h"
#include "commands/updater.h"
#include "common/json.h"
#include "commands/dispatcher.h"
#include "commands/frontend_log.h"
#include "events.h"
#include "invoke_call.h"
#include "services/consultation/consultation.h"
#include "services/packages/marketplace.h"
#include "services/engine/bridge.h"
#include "services/user_data/storage.h"
#include "startup.h"

namespace {

// Whole lines to standard output, one writer at a time. Threading: write_line may be called from any thread.
class LineOutput {
public:
    void write_line(const std::string& line) {
        std::lock_guard lock(mutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

class BridgeEventSink : public helvo::EventSink {
public:
    explicit BridgeEventSink(LineOutput& out) : out_(out) {}
    void deliver_event(std::string_view name, std::string payload_json) override {
        out_.write_line("{\"event\":" + helvo::json_string_text(name) + ",\"payload\":" + payload_json + "}");
    }

private:
    LineOutput& out_;
};

// Counts the calls still waiting for their answer. Threading: any thread.
class OpenCalls {
public:
    void opened() {
        std::lock_guard lock(mutex_);
        ++open_;
    }
    void closed() {
        std::lock_guard lock(mutex_);
        --open_;
        changed_.notify_all();
    }
    void wait_all_closed() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_ == 0; });
    }
    // False when calls are still open after `limit`.
    bool wait_all_closed_for(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return open_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long open_ = 0;
};

// The key table of HELVO_BRIDGE_PUBLISHER_KEYS; nothing when the variable is unset. The error says why it cannot
// be used.
std::expected<std::shared_ptr<const helvo::services::packages::PublisherKeyTable>, std::string>
publisher_keys_from_env() {
    const char* path = std::getenv("HELVO_BRIDGE_PUBLISHER_KEYS");
    if (path == nullptr || *path == '\0') return nullptr;
    auto text = helvo::services::user_data::read_file_bytes(path);
    if (!text) return std::unexpected(std::string("HELVO_BRIDGE_PUBLISHER_KEYS: ") + text.error().message());
    auto table = helvo::services::packages::read_publisher_key_table(*text);
    if (!table) return std::unexpected("HELVO_BRIDGE_PUBLISHER_KEYS: " + table.error());
    return std::make_shared<const helvo::services::packages::PublisherKeyTable>(std::move(*table));
}

std::string env_or(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

// How long the calls still open at the end of input may take once the runs were told to stop.
constexpr std::chrono::milliseconds end_of_input_wait{10'000};

// The ending signals reach a thread through a pipe: the handler only writes the signal's number.
int signal_pipe[2] = {-1, -1};

extern "C" void on_ending_signal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// Installs the handlers of SIGTERM, SIGINT and SIGHUP; `end` runs on a thread of its own at the first of them.
// Without a pipe the signals keep their default action.
void end_on_signals(std::function<void(int)> end) {
    if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return;
    std::thread([end = std::move(end)] {
        char byte = 0;
        while (true) {
            const ssize_t got = ::read(signal_pipe[0], &byte, 1);
            if (got == 1) break;
            if (got < 0 && errno == EINTR) continue;
            return;
        }
        end(static_cast<unsigned char>(byte));
    }).detach();
    struct sigaction action {};
    action.sa_handler = &on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

std::string id_text(const nlohmann::json& id) {
    return id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The id to refuse a line under: null, unless the line is a call refused only for nesting too deep and its id is
// a plain value (a structured one may itself hold what was cut).
nlohmann::json id_of_too_deep(std::string_view line, const helvo::json::ReadError& error,
                              const helvo::json::ReadOptions& options) {
    if (error.message != helvo::json::recursion_limit_message) return nullptr;
    auto cut = helvo::json::parse_cut_at_depth(line, options);
    if (!cut || !cut->is_object()) return nullptr;
    auto id = cut->find("id");
    if (id == cut->end() || id->is_structured()) return nullptr;
    return std::move(*id);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    LineOutput out;
    OpenCalls open_calls;

    auto publisher_keys = publisher_keys_from_env();
    if (!publisher_keys) {
        std::fprintf(stderr, "%s\n", publisher_keys.error().c_str());
        return 2;
    }

    // helvo's start-up up to its window; a refused start ends here as it does in helvo.
    auto app = helvo::start_services();
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().message.c_str());
        std::fflush(stderr);
        return app.error().exit_status;
    }
    app->state->publisher_keys = *publisher_keys;
    app->updater = helvo::updater_with_install_id(app->updater_install_id);
    app->state->updater = helvo::make_updater_host(*app, env_or("HELVO_UPDATE_ENDPOINT", helvo::update_endpoint),
                                                   env_or("HELVO_UPDATE_PUBKEY", helvo::update_public_key));
    app->state->updater->restart = [] {
        std::fflush(stdout);
        helvo::remove_crash_marker_after_writes();
        helvo::commands::page_log_waits().end_all();
        std::quick_exit(0);
    };
    app->events->set_sink(std::make_shared<BridgeEventSink>(out));
    helvo::setup_app(*app, {});
    const std::shared_ptr<helvo::AppState> state = app->state;
    end_on_signals([state](int) {
        helvo::commands::page_log_waits().end_all();
        state->sidecar->shutdown();
        helvo::remove_crash_marker_after_writes();
        std::fflush(stdout);
        std::quick_exit(0);
    });
    // Test-only: how many milliseconds one second of the consultation poller's waits lasts.
    if (const char* second = std::getenv("HELVO_BRIDGE_POLL_SECOND_MS"); second && *second) {
        char* end = nullptr;
        const long ms = std::strtol(second, &end, 10);
        if (end && *end == '\0' && ms > 0) state->consultation->set_poll_timing(std::chrono::milliseconds(ms), {});
    }

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The strict reader, with the depth limit of every message: a line nested deeper is refused here, before
        // any copy or walk of it could exhaust the stack.
        const helvo::json::ReadOptions options{.max_depth = helvo::json::message_max_depth};
        auto parsed = helvo::json::parse(line, options);
        if (!parsed) {
            out.write_line("{\"id\":" + id_text(id_of_too_deep(line, parsed.error(), options)) + ",\"err\":" +
                           helvo::json_string_text("bad request line: " + parsed.error().describe()) + "}");
            if (line.capacity() > (std::size_t{1} << 20)) std::string().swap(line);
            continue;
        }
        nlohmann::json request = std::move(*parsed);
        // a long line's buffer is not kept for the lines after it (one large call would hold its size for good)
        if (line.capacity() > (std::size_t{1} << 20)) std::string().swap(line);
        nlohmann::json id = request.is_object() && request.contains("id") ? request["id"] : nlohmann::json();
        if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
            out.write_line("{\"id\":" + id_text(id) + ",\"err\":\"bad request line: cmd must be a string\"}");
            continue;
        }

        helvo::InvokeCall call;
        call.cmd = request["cmd"].get<std::string>();
        call.window_label = "main";
        if (auto it = request.find("args"); it != request.end()) call.args = std::move(*it);
        open_calls.opened();
        call.responder =
            helvo::Responder([&out, &open_calls, prefix = "{\"id\":" + id_text(id)](bool ok, std::string value) {
                out.write_line(prefix + (ok ? ",\"ok\":" : ",\"err\":") + value + "}");
                open_calls.closed();
            });
        helvo::commands::dispatch_call(state, std::move(call));
    }

    // Nobody is left to answer what waits for the user: open runs are cancelled (their questions answered as
    // cancelled, later ones too, and runs waiting their turn never start) and HBYS logins waiting for the user's
    // confirmation are called off. Every call is then answered before the end: the engine's, the runs' (as
    // cancelled), the rest as they finish. An engine that does not stop its runs is ended after a while, which fails
    // what still waits on it.
    if (const auto& sidecar = state->sidecar) {
        namespace engine = helvo::services::engine;
        engine::send_stop_order(*sidecar, sidecar->runs.stop_for_good());
        for (const std::string& account : sidecar->take_page_sessions()) {
            engine::engine_request_async(*sidecar, "session.attach.cancel", nlohmann::json{{"accountId", account}},
                                         std::nullopt, [](engine::EngineReply) {});
        }
    }
    if (!open_calls.wait_all_closed_for(end_of_input_wait)) {
        std::fprintf(
            stderr, "helvo-bridge: girdi bitti; motor %lld sn içinde bitirmedi, durduruluyor\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(end_of_input_wait).count()));
        std::fflush(stderr);
        state->sidecar->shutdown();
        open_calls.wait_all_closed();
    }
    helvo::commands::page_log_waits().end_all();
    state->sidecar->shutdown();
    // The end of input is the bridge's normal exit.
    helvo::remove_crash_marker_after_writes();
    std::fflush(stdout);
    // Pool threads may still be parked; they hold nothing that needs an orderly end.
    std::quick_exit(0);
}
