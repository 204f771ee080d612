#pragma once
// The agent's logger: one line per record on standard error, "[desktop-agent LEVEL] message", since standard
// output carries only protocol lines. The maximum level comes once from HELVO_AGENT_LOG.
//
// A "panic" here is an exception that escapes a thread's body. Each thread of the agent runs its body through
// `run_thread_body`, which logs the panic with the thread's name and the place it was raised; C++ threads have no
// names we can read back portably, so every agent thread records its own name with `set_thread_name`.
//
// Threading: every function may be called from any thread; whole lines are written under one lock. The level is
// read without a lock.

#include <cstdio>
#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace helvo::agent {

enum class LogLevel { off = 0, error, warn, info, debug, trace };

// "off", "error", "warn", "debug" (exact); anything else, and no value, give info.
LogLevel log_level_from_env(const char* value);
// Installs the logger with the level; `stream` is standard error outside tests.
void init_logging(LogLevel max_level, std::FILE* stream = stderr);
LogLevel log_level();
bool log_enabled(LogLevel level);

// Targets travel with the record only; they are neither printed nor used for filtering.
void log_record(LogLevel level, std::string_view target, std::string_view message);

template <class... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!log_enabled(level)) return;
    log_record(level, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log_at(LogLevel::error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log_at(LogLevel::warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log_at(LogLevel::info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log_at(LogLevel::debug, target, format, std::forward<Args>(args)...);
}

// The calling thread's name as logged in panic lines ("?" until set; the entry sets "main").
void set_thread_name(std::string name);
std::string thread_name();

// An error raised on purpose where the agent cannot go on; it remembers where it was raised.
class AgentPanic : public std::logic_error {
public:
    AgentPanic(const std::string& what, std::source_location where) : std::logic_error(what), where_(where) {}
    const std::source_location& where() const { return where_; }

private:
    std::source_location where_;
};

[[noreturn]] void panic(const std::string& what, std::source_location where = std::source_location::current());

// Logs "panik: iş parçacığı {name} konum {file:line}" (location "?" when the exception carries none). The
// exception's own message is not logged.
void log_panic(const std::exception_ptr& error);

// Runs `body` as the whole of a thread named `name`; a panic is logged and ends the thread.
template <class Body>
void run_thread_body(std::string name, Body&& body) {
    set_thread_name(std::move(name));
    try {
        std::forward<Body>(body)();
    } catch (...) {
        log_panic(std::current_exception());
    }
}

}  // namespace helvo::agent
