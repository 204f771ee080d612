#pragma once
// The program's logger: which records pass, the standard-error copy, and the rotating log file helvo.log.
//
//   namespace log = services::diagnostics;   // the alias callers use
//   log::warn("helvo_lib::services::usage", "[usage] {} satır atıldı", count);
//   log::append_log_line("STDERR", "engine", line);   // lines that do not come from our own records
//
// Targets name the module that writes (own targets begin with "helvo"); see log_enabled for the filter.
// Nothing here reports an error: a logging failure never stops the program.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/rfc3339.h"

namespace helvo::services::diagnostics {

enum class Level { error, warn, info, debug, trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Marks a line as coming from the program itself; the page's lines carry "ui:".
inline constexpr std::string_view native_prefix = "app:";

// True for targets that begin with "helvo" (which covers "helvo_lib").
bool is_own_target(std::string_view target);

// "helvo_lib::services::consultation" -> "services::consultation"; keeps at most the last two "::" parts.
std::string strip_target_prefix(std::string_view target);

// The target as shown in the output: "app:" + shortened target, or "app:ext:" + shortened target when foreign.
std::string label_for(std::string_view target);

// Own targets: ERROR, WARN, INFO; DEBUG while HELVO_LOG_DEBUG is set (read at every call); never TRACE.
// Foreign targets: ERROR and WARN only.
bool log_enabled(Level level, std::string_view target);

// Filters, labels and writes one record: to standard error as it came, to the log file scrubbed.
void log_record(Level level, std::string_view target, std::string_view message);

// Logs when the filter lets the record pass; the message is formatted only then.
template <class... Args>
void write(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!log_enabled(level, target)) return;
    log_record(level, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::trace, target, format, std::forward<Args>(args)...);
}

// Appends one line to helvo.log: "<UTC time with ms> [<level>] [<target>] <scrubbed message>\n". Any level and
// target text is written unchanged. Used for our own records and directly for the page's and the engine's lines.
void append_log_line(std::string_view level, std::string_view target, std::string_view message);

// Appends `text`, which may hold several lines, scrubbed as a whole (a value on the line after its name goes like one
// on the same line): one file line per line of it, all with one time. Used for the engine's standard error.
void append_log_lines(std::string_view level, std::string_view target, std::string_view text);

// Output that comes a line at a time (the engine's standard error, the page's entries from one place): a line that
// ends where a secret's value would start ("password:", "Authorization: Basic", a pair's name, a private key's
// opening line; awaits_secret_value) is held and scrubbed with the lines after it, so that a value on a later line
// goes like one on the same line. At most `most_held` lines are held: when the value is still awaited then, the
// held lines are written and what comes next is scrubbed after the last of their scrubbed lines, which are kept (and
// never written again) until the value has come; a private key's lines go unwritten until its closing line (or the
// first line that is no key's).
// Threading: one owner at a time; not shared between threads.
class HeldLines {
public:
    // Gets scrubbed text: one line or several joined by "\n".
    using Writer = std::function<void(std::string_view scrubbed)>;

    explicit HeldLines(Writer write, std::size_t most_held = 8);
    ~HeldLines();
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;

    // One line (or an entry that holds line breaks of its own); its text is wiped.
    void push(std::string line);
    // Writes what is held, the value still awaited or not.
    void flush();
    // Whether a value is still awaited: a line pushed now is read with the lines before it.
    [[nodiscard]] bool awaiting() const { return held_lines_ > 0 || !kept_.empty() || next_is_value_ || in_key_; }

private:
    // What is kept after the value is awaited: a text this long goes no further and the next line goes whole.
    static constexpr std::size_t most_kept = 16 * 1024;

    void continue_after_kept(std::string line);
    // After held lines are written with the value still awaited: `text` as read and `scrubbed` as written.
    void keep_awaiting(std::string_view text, std::string scrubbed);
    void continue_key(std::string line);

    Writer write_;
    std::size_t most_held_;
    std::string held_;  // not written yet
    std::size_t held_lines_ = 0;
    std::string kept_;  // written already (scrubbed), the value still awaited after it
    bool next_is_value_ = false;
    bool in_key_ = false;  // inside a private key written already: its lines go unwritten until its closing line
};

// "helvo/logs" in the roaming folder, else "./logs"; created (with its parents) at every call, a failure ignored.
std::filesystem::path log_dir();

// log_dir() / "helvo.log".
std::filesystem::path log_file_path();

// The file line, without scrubbing: what the writer appends for an already scrubbed message.
std::string format_log_line(UtcTime time, std::string_view level, std::string_view target, std::string_view message);

// A log file with its rotation. append_log_line uses one process-wide instance on log_file_path(), created at the
// first line; tests and benchmarks make their own.
// Threading: append may be called from any thread; one lock covers the rotation check, the renames, the open and
// the write. Scrubbing and formatting happen before the lock, so lines may land out of time order under contention.
class LogFileWriter {
public:
    static constexpr std::uintmax_t rotation_threshold = 5 * 1024 * 1024;

    explicit LogFileWriter(std::filesystem::path path, std::function<UtcTime()> clock = utc_now);
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    void append(std::string_view level, std::string_view target, std::string_view message);
    // See append_log_lines.
    void append_lines(std::string_view level, std::string_view target, std::string_view text);
    const std::filesystem::path& path() const { return path_; }

private:
    void rotate_locked();
    // Writes whole lines under the lock, rotating first when the file is full.
    void write_lines(std::string_view lines);

    const std::filesystem::path path_;
    const std::function<UtcTime()> clock_;
    std::mutex mutex_;
    int fd_ = -1;  // stays open from one line to the next
};

// log_record's work with the outputs given: `err` receives the standard-error line, `file` the file line.
void log_record_to(LogFileWriter& file, std::FILE* err, Level level, std::string_view target, std::string_view message);

}  // namespace helvo::services::diagnostics
