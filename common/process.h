// Child processes with pipes: an argument vector (never a shell), an explicit environment, a working folder,
// standard streams connected to anonymous pipes, /dev/null (NUL) or inherited; kill, wait and timed waits.
//
// Linux: posix_spawn. The child gets its three standard streams and no other descriptor (pipe ends this process
// keeps are close-on-exec as well), so a later child never inherits, and keeps open, another child's standard
// input; it starts with default signal dispositions and an empty signal mask.
// Windows: CreateProcessW with CREATE_NO_WINDOW, a UTF-16 environment block and anonymous pipes; only the child's
// three standard handles are inherited (an explicit handle list), for the same reason.
//
// Threading: a PipeEnd may be used by one thread at a time; different PipeEnds of one process may be used from
// different threads at once (the engine bridge writes stdin on one thread while readers drain stdout and stderr).
// A Process object is used by one thread at a time (kill, wait and release are not to be called concurrently).
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace helvo {

// A failed system call: the system's error number (errno, or GetLastError on Windows) and its text.
struct ProcessError {
    int code = 0;
    std::string message;
};

// One end of an anonymous pipe, owned (closed on destruction).
class PipeEnd {
public:
#ifdef _WIN32
    using Native = void*;  // HANDLE
#else
    using Native = int;
#endif

    PipeEnd() = default;
    explicit PipeEnd(Native native) : native_(native) {}
    PipeEnd(PipeEnd&& other) noexcept;
    PipeEnd& operator=(PipeEnd&& other) noexcept;
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;
    ~PipeEnd();

    bool is_open() const;
    Native native() const { return native_; }
    void close();

    // Reads what is available (blocking until at least one byte or the end); 0 means the writer closed its end.
    // Interrupted calls are retried; a descriptor someone made non-blocking is waited on with poll.
    std::expected<std::size_t, ProcessError> read_some(std::span<char> buffer);
    // Writes every byte (partial writes retried). A reader that went away gives an error value (EPIPE), never
    // a signal: SIGPIPE is ignored once the first process is spawned.
    std::expected<void, ProcessError> write_all(std::string_view bytes);

private:
#ifdef _WIN32
    Native native_ = nullptr;
#else
    Native native_ = -1;
#endif
};

// Reads lines from a pipe through a fixed-size buffer. A line ends at LF, which is removed together with one CR
// directly before it; a last line without LF still counts. Lines have no length limit.
class LineReader {
public:
    explicit LineReader(PipeEnd& pipe, std::size_t buffer_size = 8192);
    // The next line; std::nullopt at the end of the stream; an error when reading fails.
    std::expected<std::optional<std::string>, ProcessError> next();

private:
    PipeEnd& pipe_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

enum class StdioMode { pipe, inherit, null };

using Environment = std::map<std::string, std::string>;

// The environment this process inherited, as a map (on Windows the names keep their case; lookups by the
// caller should not assume one).
Environment current_environment();

struct ProcessSpec {
    // The program's path. Without a folder separator it is looked up in PATH only when search_path is set.
    std::string program;
    // The arguments after the program name (the child's argv[0] is the program).
    std::vector<std::string> args;
    // The child's complete environment; std::nullopt inherits this process's environment.
    std::optional<Environment> environment;
    // The child's working folder; empty inherits this process's.
    std::string working_dir;
    StdioMode stdin_mode = StdioMode::pipe;
    StdioMode stdout_mode = StdioMode::pipe;
    StdioMode stderr_mode = StdioMode::pipe;
    bool search_path = false;
};

struct ExitStatus {
    int code = 0;    // the exit code when the process ended by itself
    int signal = 0;  // the signal that ended it (Linux), else 0
    bool success() const { return signal == 0 && code == 0; }
    std::string describe() const;
};

class Process {
public:
    // Starts the program. The error's text is the system's reason (for example a missing program file).
    static std::expected<Process, ProcessError> spawn(const ProcessSpec& spec);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Releases the process (see release): destroying the handle never kills the child.
    ~Process();

    long id() const { return pid_; }

    // The parent's ends of the piped streams, or std::nullopt when that stream was not piped or was taken.
    std::optional<PipeEnd> take_stdin();
    std::optional<PipeEnd> take_stdout();
    std::optional<PipeEnd> take_stderr();
    PipeEnd* stdin_pipe() { return stdin_.is_open() ? &stdin_ : nullptr; }
    PipeEnd* stdout_pipe() { return stdout_.is_open() ? &stdout_ : nullptr; }
    PipeEnd* stderr_pipe() { return stderr_.is_open() ? &stderr_ : nullptr; }

    // Ends the process at once (SIGKILL / TerminateProcess). Killing a process that already ended is not an error.
    std::expected<void, ProcessError> kill();
    // Blocks until the process ends.
    std::expected<ExitStatus, ProcessError> wait();
    // The exit status when the process has ended, without blocking.
    std::optional<ExitStatus> try_wait();
    // Waits at most `limit`; std::nullopt when the process is still running.
    std::optional<ExitStatus> wait_for(std::chrono::milliseconds limit);

    // Gives the process up without killing it: its pipes are closed here and, on Linux, a background thread reaps
    // it when it ends so that no zombie stays behind. The handle is empty afterwards.
    void release();

private:
    Process() = default;

    long pid_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#endif
    std::optional<ExitStatus> status_;
    PipeEnd stdin_;
    PipeEnd stdout_;
    PipeEnd stderr_;
};

// Builds the Windows command line for an argument vector (the quoting rules the C runtime's parser undoes).
// Exposed for tests; used only by the Windows half.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace helvo
