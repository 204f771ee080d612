#pragma once
// Sends the agent's log lines to a temporary file for the life of the object, so a test can read what was logged.

#include <cstdio>
#include <string>

#include "core/logging.h"

namespace helvo::agent::testing {

class LogCapture {
public:
    explicit LogCapture(LogLevel level = LogLevel::info) : file_(std::tmpfile()) { init_logging(level, file_); }
    ~LogCapture() {
        init_logging(LogLevel::info, stderr);
        std::fclose(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* file_;
};

}  // namespace helvo::agent::testing
