#include "services/diagnostics/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "common/utf8.h"
#include "platform/known_folders.h"
#include "services/diagnostics/pii_scrub.h"

namespace helvo::services::diagnostics {

namespace fs = std::filesystem;

namespace {

// HELVO_LOG_DEBUG counts as set only with a value that is valid UTF-8 (the empty value included).
bool debug_enabled() {
    const char* value = std::getenv("HELVO_LOG_DEBUG");
    return value != nullptr && utf8::is_valid(value);
}

LogFileWriter& process_writer() {
    // Created once, on the first line; the path (and so the folder) is fixed from then on.
    static LogFileWriter writer(log_file_path());
    return writer;
}

// Overwrites a text that may have held a secret before it is freed.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos; }

constexpr std::string_view whole_value_marker = "[REDACTED-SECRET]";

// Whether `text` ends inside a private key: an opening line ("-----BEGIN … PRIVATE KEY", "---- BEGIN SSH2 …
// PRIVATE KEY", "… PRIVATE KEY BLOCK") after which no closing line stands.
bool opens_private_key(std::string_view text) {
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t dashes = text.rfind("-----BEGIN "), spaced = text.rfind("---- BEGIN ");
    const std::size_t begin = dashes == none ? spaced : spaced == none ? dashes : std::max(dashes, spaced);
    if (begin == none) return false;
    const std::string_view from = text.substr(begin);
    const std::size_t line_end = from.find('\n');
    std::string_view opening = from.substr(0, line_end);
    if (opening.find("PRIVATE KEY") == std::string_view::npos) return false;
    // (the armour ends its line: a header named in a message, a quote after it, opens no key)
    while (!opening.empty() && (opening.back() == ' ' || opening.back() == '\t' || opening.back() == '\r'))
        opening.remove_suffix(1);
    if (!opening.ends_with("----")) return false;
    return from.find("-----END ") == std::string_view::npos && from.find("---- END ") == std::string_view::npos;
}

// A line a printed key is made of: its base64 body, an armour header ("Proc-Type: 4,ENCRYPTED", "Comment: …"),
// a checksum ("=Xy9z") or nothing.
bool is_key_line(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return true;
    line = line.substr(start);
    const std::size_t colon = line.find(": ");
    if (colon != std::string_view::npos && colon > 0 &&
        line.substr(0, colon).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
            std::string_view::npos) {
        return true;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\\'))
        line.remove_suffix(1);
    return line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
           std::string_view::npos;
}

}  // namespace

HeldLines::HeldLines(Writer write, std::size_t most_held) : write_(std::move(write)), most_held_(most_held) {}

HeldLines::~HeldLines() {
    wipe(held_);
    wipe(kept_);
}

void HeldLines::push(std::string line) {
    if (in_key_) {
        continue_key(std::move(line));
        return;
    }
    if (next_is_value_ && !is_blank_line(line)) {
        next_is_value_ = false;
        wipe(line);
        write_(whole_value_marker);
        return;
    }
    if (!kept_.empty()) {
        continue_after_kept(std::move(line));
        return;
    }
    if (held_lines_ > 0) held_ += '\n';
    held_ += line;
    wipe(line);
    ++held_lines_;
    if (!awaits_secret_value(held_)) {
        flush();
        return;
    }
    if (held_lines_ < most_held_) return;
    // Held long enough: written, and what follows is read after it.
    std::string scrubbed = scrub_pii(held_);
    write_(scrubbed);
    keep_awaiting(held_, std::move(scrubbed));
    wipe(held_);
    held_lines_ = 0;
}

void HeldLines::keep_awaiting(std::string_view text, std::string scrubbed) {
    if (opens_private_key(text)) {
        // The key's lines go unwritten until its closing line, however many: a flag, not the text, says so.
        in_key_ = true;
        wipe(scrubbed);
        return;
    }
    // Lines that announce a value follow each other: the last of them are all a later value needs to be found, so
    // what is read after stays short and each line costs the same however long the wait.
    std::size_t from = scrubbed.size();
    for (std::size_t lines = 0; lines < most_held_ && from > 0; ++lines) {
        const std::size_t cut = scrubbed.rfind('\n', from - 1);
        from = cut == std::string::npos ? 0 : cut;
        if (cut == std::string::npos) break;
    }
    if (from > 0) ++from;
    if (scrubbed.size() - from <= most_kept) {
        kept_ = scrubbed.substr(from);
    } else {
        next_is_value_ = true;
    }
    wipe(scrubbed);
}

void HeldLines::continue_key(std::string line) {
    const std::string_view text = line;
    if (text.find("-----END ") != std::string_view::npos || text.find("---- END ") != std::string_view::npos) {
        in_key_ = false;
        write_(scrub_pii(text));
    } else if (!is_key_line(text)) {
        // Not a key's line: the key was cut short (its writer ended or a quoted header opened none); what comes
        // now is read as it comes.
        in_key_ = false;
        std::string rest = std::move(line);
        push(std::move(rest));
        return;
    }
    wipe(line);
}

void HeldLines::continue_after_kept(std::string line) {
    // A blank line is no value; it is written as it came. It ends what it closes (a table's rows): then nothing
    // after it is read with what was kept.
    if (is_blank_line(line)) {
        write_(line);
        if (!awaits_secret_value(kept_ + '\n' + line)) wipe(kept_);
        return;
    }
    std::string text = kept_ + '\n' + line;
    wipe(line);
    std::string scrubbed = scrub_pii(text);
    const std::string_view after = std::string_view(scrubbed).substr(std::min(kept_.size() + 1, scrubbed.size()));
    if (scrubbed.size() > kept_.size() && scrubbed.starts_with(kept_) && scrubbed[kept_.size()] == '\n') {
        write_(after);
    } else if (scrubbed != kept_) {
        // (what was written already changed with the line after it: the line goes whole)
        write_(whole_value_marker);
    }
    // Nothing is written when the line went into what was written already (a private key's marker).
    const bool awaited = awaits_secret_value(text);
    wipe(kept_);
    if (awaited) keep_awaiting(text, std::move(scrubbed));
    wipe(text);
}

void HeldLines::flush() {
    if (held_lines_ == 0) return;
    std::string scrubbed = scrub_pii(held_);
    wipe(held_);
    held_lines_ = 0;
    write_(scrubbed);
}

std::string_view level_name(Level level) {
    switch (level) {
        case Level::error: return "ERROR";
        case Level::warn: return "WARN";
        case Level::info: return "INFO";
        case Level::debug: return "DEBUG";
        case Level::trace: return "TRACE";
    }
    return "INFO";
}

bool is_own_target(std::string_view target) { return target.starts_with("helvo"); }

std::string strip_target_prefix(std::string_view target) {
    std::string_view rest = target;
    if (rest.size() > 10 && rest.starts_with("helvo_lib::")) {
        rest.remove_prefix(11);
    } else if (rest.starts_with("helvo::")) {
        rest.remove_prefix(7);
    }
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = rest.find("::", from);
        if (at == std::string_view::npos) {
            parts.push_back(rest.substr(from));
            break;
        }
        parts.push_back(rest.substr(from, at - from));
        from = at + 2;
    }
    if (parts.size() <= 2) return std::string(rest);
    return fmt::format("{}::{}", parts[parts.size() - 2], parts.back());
}

std::string label_for(std::string_view target) {
    return fmt::format("{}{}{}", native_prefix, is_own_target(target) ? "" : "ext:", strip_target_prefix(target));
}

bool log_enabled(Level level, std::string_view target) {
    if (is_own_target(target)) {
        switch (level) {
            case Level::error:
            case Level::warn:
            case Level::info: return true;
            case Level::debug: return debug_enabled();
            case Level::trace: return false;
        }
        return false;
    }
    return level == Level::error || level == Level::warn;
}

void log_record_to(LogFileWriter& file, std::FILE* err, Level level, std::string_view target,
                   std::string_view message) {
    if (!log_enabled(level, target)) return;
    const std::string label = label_for(target);
    // The console copy is for the developer at the machine and keeps the message as it came.
    const std::string line = fmt::format("[{}] [{}] {}\n", level_name(level), label, message);
    (void)std::fwrite(line.data(), 1, line.size(), err);
    file.append(level_name(level), label, message);
}

void log_record(Level level, std::string_view target, std::string_view message) {
    log_record_to(process_writer(), stderr, level, target, message);
}

void append_log_line(std::string_view level, std::string_view target, std::string_view message) {
    process_writer().append(level, target, message);
}

void append_log_lines(std::string_view level, std::string_view target, std::string_view text) {
    process_writer().append_lines(level, target, text);
}

fs::path log_dir() {
    const auto roaming = platform::roaming_app_data_dir();
    const fs::path dir = roaming ? platform::helvo_roaming_dir() / "logs" : fs::path(".") / "logs";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

fs::path log_file_path() { return log_dir() / "helvo.log"; }

std::string format_log_line(UtcTime time, std::string_view level, std::string_view target, std::string_view message) {
    return fmt::format("{} [{}] [{}] {}\n", format_rfc3339_millis(time), level, target, message);
}

LogFileWriter::LogFileWriter(fs::path path, std::function<UtcTime()> clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

LogFileWriter::~LogFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void LogFileWriter::rotate_locked() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Each step is tried even when the one before failed; a helvo.log that cannot be moved is appended to and
    // tested again at the next line.
    const auto sibling = [&](int n) { return fs::path(path_).concat("." + std::to_string(n)); };
    std::error_code ignored;
    fs::remove(sibling(3), ignored);
    if (fs::exists(sibling(2), ignored)) fs::rename(sibling(2), sibling(3), ignored);
    if (fs::exists(sibling(1), ignored)) fs::rename(sibling(1), sibling(2), ignored);
    if (fs::exists(path_, ignored)) fs::rename(path_, sibling(1), ignored);
}

void LogFileWriter::append(std::string_view level, std::string_view target, std::string_view message) {
    write_lines(format_log_line(clock_(), level, target, scrub_pii(message)));
}

void LogFileWriter::append_lines(std::string_view level, std::string_view target, std::string_view text) {
    const std::string scrubbed = scrub_pii(text);
    const UtcTime time = clock_();
    std::string lines;
    std::string_view rest = scrubbed;
    for (;;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines += format_log_line(time, level, target, line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    write_lines(lines);
}

void LogFileWriter::write_lines(std::string_view lines) {
    std::lock_guard lock(mutex_);
    std::error_code size_error;
    const std::uintmax_t size = fs::file_size(path_, size_error);
    if (!size_error && size >= rotation_threshold) rotate_locked();
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;  // these lines are lost; the next ones try again
    }
    std::size_t written = 0;
    while (written < lines.size()) {
        const ssize_t n = ::write(fd_, lines.data() + written, lines.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // ignored; the handle stays open
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace helvo::services::diagnostics
