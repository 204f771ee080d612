#include "commands/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "platform/desktop_launcher.h"
#include "platform/known_folders.h"
#include "services/user_data/data_dir.h"

namespace helvo::commands {

namespace {

// Closes the descriptor and removes the temporary file unless it was committed.
class TempFile {
public:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void commit() { committed_ = true; }

private:
    int fd_;
    std::string path_;
    bool committed_ = false;
};

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The temporary file's path without its suffix: the target's own path, its file name cut to whole characters
// within 200 bytes, so that a target whose name is near the system's 255-byte limit can still be written.
std::string temp_name_stem(const std::string& target) {
    constexpr std::size_t name_limit = 200;
    const std::size_t slash = target.rfind('/');
    const std::size_t name_begin = slash == std::string::npos ? 0 : slash + 1;
    if (target.size() - name_begin <= name_limit) return target;
    std::size_t end = name_begin + name_limit;
    while (end > name_begin && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
    return target.substr(0, end);
}

// The path as the file system reaches it: absolute, its existing part with links and ".." resolved, the rest
// normalised.
std::filesystem::path as_reached(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::filesystem::path reached = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : reached;
}

bool within(const std::filesystem::path& path, const std::filesystem::path& root) {
    const std::filesystem::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The local path a "file:" address names, its %XX escapes decoded; none when `text` is no such address. The path
// is taken both up to a '?' or '#' and whole, as readers of such addresses differ on them.
std::vector<std::string> file_address_paths(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return {};
    }
    std::string_view rest = text.substr(scheme.size());
    // The host ("localhost" or another machine's name) is left out: what follows is read as a local path.
    const std::size_t slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    auto decoded = [](std::string_view part) {
        std::string out;
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '%' && i + 2 < part.size() && std::isxdigit(static_cast<unsigned char>(part[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(part[i + 2]))) {
                out.push_back(static_cast<char>(std::stoi(std::string(part.substr(i + 1, 2)), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(part[i]);
            }
        }
        return out;
    };
    std::vector<std::string> paths{decoded(rest)};
    if (const std::size_t cut = rest.find_first_of("?#"); cut != std::string_view::npos)
        paths.push_back(decoded(rest.substr(0, cut)));
    return paths;
}

}  // namespace

bool inside_program_data(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path reached = as_reached(path);
    for (const std::filesystem::path& root : {platform::helvo_roaming_dir(), services::user_data::data_root()}) {
        if (within(reached, as_reached(root))) return true;
    }
    return false;
}

std::expected<void, std::string> write_text_file(const std::string& path, std::string_view content) {
    // Write through a link to the file it names, as opening the path for writing would.
    std::string target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(errno_text(EISDIR));

    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temp_path;
    const std::string temp_stem = temp_name_stem(target);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_path = fmt::format("{}.{}-{}.tmp", temp_stem, ::getpid(), counter.fetch_add(1));
        fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return std::unexpected(errno_text(errno));
    }
    if (fd < 0) return std::unexpected(errno_text(EEXIST));
    TempFile temp(fd, temp_path);

    // An existing file keeps its permission bits.
    if (exists) (void)::fchmod(temp.fd(), existing.st_mode & 07777);
    if (auto written = write_all(temp.fd(), content); !written) return written;
    if (::fsync(temp.fd()) != 0) return std::unexpected(errno_text(errno));
    if (temp.close() != 0) return std::unexpected(errno_text(errno));
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return std::unexpected(errno_text(errno));
    temp.commit();
    return {};
}

bool file_exists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

CommandOutcome cmd_write_text_file(CommandContext& ctx) {
    if (inside_program_data(ctx.args.text("filePath"))) return fail_message(program_data_path_text);
    auto written = write_text_file(ctx.args.text("filePath"), ctx.args.text("content"));
    if (!written) return fail_message(written.error());
    return answer_null();
}

CommandOutcome cmd_file_exists(CommandContext& ctx) {
    if (inside_program_data(ctx.args.text("filePath"))) return fail_message(program_data_path_text);
    return answer_json(nlohmann::json(file_exists(ctx.args.text("filePath"))));
}

CommandOutcome cmd_check_app_translocation(CommandContext&) {
    // Only a platform that runs downloaded programs from a relocated copy can say yes; this one never does.
    return answer_json(nlohmann::json(false));
}

CommandOutcome cmd_open_path(CommandContext& ctx) {
    const std::string path = ctx.args.text("filePath");
    if (inside_program_data(path)) return fail_message(program_data_path_text);
    for (const std::string& named : file_address_paths(path)) {
        if (named.find('\0') != std::string::npos) return fail_message("Yol denetim karakteri içeriyor; açılmadı.");
        if (inside_program_data(named)) return fail_message(program_data_path_text);
    }
    auto opened = platform::open_with_default_application(path);
    if (!opened) return fail_message(opened.error());
    return answer_null();
}

}  // namespace helvo::commands
