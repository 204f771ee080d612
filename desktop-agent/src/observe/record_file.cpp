#include "observe/record_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/utf8.h"

namespace helvo::agent {

namespace {

#ifdef _WIN32
const intptr_t no_handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

std::wstring wide(std::string_view text) {
    const std::u16string utf16 = utf8::to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}
#else
constexpr intptr_t no_handle = -1;
#endif

bool write_all(intptr_t handle, std::string_view bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
#else
        const ssize_t written = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
#endif
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::expected<std::unique_ptr<RecordFile>, AgentError> RecordFile::create_new(const std::string& path) {
    // The system reads a path up to its first NUL: such a path names another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, "recordPath NUL karakteri içeremez."));
    }
#ifdef _WIN32
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return std::unexpected(AgentError::make(ErrorCode::BadRequest, record_exists_message));
        }
        if (error == ERROR_ACCESS_DENIED) {
            return std::unexpected(AgentError::make(ErrorCode::AccessDenied, record_access_message));
        }
        return std::unexpected(AgentError::make(ErrorCode::Backend, record_open_failed_message));
    }
    return std::unique_ptr<RecordFile>(new RecordFile(path, reinterpret_cast<intptr_t>(handle)));
#else
    // O_EXCL with O_CREAT fails on anything at the path, a symbolic link included (it is not followed). Owner
    // only: the lines describe a patient's screen even with their texts masked.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return std::unexpected(AgentError::make(ErrorCode::BadRequest, record_exists_message));
        if (errno == EACCES || errno == EPERM) {
            return std::unexpected(AgentError::make(ErrorCode::AccessDenied, record_access_message));
        }
        return std::unexpected(AgentError::make(ErrorCode::Backend, record_open_failed_message));
    }
    return std::unique_ptr<RecordFile>(new RecordFile(path, fd));
#endif
}

RecordFile::~RecordFile() { close(); }

void RecordFile::close() {
    if (handle_ == no_handle) return;
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    ::close(static_cast<int>(handle_));
#endif
    handle_ = no_handle;
}

bool RecordFile::write_line(std::string_view line) {
    if (handle_ == no_handle) return false;
    // One write for the line and its end, so a reader never sees a line without its "\n" for long.
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.push_back('\n');
    return write_all(handle_, bytes);
}

bool RecordFile::write_ended_line(std::string_view line) { return handle_ != no_handle && write_all(handle_, line); }

void RecordFile::close_and_remove() {
    close();
#ifdef _WIN32
    (void)DeleteFileW(wide(path_).c_str());
#else
    (void)::unlink(path_.c_str());
#endif
}

}  // namespace helvo::agent
