#include "stdin_reader.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/json.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "logging.h"
#include "protocol.h"

namespace helvo::agent {

long FdSource::read(char* buffer, std::size_t size) {
    for (;;) {
#ifdef _WIN32
        const long n = ::_read(fd_, buffer, static_cast<unsigned>(size));
#else
        const long n = static_cast<long>(::read(fd_, buffer, size));
#endif
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EBADF) return 0;  // no standard input at all: nothing to read
        return -1;
    }
}

bool is_drive_stop_line(std::string_view line) {
    auto value = json::parse(line, {.max_depth = request_max_depth});
    if (!value || !value->is_object()) return false;
    const auto type = value->find("type");
    return type != value->end() && type->is_string() && type->get_ref<const std::string&>() == "drive.stop";
}

std::string prepare_line(std::string_view raw) {
    const std::string decoded = utf8::decode_lossy(raw);
    return std::string(unicode::trim_white_space(decoded));
}

void read_stdin_lines(LineSender lines, std::unique_ptr<ByteSource> input, std::shared_ptr<DriveControl> drive) {
    run_thread_body("stdin", [&] {
        std::string buffer(stdin_buffer_size, '\0');
        std::size_t pos = 0;
        std::size_t len = 0;
        std::string line;
        for (;;) {
            line.clear();
            bool got_newline = false;
            bool failed = false;
            while (!got_newline) {
                if (pos == len) {
                    const long n = input->read(buffer.data(), buffer.size());
                    if (n < 0) {
                        failed = true;
                        break;
                    }
                    if (n == 0) break;
                    pos = 0;
                    len = static_cast<std::size_t>(n);
                }
                const std::string_view available(buffer.data() + pos, len - pos);
                const auto nl = available.find('\n');
                const std::size_t take = nl == std::string_view::npos ? available.size() : nl + 1;
                line.append(available.substr(0, take));
                pos += take;
                got_newline = nl != std::string_view::npos;
            }
            if (failed) {
                log_error("helvo_desktop_agent::stdin", "stdin okunamadı, ajan çıkıyor");
                (void)lines.send(std::nullopt);
                return;
            }
            if (line.empty()) {  // nothing appended: the end of input
                (void)lines.send(std::nullopt);
                return;
            }
            std::string trimmed = prepare_line(line);
            if (trimmed.empty()) continue;
            if (is_drive_stop_line(trimmed)) drive->stopped.store(true, std::memory_order_seq_cst);
            if (!lines.send(std::move(trimmed))) return;
        }
    });
}

}  // namespace helvo::agent
