#pragma once
// The agent's standard input. It is cut into lines; each line is decoded as UTF-8 (bad bytes become U+FFFD),
// trimmed of Unicode white space, dropped when empty, and read as a request once (`read_input_line`). A drive.stop
// line raises the stop flag the moment it is read, before the loop sees it, so a stop reaches a drive step that is
// still running while the loop waits for it.
//
// Two threads take turns at reading, never both at once: the request loop reads for itself while it waits for its
// next request (no hand-over between threads on the way of a quick request), and while it handles a request that
// may wait (a desktop job, a drive step) it hands the reading to the standby thread "stdin", which reads on and
// queues the lines in order until the loop asks again. A turn is one read of up to 8 KiB; lines read in one turn
// are queued together.
//
// Threading: RequestInput is shared by the main thread and the standby thread; its queue and turn flags are under
// one mutex, the byte buffers belong to whoever holds the read turn.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drive/drive_control.h"
#include "core/protocol.h"

namespace helvo::agent {

// The bytes the reader reads (standard input outside tests).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes read (> 0), 0 at the end of input, -1 on a read error. An interrupted read is retried inside.
    virtual long read(char* buffer, std::size_t size) = 0;
};

// A file descriptor (0 for standard input). An invalid descriptor counts as the end of input.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    long read(char* buffer, std::size_t size) override;

private:
    int fd_;
};

inline constexpr std::size_t stdin_buffer_size = 8192;

class RequestInput {
public:
    RequestInput(std::unique_ptr<ByteSource> input, std::shared_ptr<DriveControl> drive);
    RequestInput(const RequestInput&) = delete;
    RequestInput& operator=(const RequestInput&) = delete;

    // The loop's next request line, read by the loop itself unless the standby holds the read turn; nullopt once
    // the input has ended (its end, a read error, or the standby reader ending by a panic) and every line read
    // before has been taken. Also takes the reading back from the standby after a hand_over.
    std::optional<InputLine> next();

    // The request just taken may wait: the standby thread reads on until the loop's next call of next().
    void hand_over();

    // Body of the standby thread "stdin": reads while the reading is handed over; returns after close() or the
    // end of input. A panic inside ends the input for the loop.
    void run_standby();

    // The loop is done: the standby thread returns at its next wake-up (one blocked in a read dies with the
    // process).
    void close();

private:
    // One read turn: called with the lock held and reading_ set; reads without the lock, then queues.
    void read_turn(std::unique_lock<std::mutex>& lock);
    // A complete line's raw bytes (newline included or not): decoded, trimmed, read, stop flag raised; queued in
    // `fresh_` unless empty.
    void take_line(std::string_view raw);

    std::shared_ptr<DriveControl> drive_;
    std::mutex mutex_;
    std::condition_variable loop_cv_;
    std::condition_variable standby_cv_;
    std::deque<InputLine> ready_;
    bool reading_ = false;  // a thread holds the read turn
    bool handed_over_ = false;
    bool ended_ = false;
    bool closed_ = false;

    // Held by the thread that has the read turn.
    std::unique_ptr<ByteSource> input_;
    std::string buffer_;
    std::string partial_;  // a line begun in an earlier read
    std::vector<InputLine> fresh_;
};

// Starts the standby thread "stdin" (detached); false when it could not be started.
bool start_standby_reader(const std::shared_ptr<RequestInput>& input);

// True when the line is a JSON object whose "type" is the text "drive.stop" (id and payload not looked at).
bool is_drive_stop_line(std::string_view line);

// The line's bytes (newline included or not) as the loop receives them: decoded and trimmed.
std::string prepare_line(std::string_view raw);

}  // namespace helvo::agent
