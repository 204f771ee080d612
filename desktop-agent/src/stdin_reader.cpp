#include "stdin_reader.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "common/unicode.h"
#include "common/utf8.h"
#include "core/logging.h"
#include "platform/files.h"

namespace helvo::agent {

long FdSource::read(char* buffer, std::size_t size) {
    for (;;) {
        const long n = platform::read_fd(fd_, buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EBADF) return 0;  // no standard input at all: nothing to read
        return -1;
    }
}

bool is_drive_stop_line(std::string_view line) { return read_input_line(line).drive_stop; }

std::string prepare_line(std::string_view raw) {
    const std::string decoded = utf8::decode_lossy(raw);
    return std::string(unicode::trim_white_space(decoded));
}

RequestInput::RequestInput(std::unique_ptr<ByteSource> input, std::shared_ptr<DriveControl> drive)
    : drive_(std::move(drive)), input_(std::move(input)), buffer_(stdin_buffer_size, '\0') {}

void RequestInput::take_line(std::string_view raw) {
    // Valid UTF-8 (nearly every line) is trimmed in place; only bad bytes cost a decoded copy.
    std::string decoded;
    std::string_view text = raw;
    if (!utf8::is_valid(raw)) {
        decoded = utf8::decode_lossy(raw);
        text = decoded;
    }
    text = unicode::trim_white_space(text);
    if (text.empty()) return;
    InputLine line = read_input_line(text);
    if (line.drive_stop) drive_->raise_stop();
    fresh_.push_back(std::move(line));
}

void RequestInput::read_turn(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool end = false;
    try {
        const long n = input_->read(buffer_.data(), buffer_.size());
        if (n < 0) {
            log_error("helvo_desktop_agent::stdin", "stdin okunamadı, ajan çıkıyor");
            partial_.clear();  // a line begun before the failure is dropped
            end = true;
        } else if (n == 0) {
            // A last line without a newline is a line like any other.
            if (!partial_.empty()) take_line(partial_);
            partial_.clear();
            end = true;
        } else {
            std::string_view chunk(buffer_.data(), static_cast<std::size_t>(n));
            for (auto nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n')) {
                if (partial_.empty()) {
                    take_line(chunk.substr(0, nl + 1));
                } else {
                    partial_.append(chunk.substr(0, nl + 1));
                    take_line(partial_);
                    partial_.clear();
                }
                chunk.remove_prefix(nl + 1);
            }
            partial_.append(chunk);
        }
    } catch (...) {
        lock.lock();
        reading_ = false;
        ended_ = true;
        loop_cv_.notify_all();
        throw;
    }
    lock.lock();
    reading_ = false;
    for (InputLine& line : fresh_) ready_.push_back(std::move(line));
    fresh_.clear();
    if (end) ended_ = true;
    loop_cv_.notify_all();
    if (end) standby_cv_.notify_all();
}

std::optional<InputLine> RequestInput::next() {
    std::unique_lock lock(mutex_);
    handed_over_ = false;
    for (;;) {
        if (!ready_.empty()) {
            InputLine line = std::move(ready_.front());
            ready_.pop_front();
            return line;
        }
        if (ended_) return std::nullopt;
        if (!reading_) {
            reading_ = true;
            read_turn(lock);
        } else {
            loop_cv_.wait(lock);
        }
    }
}

void RequestInput::hand_over() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        handed_over_ = true;
        wake = !reading_ && !ended_;
    }
    if (wake) standby_cv_.notify_one();
}

void RequestInput::run_standby() {
    std::unique_lock lock(mutex_);
    for (;;) {
        standby_cv_.wait(lock, [&] { return closed_ || ended_ || (handed_over_ && !reading_); });
        if (closed_ || ended_) return;
        reading_ = true;
        read_turn(lock);
    }
}

void RequestInput::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    standby_cv_.notify_all();
}

bool start_standby_reader(const std::shared_ptr<RequestInput>& input) {
    try {
        std::thread([input] { run_thread_body("stdin", [&] { input->run_standby(); }); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace helvo::agent
