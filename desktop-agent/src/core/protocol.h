#pragma once
// The agent's line protocol: one JSON request per line on standard input, one JSON message per line on standard
// output. Reading a request line (`parse_request_line`), the three kinds of output line and the one writer every
// thread writes through.
//
// Output lines are compact JSON with the members `id`, `type`, `payload` in that order; objects inside the payload
// list their members in ascending byte order (nlohmann::json keeps them so).

#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/errors.h"

namespace helvo::agent {

// One request line after reading. `payload` is null when the line gave none.
struct Request {
    std::string id;
    std::string type;
    nlohmann::json payload;
};

// A line that is not a request: the error to answer with, and the id to answer it under (none: null).
struct RequestLineError {
    AgentError error;
    std::optional<std::string> id;
};

inline constexpr std::size_t request_max_depth = 128;
inline constexpr std::string_view not_json_line_message = "İstek geçerli bir JSON satırı değil.";
inline constexpr std::string_view bad_envelope_message = "İstekte \"id\" ve \"type\" alanları metin olarak bulunmalı.";

// Reads one (already trimmed) line: an object with text `id` and `type` and any `payload`, or an array
// [id, type] / [id, type, payload]. Repeated member names: the last one counts. A line that is not JSON is answered
// under no id, except one refused only for nesting past the limit: that one is answered under the id it gives.
std::expected<Request, RequestLineError> parse_request_line(std::string_view line);

// A request line read once for both its readers: the request (or the error to answer with), and whether the line
// is an object whose "type" is the text "drive.stop" — also when the request itself is refused (no id, say).
struct InputLine {
    std::expected<Request, RequestLineError> request;
    bool drive_stop = false;
};
InputLine read_input_line(std::string_view line);

nlohmann::json str_to_value(std::string_view text);

// One output line.
struct AgentMessage {
    std::optional<std::string> id;
    std::string type;
    nlohmann::json payload;
    // When not empty: the payload already written as compact JSON, spliced into the line in place of `payload`.
    // Large replies (snapshots of thousands of elements) are written straight from their records this way.
    std::string payload_text;
};

AgentMessage result_message(std::string_view id, nlohmann::json payload);
// A result whose payload is compact JSON text written beforehand (valid JSON; the writer does not look into it).
AgentMessage result_message_text(std::string_view id, std::string payload_text);
AgentMessage error_message(const std::optional<std::string>& id, const AgentError& error);
AgentMessage event_message(std::string_view name, nlohmann::json payload);

// The whole line (with its newline) for a message; the fixed INTERNAL line when the message cannot be written
// (text that is not UTF-8).
std::string serialize_message(const AgentMessage& message);

// Where the writer's bytes go. Implementations need not be thread-safe: the writer's lock serialises them.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Both return false when the stream failed (a closed pipe, for example).
    virtual bool write_all(std::string_view bytes) = 0;
    virtual bool flush() = 0;
};

// A sink over a C stream (standard output). SIGPIPE must be ignored, so that a closed pipe is a failed write.
class FileSink final : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool write_all(std::string_view bytes) override;
    bool flush() override;

private:
    std::FILE* file_;
};

// A shared handle on the one output stream of the process: copies share one mutex and one sink, and the sink is
// released with the last copy.
// Threading: any thread may call write_message on any copy at any time; each line is built, written and flushed
// under the one lock, so lines of different threads never interleave.
class MessageWriter {
public:
    explicit MessageWriter(std::unique_ptr<ByteSink> sink);

    // True when the line was written and flushed.
    bool write_line(const AgentMessage& message) const;

private:
    struct Shared {
        std::mutex mutex;
        std::unique_ptr<ByteSink> sink;
        std::string line;  // the line being written, under the mutex
    };
    std::shared_ptr<Shared> shared_;
};

// Writes one line; false when the output failed.
bool write_message(const MessageWriter& writer, AgentMessage message);

}  // namespace helvo::agent
