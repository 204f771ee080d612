#include "smoke.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "services/diagnostics/log.h"
#include "services/diagnostics/pii_scrub.h"
#include "services/engine/launch.h"
#include "platform/known_folders.h"

namespace helvo {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view agent_hello = "{\"id\":\"smoke-agent\",\"type\":\"hello\"}\n";
constexpr std::string_view engine_ping = "{\"id\":\"smoke-1\",\"type\":\"ping\"}\n";

// Reads lines from a pipe through an 8192-byte buffer, giving up at a deadline. A line ends at LF (one CR before
// it is removed); a last line without LF still counts.
class DeadlineLineReader {
public:
    enum class Status { line, end, error, timeout };

    explicit DeadlineLineReader(PipeEnd& pipe) : pipe_(pipe), buffer_(8192) {}

    Status next(std::string& line, Clock::time_point deadline) {
        for (;;) {
            if (auto lf = pending_.find('\n'); lf != std::string::npos) {
                line.assign(pending_, 0, lf);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending_.erase(0, lf + 1);
                return Status::line;
            }
            if (eof_) {
                if (pending_.empty()) return Status::end;
                line = std::move(pending_);
                pending_.clear();
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return Status::line;
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Status::timeout;
            pollfd pfd{pipe_.native(), POLLIN, 0};
            int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return Status::error;
            }
            if (ready == 0) continue;  // the loop checks the deadline again
            auto got = pipe_.read_some(buffer_);
            if (!got) return Status::error;
            if (*got == 0) {
                eof_ = true;
            } else {
                pending_.append(buffer_.data(), *got);
            }
        }
    }

private:
    PipeEnd& pipe_;
    std::vector<char> buffer_;
    std::string pending_;
    bool eof_ = false;
};

bool contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

bool has_non_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return true;
    }
    return false;
}

// Logs every line of the engine's standard error, blank ones included, until the stream ends; scrubbed as the
// program's log scrubs them (a value on the line after its name with it).
void smoke_read_lines(PipeEnd stderr_pipe, std::shared_ptr<SmokeLog> log) {
    LineReader reader(stderr_pipe, 8192);
    services::diagnostics::HeldLines held([&log](std::string_view scrubbed) {
        for (std::size_t from = 0; from <= scrubbed.size();) {
            const std::size_t end = std::min(scrubbed.find('\n', from), scrubbed.size());
            smoke_log(*log, fmt::format("[smoke stderr] {}", scrubbed.substr(from, end - from)));
            from = end + 1;
        }
    });
    for (;;) {
        auto line = reader.next();
        if (!line || !*line) break;
        held.push(std::move(**line));
    }
    held.flush();
}

bool agent_probe(SmokeLog& log, const SmokeSettings& settings, const std::optional<std::string>& agent) {
    if (!agent) {
        smoke_log(log, "[smoke] masaüstü ajanı yok (bu derlemede bundle edilmemiş)");
        return true;
    }
    smoke_log(log, fmt::format("[smoke] masaüstü ajanı = {}", *agent));

    ProcessSpec spec;
    spec.program = *agent;
    spec.stdin_mode = StdioMode::pipe;
    spec.stdout_mode = StdioMode::pipe;
    spec.stderr_mode = StdioMode::null;

    std::string reason;
    auto child = Process::spawn(spec);
    if (!child) {
        reason = fmt::format("başlatılamadı: {}", child.error().message);
    } else {
        if (settings.on_agent_started) settings.on_agent_started(*child);
        PipeEnd* input = child->stdin_pipe();
        PipeEnd* output = child->stdout_pipe();
        std::optional<bool> decision;
        if (!input) {
            reason = "stdin yok";
        } else if (!output) {
            reason = "stdout yok";
        } else if (auto written = input->write_all(agent_hello); !written && written.error().code != EPIPE) {
            reason = fmt::format("yazılamadı: {}", written.error().message);
        } else {
            // A broken pipe only says that the agent closed its input, mostly by ending: its output decides, as it
            // does for an agent that ends just after the greeting went in, so the outcome never depends on which
            // of the two came first.
            const auto deadline = Clock::now() + settings.agent_limit;
            DeadlineLineReader lines(*output);
            std::string line;
            for (;;) {
                auto status = lines.next(line, deadline);
                if (status == DeadlineLineReader::Status::timeout) break;
                if (status != DeadlineLineReader::Status::line) {
                    decision = false;
                    break;
                }
                // The agent's start-up event comes before the answer; only the answer decides.
                if (!contains(line, "\"id\":\"smoke-agent\"")) continue;
                decision = contains(line, "\"type\":\"result\"") && contains(line, "\"protocol\"");
                break;
            }
            if (!decision)
                reason = "15 sn içinde yanıt yok";
            else if (!*decision)
                reason = "hello yanıtı gelmedi ya da hata döndü";
        }
        if (decision || reason == "stdin yok" || reason == "stdout yok" || reason.starts_with("yazılamadı")) {
            if (input) input->close();
            (void)child->kill();
            (void)child->wait();
        } else {
            // No answer in time: end it without waiting for it.
            (void)child->kill();
            child->release();
        }
    }

    if (!reason.empty()) {
        smoke_log(log, fmt::format("[smoke] FAIL: masaüstü ajanı: {}", reason));
        return false;
    }
    smoke_log(log, "[smoke] masaüstü ajanı hello yanıtı verdi");
    return true;
}

enum class EngineOutcome { pass, pipe_closed, timeout };

int engine_probe(const std::shared_ptr<SmokeLog>& log, const SmokeSettings& settings, const fs::path& resources,
                 const std::optional<std::string>& agent) {
    const std::string node = (resources / services::engine::engine_node_binary).string();
    const std::string engine = (resources / services::engine::engine_script_name).string();

    ProcessSpec spec;
    spec.program = node;
    spec.args = {engine};
    Environment environment = settings.environment;
    environment["NODE_PATH"] = (resources / "node_modules").string();
    environment["PLAYWRIGHT_BROWSERS_PATH"] = (resources / "chromium").string();
    // Without an installed agent the engine must not be pointed at one the caller's environment happens to name.
    if (agent) {
        environment["HELVO_DESKTOP_AGENT"] = *agent;
    } else {
        environment.erase("HELVO_DESKTOP_AGENT");
    }
    spec.environment = std::move(environment);

    auto child = Process::spawn(spec);
    if (!child) {
        smoke_log(*log, fmt::format("[smoke] FAIL: spawn: {}", child.error().message));
        return 1;
    }

    std::future<void> stderr_done;
    if (auto err = child->take_stderr()) {
        stderr_done = std::async(std::launch::async, smoke_read_lines, std::move(*err), log);
    }

    const auto deadline = Clock::now() + settings.engine_limit;
    EngineOutcome outcome = EngineOutcome::pipe_closed;
    PipeEnd* input = child->stdin_pipe();
    PipeEnd* output = child->stdout_pipe();
    if (input && output) {
        DeadlineLineReader lines(*output);
        bool ready = false;
        std::string line;
        for (;;) {
            auto status = lines.next(line, deadline);
            if (status == DeadlineLineReader::Status::timeout) {
                outcome = EngineOutcome::timeout;
                break;
            }
            if (status != DeadlineLineReader::Status::line) {
                outcome = EngineOutcome::pipe_closed;
                break;
            }
            if (line.find_first_not_of(" \t\r\n\f\v") == std::string::npos) continue;
            smoke_log(*log, fmt::format("[smoke <--] {}", services::diagnostics::scrub_pii(line)));
            if (!ready) {
                if (!contains(line, "\"type\":\"engine.ready\"")) continue;
                ready = true;
                smoke_log(*log, "[smoke] engine.ready alındı; ping gönderiliyor");
                if (auto written = input->write_all(engine_ping); !written) {
                    smoke_log(*log, fmt::format("[smoke] FAIL: ping write: {}", written.error().message));
                    outcome = EngineOutcome::pipe_closed;
                    break;
                }
                continue;
            }
            if (contains(line, "\"id\":\"smoke-1\"") && contains(line, "\"type\":\"result\"") &&
                contains(line, "pong")) {
                outcome = EngineOutcome::pass;
                break;
            }
        }
    }

    (void)child->kill();
    (void)child->wait();
    // The reader ends with the engine's stream; a grandchild that kept the stream open must not hold the test up.
    if (stderr_done.valid() && stderr_done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        std::thread([f = std::move(stderr_done)]() mutable { f.wait(); }).detach();
    }

    switch (outcome) {
        case EngineOutcome::pass: smoke_log(*log, "[smoke] PASS — engine.ready + ping/pong"); return 0;
        case EngineOutcome::pipe_closed:
            smoke_log(*log, "[smoke] FAIL — pipe kapandı, engine.ready veya pong gelmedi");
            return 1;
        case EngineOutcome::timeout: smoke_log(*log, "[smoke] FAIL — 30s timeout (engine başlamadı / hung)"); return 1;
    }
    return 1;
}

}  // namespace

SmokeLog::~SmokeLog() {
    if (fd >= 0) ::close(fd);
}

std::shared_ptr<SmokeLog> open_smoke_log(const fs::path& path) {
    auto log = std::make_shared<SmokeLog>();
    // The temporary folder is shared: refuse a link planted under our name, and a file someone else owns.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return log;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return log;
    }
    log->fd = fd;
    return log;
}

void smoke_log(SmokeLog& log, std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::lock_guard lock(log.mutex);
    if (log.fd < 0) return;
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t n = ::write(log.fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // write failures are ignored
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

int smoke_test(const SmokeSettings& settings) {
    auto log = open_smoke_log(settings.log_path);
    smoke_log(*log, fmt::format("[smoke] log dosyası → {}", settings.log_path.string()));

    std::optional<fs::path> resources = settings.find_resource_dir ? settings.find_resource_dir() : std::nullopt;
    if (!resources) {
        smoke_log(*log, "[smoke] FAIL: resource dir not found (looked at exe parent)");
        return 1;
    }
    const std::string node = (*resources / services::engine::engine_node_binary).string();
    smoke_log(*log, fmt::format("[smoke] resource dir = {}", resources->string()));
    smoke_log(*log, fmt::format("[smoke] node = {}", node));
    smoke_log(*log, fmt::format("[smoke] engine = {}", (*resources / services::engine::engine_script_name).string()));
    if (has_non_ascii(node)) smoke_log(*log, "[smoke] non-ASCII char in node path — Türkçe karakter testi");

    std::optional<std::string> agent = settings.agent_path ? settings.agent_path(*resources) : std::nullopt;
    if (!agent_probe(*log, settings, agent)) return 1;
    return engine_probe(log, settings, *resources, agent);
}

int run_smoke_mode(SmokeLookups lookups) {
    SmokeSettings settings;
    settings.log_path = platform::temp_dir() / "helvo-smoke.log";
    settings.find_resource_dir = std::move(lookups.find_resource_dir);
    settings.agent_path = std::move(lookups.agent_path);
    settings.environment = current_environment();
    return smoke_test(settings);
}

}  // namespace helvo
