#pragma once
// Thread "stdin": the only reader of standard input. It cuts the input into lines, decodes each as UTF-8 (bad
// bytes become U+FFFD), trims Unicode white space, drops empty lines and queues the rest in order for the request
// loop. A drive.stop line raises the stop flag before it is queued, so a stop reaches a drive step that is still
// running while the loop waits for it.
//
// Threading: read_stdin_lines runs on its own detached thread; it shares only the line channel (many-sender
// channel) and the atomic stop flag.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/channel.h"
#include "drive_control.h"

namespace helvo::agent {

// A present line per request line; nullopt (the end mark) once at the end of input or after a read error.
using LineItem = std::optional<std::string>;
using LineSender = Sender<LineItem>;
using LineReceiver = Receiver<LineItem>;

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

void read_stdin_lines(LineSender lines, std::unique_ptr<ByteSource> input, std::shared_ptr<DriveControl> drive);

// True when the line is a JSON object whose "type" is the text "drive.stop" (id and payload not looked at).
bool is_drive_stop_line(std::string_view line);

// The line's bytes (newline included or not) as the loop receives them: decoded and trimmed.
std::string prepare_line(std::string_view raw);

}  // namespace helvo::agent
