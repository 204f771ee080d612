#pragma once
// The record file of an observation: created new (never replacing or following anything already at the path),
// written one line at a time straight to the file with no buffering of ours, so that a reader sees every line
// written so far. Other programs may read it (and on Windows write and delete it) while it is open.
//
// Threading: one owner at a time (the request loop while starting, then the pump thread).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "core/protocol.h"
#include "platform/files.h"

namespace helvo::agent {

inline constexpr std::string_view record_exists_message = "Kayıt dosyası zaten var; yeni bir dosya adı verilmeli.";
inline constexpr std::string_view record_access_message =
    "Hedef uygulamaya erişilemiyor. Uygulama yönetici olarak çalışıyor olabilir.";
inline constexpr std::string_view record_open_failed_message = "Kayıt dosyası açılamadı.";
inline constexpr std::string_view record_header_failed_message = "Kayıt dosyasına yazılamadı.";

// Where the pump writes its record lines; tests put a failing one in its place.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes the line and its "\n"; false when the write failed.
    virtual bool write_line(std::string_view line) = 0;
    // The same for a line that already ends with its "\n" (a large line is not copied to add one).
    virtual bool write_ended_line(std::string_view line) {
        line.remove_suffix(1);
        return write_line(line);
    }
};

class RecordFile final : public RecordSink {
public:
    // Creates the file: BAD_REQUEST when anything exists at the path, ACCESS_DENIED on a permission failure,
    // BACKEND_ERROR otherwise.
    static std::expected<std::unique_ptr<RecordFile>, AgentError> create_new(const std::string& path);
    ~RecordFile() override;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool write_line(std::string_view line) override;
    bool write_ended_line(std::string_view line) override;
    // Closes the file and removes it; a failure to remove is ignored.
    void close_and_remove();

private:
    RecordFile(std::string path, platform::FileHandle handle) : path_(std::move(path)), handle_(handle) {}
    void close();

    std::string path_;
    platform::FileHandle handle_;
};

}  // namespace helvo::agent
