#include "common/process.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace helvo {

// ---------------------------------------------------------------------------------------------------------------
// Parts shared by both platforms

PipeEnd::PipeEnd(PipeEnd&& other) noexcept : native_(std::exchange(other.native_, PipeEnd{}.native_)) {}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
    if (this != &other) {
        close();
        native_ = std::exchange(other.native_, PipeEnd{}.native_);
    }
    return *this;
}

PipeEnd::~PipeEnd() { close(); }

LineReader::LineReader(PipeEnd& pipe, std::size_t buffer_size)
    : pipe_(pipe), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

std::expected<std::optional<std::string>, ProcessError> LineReader::next() {
    std::string line;
    bool have_bytes = false;
    for (;;) {
        if (begin_ < end_) {
            const char* first = buffer_.data() + begin_;
            const char* last = buffer_.data() + end_;
            const char* newline = std::find(first, last, '\n');
            line.append(first, newline);
            have_bytes = true;
            if (newline != last) {
                begin_ += static_cast<std::size_t>(newline - first) + 1;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            begin_ = end_ = 0;
        }
        if (eof_) {
            if (have_bytes) return line;
            return std::optional<std::string>{};
        }
        auto got = pipe_.read_some(buffer_);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) {
            eof_ = true;
        } else {
            begin_ = 0;
            end_ = *got;
        }
    }
}

std::string ExitStatus::describe() const {
    if (signal != 0) return "signal " + std::to_string(signal);
    return "exit code " + std::to_string(code);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
#ifdef _WIN32
      handle_(std::exchange(other.handle_, nullptr)),
#endif
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, 0);
#ifdef _WIN32
        handle_ = std::exchange(other.handle_, nullptr);
#endif
        status_ = std::exchange(other.status_, std::nullopt);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

Process::~Process() { release(); }

namespace {
std::optional<PipeEnd> take_pipe(PipeEnd& pipe) {
    if (!pipe.is_open()) return std::nullopt;
    return std::optional<PipeEnd>(std::move(pipe));
}
}  // namespace

std::optional<PipeEnd> Process::take_stdin() { return take_pipe(stdin_); }
std::optional<PipeEnd> Process::take_stdout() { return take_pipe(stdout_); }
std::optional<PipeEnd> Process::take_stderr() { return take_pipe(stderr_); }

namespace {
// Quotes one argument so that the C runtime's command-line parser gives it back unchanged: backslashes are literal
// except before a double quote, where they are doubled and the quote escaped.
void append_quoted_argument(std::string& out, std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        out += arg;
        return;
    }
    out += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
}
}  // namespace

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    // The program name is parsed up to the next quote without backslash rules; a path cannot hold a quote.
    if (program.find_first_of(" \t") != std::string_view::npos || program.empty()) {
        line += '"';
        line += program;
        line += '"';
    } else {
        line += program;
    }
    for (const auto& arg : args) {
        line += ' ';
        append_quoted_argument(line, arg);
    }
    return line;
}

#ifndef _WIN32
// ---------------------------------------------------------------------------------------------------------------
// Linux

namespace {

ProcessError errno_error(int code) { return ProcessError{code, std::strerror(code)}; }

void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// A descriptor at 0, 1 or 2 (possible when this process was started with a closed standard stream) would be
// dup2'ed onto itself in the child, which keeps its close-on-exec flag; move such ends above 2 first.
bool lift_above_stdio(int& fd) {
    if (fd > 2) return true;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    ::close(fd);
    fd = moved;
    return true;
}

struct PipePair {
    int read = -1;
    int write = -1;
    ~PipePair() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

std::expected<void, ProcessError> make_pipe(PipePair& pair) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno_error(errno));
    pair.read = fds[0];
    pair.write = fds[1];
    if (!lift_above_stdio(pair.read) || !lift_above_stdio(pair.write)) return std::unexpected(errno_error(errno));
    return {};
}

ExitStatus status_from_wait(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
        status.code = 128 + status.signal;
    }
    return status;
}

}  // namespace

bool PipeEnd::is_open() const { return native_ >= 0; }

void PipeEnd::close() {
    if (native_ >= 0) {
        ::close(native_);
        native_ = -1;
    }
}

std::expected<std::size_t, ProcessError> PipeEnd::read_some(std::span<char> buffer) {
    if (native_ < 0) return std::unexpected(errno_error(EBADF));
    for (;;) {
        ssize_t got = ::read(native_, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{native_, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return std::unexpected(errno_error(errno));
    }
}

std::expected<void, ProcessError> PipeEnd::write_all(std::string_view bytes) {
    if (native_ < 0) return std::unexpected(errno_error(EBADF));
    while (!bytes.empty()) {
        ssize_t put = ::write(native_, bytes.data(), bytes.size());
        if (put >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{native_, POLLOUT, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return std::unexpected(errno_error(errno));
    }
    return {};
}

Environment current_environment() {
    Environment env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto eq = text.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return env;
}

std::expected<Process, ProcessError> Process::spawn(const ProcessSpec& spec) {
    ignore_sigpipe_once();

    PipePair in, out, err;
    posix_spawn_file_actions_t actions;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return std::unexpected(errno_error(rc));
    struct ActionsGuard {
        posix_spawn_file_actions_t* a;
        ~ActionsGuard() { posix_spawn_file_actions_destroy(a); }
    } actions_guard{&actions};

    // Wires one standard stream: the child's end of a new pipe, /dev/null, or (inherit) nothing to do.
    auto wire = [&](StdioMode mode, int target, PipePair& pair, bool child_reads) -> std::expected<void, ProcessError> {
        int rc = 0;
        switch (mode) {
            case StdioMode::inherit: return {};
            case StdioMode::null:
                rc = posix_spawn_file_actions_addopen(&actions, target, "/dev/null", child_reads ? O_RDONLY : O_WRONLY,
                                                      0);
                break;
            case StdioMode::pipe: {
                if (auto made = make_pipe(pair); !made) return made;
                rc = posix_spawn_file_actions_adddup2(&actions, child_reads ? pair.read : pair.write, target);
                break;
            }
        }
        if (rc != 0) return std::unexpected(errno_error(rc));
        return {};
    };
    if (auto r = wire(spec.stdin_mode, 0, in, true); !r) return std::unexpected(r.error());
    if (auto r = wire(spec.stdout_mode, 1, out, false); !r) return std::unexpected(r.error());
    if (auto r = wire(spec.stderr_mode, 2, err, false); !r) return std::unexpected(r.error());
    // Descriptors that other code opened without close-on-exec stay out of the child too: an inherited pipe end
    // would keep some other child's input open after its owner closed it.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3); rc != 0)
        return std::unexpected(errno_error(rc));
    if (!spec.working_dir.empty()) {
        if (int rc = posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir.c_str()); rc != 0)
            return std::unexpected(errno_error(rc));
    }

    // The child starts with SIGPIPE at its default (we ignore it here) and nothing blocked.
    posix_spawnattr_t attr;
    if (int rc = posix_spawnattr_init(&attr); rc != 0) return std::unexpected(errno_error(rc));
    struct AttrGuard {
        posix_spawnattr_t* a;
        ~AttrGuard() { posix_spawnattr_destroy(a); }
    } attr_guard{&attr};
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.reserve(spec.args.size() + 2);
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (const auto& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_entries;
    std::vector<char*> envp;
    char** env_pointer = environ;
    if (spec.environment) {
        env_entries.reserve(spec.environment->size());
        for (const auto& [name, value] : *spec.environment) env_entries.push_back(name + "=" + value);
        for (auto& entry : env_entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        env_pointer = envp.data();
    }

    pid_t pid = 0;
    int rc = spec.search_path ? ::posix_spawnp(&pid, spec.program.c_str(), &actions, &attr, argv.data(), env_pointer)
                              : ::posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), env_pointer);
    if (rc != 0) return std::unexpected(errno_error(rc));

    Process process;
    process.pid_ = pid;
    // Keep the parent's ends; the child's ends close with the PipePairs.
    if (in.write >= 0) process.stdin_ = PipeEnd(std::exchange(in.write, -1));
    if (out.read >= 0) process.stdout_ = PipeEnd(std::exchange(out.read, -1));
    if (err.read >= 0) process.stderr_ = PipeEnd(std::exchange(err.read, -1));
    return process;
}

std::expected<void, ProcessError> Process::kill() {
    if (pid_ <= 0 || status_) return {};
    if (::kill(static_cast<pid_t>(pid_), SIGKILL) != 0 && errno != ESRCH) return std::unexpected(errno_error(errno));
    return {};
}

std::expected<ExitStatus, ProcessError> Process::wait() {
    if (status_) return *status_;
    if (pid_ <= 0) return std::unexpected(errno_error(ECHILD));
    int raw = 0;
    for (;;) {
        pid_t got = ::waitpid(static_cast<pid_t>(pid_), &raw, 0);
        if (got == static_cast<pid_t>(pid_)) break;
        if (got < 0 && errno == EINTR) continue;
        return std::unexpected(errno_error(errno));
    }
    status_ = status_from_wait(raw);
    return *status_;
}

std::optional<ExitStatus> Process::try_wait() {
    if (status_ || pid_ <= 0) return status_;
    int raw = 0;
    pid_t got = ::waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG);
    if (got == static_cast<pid_t>(pid_)) status_ = status_from_wait(raw);
    return status_;
}

std::optional<ExitStatus> Process::wait_for(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (auto done = try_wait()) return done;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(10'000));
    }
}

void Process::release() {
    stdin_.close();
    stdout_.close();
    stderr_.close();
    if (pid_ > 0 && !status_) {
        pid_t pid = static_cast<pid_t>(pid_);
        try {
            std::thread([pid] {
                int raw = 0;
                while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
            }).detach();
        } catch (...) {
            // No thread to spare: the child becomes a zombie until this process ends, which is harmless.
        }
    }
    pid_ = 0;
    status_.reset();
}

#else
// ---------------------------------------------------------------------------------------------------------------
// Windows

namespace {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

ProcessError win_error(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer != nullptr) {
        message = narrow(std::wstring_view(buffer, length));
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    }
    if (buffer != nullptr) ::LocalFree(buffer);
    if (message.empty()) message = "Windows error " + std::to_string(code);
    return ProcessError{static_cast<int>(code), message};
}

ProcessError last_error() { return win_error(::GetLastError()); }

struct OwnedHandle {
    HANDLE h = nullptr;
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
    HANDLE release() { return std::exchange(h, nullptr); }
};

// Upper-case comparison of names, the order Windows expects in an environment block.
bool env_name_less(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

std::wstring environment_block(const Environment& env) {
    std::vector<std::pair<std::wstring, std::wstring> > entries;
    entries.reserve(env.size());
    for (const auto& [name, value] : env) entries.emplace_back(widen(name), widen(value));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return env_name_less(a.first, b.first); });
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name;
        block += L'=';
        block += value;
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

}  // namespace

bool PipeEnd::is_open() const { return native_ != nullptr && native_ != INVALID_HANDLE_VALUE; }

void PipeEnd::close() {
    if (is_open()) ::CloseHandle(native_);
    native_ = nullptr;
}

std::expected<std::size_t, ProcessError> PipeEnd::read_some(std::span<char> buffer) {
    if (!is_open()) return std::unexpected(win_error(ERROR_INVALID_HANDLE));
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!::ReadFile(native_, buffer.data(), want, &got, nullptr)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
        return std::unexpected(win_error(code));
    }
    return static_cast<std::size_t>(got);
}

std::expected<void, ProcessError> PipeEnd::write_all(std::string_view bytes) {
    if (!is_open()) return std::unexpected(win_error(ERROR_INVALID_HANDLE));
    while (!bytes.empty()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(native_, bytes.data(), want, &put, nullptr)) return std::unexpected(last_error());
        bytes.remove_prefix(put);
    }
    return {};
}

Environment current_environment() {
    Environment env;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr) return env;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Names may begin with '=' (the per-drive current folders); the separator is the first '=' after that.
        auto eq = text.find(L'=', 1);
        if (eq == std::wstring_view::npos) continue;
        env.emplace(narrow(text.substr(0, eq)), narrow(text.substr(eq + 1)));
    }
    ::FreeEnvironmentStringsW(block);
    return env;
}

std::expected<Process, ProcessError> Process::spawn(const ProcessSpec& spec) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle child_ends[3];
    OwnedHandle parent_ends[3];
    const StdioMode modes[3] = {spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
    const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

    auto open_null = [&](int i) -> bool {
        child_ends[i].h = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inheritable, OPEN_EXISTING, 0, nullptr);
        return child_ends[i].h != INVALID_HANDLE_VALUE;
    };
    for (int i = 0; i < 3; ++i) {
        switch (modes[i]) {
            case StdioMode::pipe: {
                HANDLE read_end = nullptr, write_end = nullptr;
                if (!::CreatePipe(&read_end, &write_end, &inheritable, 0)) return std::unexpected(last_error());
                child_ends[i].h = i == 0 ? read_end : write_end;
                parent_ends[i].h = i == 0 ? write_end : read_end;
                ::SetHandleInformation(parent_ends[i].h, HANDLE_FLAG_INHERIT, 0);
                break;
            }
            case StdioMode::null:
                if (!open_null(i)) return std::unexpected(last_error());
                break;
            case StdioMode::inherit: {
                HANDLE own = ::GetStdHandle(std_ids[i]);
                HANDLE copy = nullptr;
                if (own != nullptr && own != INVALID_HANDLE_VALUE &&
                    ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                                      DUPLICATE_SAME_ACCESS)) {
                    child_ends[i].h = copy;
                } else if (!open_null(i)) {  // a GUI process has no standard handles to pass on
                    return std::unexpected(last_error());
                }
                break;
            }
        }
    }

    // Only the three standard handles are inherited, not every inheritable handle of this process.
    HANDLE inherit_list[3] = {child_ends[0].h, child_ends[1].h, child_ends[2].h};
    SIZE_T attr_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<unsigned char> attr_storage(attr_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attr_size)) return std::unexpected(last_error());
    struct AttrGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST a;
        ~AttrGuard() { ::DeleteProcThreadAttributeList(a); }
    } attr_guard{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit_list,
                                     sizeof(inherit_list), nullptr, nullptr))
        return std::unexpected(last_error());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_ends[0].h;
    startup.StartupInfo.hStdOutput = child_ends[1].h;
    startup.StartupInfo.hStdError = child_ends[2].h;
    startup.lpAttributeList = attributes;

    std::wstring command_line = widen(windows_command_line(spec.program, spec.args));
    std::wstring application = widen(spec.program);
    std::wstring working_dir = widen(spec.working_dir);
    std::wstring env_block;
    if (spec.environment) env_block = environment_block(*spec.environment);

    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (!::CreateProcessW(spec.search_path ? nullptr : application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          flags, spec.environment ? env_block.data() : nullptr,
                          working_dir.empty() ? nullptr : working_dir.c_str(), &startup.StartupInfo, &info))
        return std::unexpected(last_error());
    ::CloseHandle(info.hThread);

    Process process;
    process.pid_ = static_cast<long>(info.dwProcessId);
    process.handle_ = info.hProcess;
    if (parent_ends[0].h) process.stdin_ = PipeEnd(parent_ends[0].release());
    if (parent_ends[1].h) process.stdout_ = PipeEnd(parent_ends[1].release());
    if (parent_ends[2].h) process.stderr_ = PipeEnd(parent_ends[2].release());
    return process;
}

std::expected<void, ProcessError> Process::kill() {
    if (handle_ == nullptr || status_) return {};
    if (!::TerminateProcess(handle_, 1)) {
        DWORD code = ::GetLastError();
        // Terminating a process that already ended reports access denied.
        if (::WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) return {};
        return std::unexpected(win_error(code));
    }
    return {};
}

namespace {
ExitStatus exit_status_of(HANDLE handle) {
    DWORD code = 0;
    ::GetExitCodeProcess(handle, &code);
    return ExitStatus{static_cast<int>(code), 0};
}
}  // namespace

std::expected<ExitStatus, ProcessError> Process::wait() {
    if (status_) return *status_;
    if (handle_ == nullptr) return std::unexpected(win_error(ERROR_INVALID_HANDLE));
    if (::WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) return std::unexpected(last_error());
    status_ = exit_status_of(handle_);
    return *status_;
}

std::optional<ExitStatus> Process::try_wait() { return wait_for(std::chrono::milliseconds(0)); }

std::optional<ExitStatus> Process::wait_for(std::chrono::milliseconds limit) {
    if (status_ || handle_ == nullptr) return status_;
    auto ms = std::clamp<long long>(limit.count(), 0, INFINITE - 1);
    if (::WaitForSingleObject(handle_, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) status_ = exit_status_of(handle_);
    return status_;
}

void Process::release() {
    stdin_.close();
    stdout_.close();
    stderr_.close();
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
    pid_ = 0;
    status_.reset();
}

#endif

}  // namespace helvo
