#pragma once
// Byte sinks and sources for running agent pieces in-process.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/protocol.h"
#include "stdin_reader.h"

namespace helvo::agent::testing {

// Collects what the writer writes; can be told to fail from a given line on.
class CaptureSink final : public ByteSink {
public:
    struct Shared {
        std::mutex mutex;
        std::string text;
        int fail_from_line = -1;  // -1: never
        int lines = 0;
    };
    explicit CaptureSink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    bool write_all(std::string_view bytes) override {
        std::lock_guard lock(shared_->mutex);
        if (shared_->fail_from_line >= 0 && shared_->lines >= shared_->fail_from_line) return false;
        // A line may come in pieces (a payload written beforehand goes out between its head and its end).
        shared_->lines += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
        shared_->text.append(bytes);
        return true;
    }
    bool flush() override { return true; }

private:
    std::shared_ptr<Shared> shared_;
};

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Hands out prepared chunks, then the end of input (or a read error).
class ChunkSource final : public ByteSource {
public:
    explicit ChunkSource(std::vector<std::string> chunks, bool fail_at_end = false)
        : chunks_(std::move(chunks)), fail_at_end_(fail_at_end) {}
    long read(char* buffer, std::size_t size) override {
        if (next_ >= chunks_.size()) return fail_at_end_ ? -1 : 0;
        std::string& chunk = chunks_[next_];
        const std::size_t n = std::min(size, chunk.size());
        chunk.copy(buffer, n);
        chunk.erase(0, n);
        if (chunk.empty()) ++next_;
        return static_cast<long>(n);
    }

private:
    std::vector<std::string> chunks_;
    std::size_t next_ = 0;
    bool fail_at_end_;
};

}  // namespace helvo::agent::testing
