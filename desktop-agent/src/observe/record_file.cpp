#include "observe/record_file.h"

#include "platform/files.h"

namespace helvo::agent {

std::expected<std::unique_ptr<RecordFile>, AgentError> RecordFile::create_new(const std::string& path) {
    // The system reads a path up to its first NUL: such a path names another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return std::unexpected(AgentError::make(ErrorCode::BadRequest, "recordPath NUL karakteri içeremez."));
    }
    const auto handle = platform::create_new_file(path);
    if (!handle) {
        switch (handle.error()) {
            case platform::CreateFailure::exists:
                return std::unexpected(AgentError::make(ErrorCode::BadRequest, record_exists_message));
            case platform::CreateFailure::access_denied:
                return std::unexpected(AgentError::make(ErrorCode::AccessDenied, record_access_message));
            case platform::CreateFailure::other: break;
        }
        return std::unexpected(AgentError::make(ErrorCode::Backend, record_open_failed_message));
    }
    return std::unique_ptr<RecordFile>(new RecordFile(path, *handle));
}

RecordFile::~RecordFile() { close(); }

void RecordFile::close() {
    if (handle_ == platform::no_file) return;
    platform::close_file(handle_);
    handle_ = platform::no_file;
}

bool RecordFile::write_line(std::string_view line) {
    if (handle_ == platform::no_file) return false;
    // One write for the line and its end, so a reader never sees a line without its "\n" for long.
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.push_back('\n');
    return platform::write_all(handle_, bytes);
}

bool RecordFile::write_ended_line(std::string_view line) {
    return handle_ != platform::no_file && platform::write_all(handle_, line);
}

void RecordFile::close_and_remove() {
    close();
    platform::remove_file(path_);
}

}  // namespace helvo::agent
