#include "core/logging.h"

#include <atomic>
#include <mutex>

namespace helvo::agent {

namespace {

std::atomic<LogLevel> max_level{LogLevel::info};
std::atomic<std::FILE*> log_stream{stderr};
std::mutex stream_mutex;
thread_local std::string current_thread_name = "?";

constexpr std::string_view level_name(LogLevel level) {
    switch (level) {
        case LogLevel::error: return "ERROR";
        case LogLevel::warn: return "WARN";
        case LogLevel::info: return "INFO";
        case LogLevel::debug: return "DEBUG";
        case LogLevel::trace: return "TRACE";
        case LogLevel::off: break;
    }
    return "OFF";
}

std::string_view file_name_of(const char* path) {
    std::string_view p(path);
    const auto slash = p.find_last_of("/\\");
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

}  // namespace

LogLevel log_level_from_env(const char* value) {
    if (value == nullptr) return LogLevel::info;
    const std::string_view v(value);
    if (v == "off") return LogLevel::off;
    if (v == "error") return LogLevel::error;
    if (v == "warn") return LogLevel::warn;
    if (v == "debug") return LogLevel::debug;
    return LogLevel::info;
}

void init_logging(LogLevel level, std::FILE* stream) {
    log_stream.store(stream);
    max_level.store(level);
}

LogLevel log_level() { return max_level.load(std::memory_order_relaxed); }

bool log_enabled(LogLevel level) {
    return level != LogLevel::off && static_cast<int>(level) <= static_cast<int>(log_level());
}

void log_record(LogLevel level, std::string_view target, std::string_view message) {
    (void)target;
    if (!log_enabled(level)) return;
    std::string line = "[desktop-agent ";
    line += level_name(level);
    line += "] ";
    line += message;
    line += '\n';
    std::lock_guard lock(stream_mutex);
    std::FILE* stream = log_stream.load();
    // A failed write to standard error has nowhere to be reported.
    (void)std::fwrite(line.data(), 1, line.size(), stream);
    (void)std::fflush(stream);
}

void set_thread_name(std::string name) { current_thread_name = std::move(name); }
std::string thread_name() { return current_thread_name; }

void panic(const std::string& what, std::source_location where) { throw AgentPanic(what, where); }

void log_panic(const std::exception_ptr& error) {
    std::string location = "?";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AgentPanic& p) {
        location = fmt::format("{}:{}", file_name_of(p.where().file_name()), p.where().line());
    } catch (...) {}
    log_error("helvo_desktop_agent::logging", "panik: iş parçacığı {} konum {}", thread_name(), location);
}

}  // namespace helvo::agent
