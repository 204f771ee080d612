#include "common/atomic_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace helvo {

namespace fs = std::filesystem;

namespace {

std::uint64_t wall_clock_nanos() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

std::uint64_t process_id() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

// The clock alone can repeat between threads (and between fast calls on coarse clocks): the process id and a
// per-process sequence number make every temporary name this process uses distinct.
std::string unique_suffix() {
    static std::atomic<std::uint64_t> sequence{0};
    return fmt::format("{}-{}-{}", wall_clock_nanos(), process_id(), sequence.fetch_add(1));
}

std::error_code last_error() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::system_category()};
#endif
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The writes under way, and whether the program's end holds new ones back. Never destroyed: writers on other threads
// may still be here while the process ends.
struct WriteGate {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t under_way = 0;
    bool held = false;
};

WriteGate& write_gate() {
    static WriteGate* gate = new WriteGate;
    return *gate;
}

// One write, from before its temporary is made until it is renamed or removed.
class WriteUnderWay {
public:
    WriteUnderWay() {
        WriteGate& gate = write_gate();
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return !gate.held; });
        ++gate.under_way;
    }
    ~WriteUnderWay() {
        WriteGate& gate = write_gate();
        std::lock_guard lock(gate.mutex);
        --gate.under_way;
        gate.changed.notify_all();
    }
    WriteUnderWay(const WriteUnderWay&) = delete;
    WriteUnderWay& operator=(const WriteUnderWay&) = delete;
};

#ifdef _WIN32

std::expected<void, std::error_code> write_and_flush(const fs::path& temp, std::string_view data,
                                                     const AtomicWriteOptions&) {
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    std::size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data.data() + done, chunk, &written, nullptr)) {
            const auto error = last_error();
            CloseHandle(file);
            return std::unexpected(error);
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        const auto error = last_error();
        CloseHandle(file);
        return std::unexpected(error);
    }
    if (!CloseHandle(file)) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> replace_target(const fs::path& temp, const fs::path& path) {
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_error());
    }
    return {};
}

// False when something stands at `path`.
std::expected<bool, std::error_code> place_new_target(const fs::path& temp, const fs::path& path) {
    if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
}

#else

std::expected<void, std::error_code> write_and_flush(const fs::path& temp, std::string_view data,
                                                     const AtomicWriteOptions& options) {
    const mode_t mode = options.owner_only ? 0600 : 0666;
    // O_EXCL: the name is ours alone; an existing file of that name is an error, never shared.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(last_error());
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const auto error = last_error();
            ::close(fd);
            return std::unexpected(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so a crash right after it cannot leave an empty or partial target.
    if (::fsync(fd) != 0) {
        const auto error = last_error();
        ::close(fd);
        return std::unexpected(error);
    }
    if (::close(fd) != 0) return std::unexpected(last_error());
    return {};
}

// Makes a rename in the folder of `path` durable; a failure here changes nothing about the result.
void sync_folder_of(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

std::expected<void, std::error_code> replace_target(const fs::path& temp, const fs::path& path) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return std::unexpected(last_error());
    sync_folder_of(path);
    return {};
}

// False when something stands at `path`.
std::expected<bool, std::error_code> place_new_target(const fs::path& temp, const fs::path& path) {
    int placed = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails the same way when the name is taken.
        placed = ::link(temp.c_str(), path.c_str());
        if (placed == 0) ::unlink(temp.c_str());
    }
    if (placed != 0) {
        if (errno == EEXIST) return false;
        return std::unexpected(last_error());
    }
    sync_folder_of(path);
    return true;
}

#endif

}  // namespace

fs::path atomic_temp_path(const fs::path& path, std::string_view unique) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return path.parent_path() / fmt::format("{}.tmp.{}", stem, unique);
}

namespace {

// Writes `data` to a new temporary beside `path` and hands it to `place`, which answers what the write answers; the
// temporary is removed on any failure and whenever `place` left it.
template <class Place>
auto write_through_temporary(const fs::path& path, std::string_view data, const AtomicWriteOptions& options,
                             Place place) -> decltype(place(path)) {
    const WriteUnderWay under_way;
    if (path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error) return std::unexpected(error);
    }
    const fs::path temp = atomic_temp_path(path, unique_suffix());
    if (auto written = write_and_flush(temp, data, options); !written) {
        remove_quietly(temp);
        return std::unexpected(written.error());
    }
    auto placed = place(temp);
    remove_quietly(temp);  // already gone when it was placed
    return placed;
}

}  // namespace

std::expected<void, std::error_code> write_file_atomic(const fs::path& path, std::string_view data,
                                                       const AtomicWriteOptions& options) {
    return write_through_temporary(path, data, options,
                                   [&](const fs::path& temp) { return replace_target(temp, path); });
}

std::expected<bool, std::error_code> write_new_file_atomic(const fs::path& path, std::span<const std::uint8_t> data,
                                                           const AtomicWriteOptions& options) {
    return write_through_temporary(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                   options, [&](const fs::path& temp) { return place_new_target(temp, path); });
}

bool end_atomic_writes(std::chrono::milliseconds wait) {
    WriteGate& gate = write_gate();
    std::unique_lock lock(gate.mutex);
    gate.held = true;
    return gate.changed.wait_for(lock, wait, [&] { return gate.under_way == 0; });
}

void resume_atomic_writes() {
    WriteGate& gate = write_gate();
    std::lock_guard lock(gate.mutex);
    gate.held = false;
    gate.changed.notify_all();
}

std::expected<void, std::error_code> write_file_atomic(const fs::path& path, std::span<const std::uint8_t> data,
                                                       const AtomicWriteOptions& options) {
    return write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
}

namespace {

std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<AtomicTempName> parse_atomic_temp_name(std::string_view file_name) {
    constexpr std::string_view marker = ".tmp.";
    const std::size_t at = file_name.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view unique = file_name.substr(at + marker.size());
    const std::size_t first_dash = unique.find('-');
    if (first_dash == std::string_view::npos) return std::nullopt;
    const std::size_t second_dash = unique.find('-', first_dash + 1);
    if (second_dash == std::string_view::npos) return std::nullopt;
    const auto nanos = decimal(unique.substr(0, first_dash));
    const auto pid = decimal(unique.substr(first_dash + 1, second_dash - first_dash - 1));
    const auto sequence = decimal(unique.substr(second_dash + 1));
    if (!nanos || !pid || !sequence) return std::nullopt;
    return AtomicTempName{*nanos, *pid, *sequence};
}

bool process_is_running(std::uint64_t pid) {
#ifdef _WIN32
    if (pid == 0 || pid > 0xFFFFFFFFu) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // 0 and negative ids name process groups for kill(), never one process.
    if (pid == 0 || pid > static_cast<std::uint64_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;
#endif
}

namespace {

// Removes the listed entry when it is a stale temporary of `kind`; whether it did.
bool remove_if_stale(const fs::directory_entry& entry, const StaleTempKind& kind, const StaleTempOptions& options,
                     fs::file_time_type now) {
    const auto writer = kind.writer_of(entry.path().filename().string());
    if (!writer) return false;
    // Only entries of the kind: a link, or a file where a folder is swept (and the other way round), that happens to
    // carry such a name is not ours.
    std::error_code status_error;
    const auto status = entry.symlink_status(status_error);
    if (kind.folders ? !fs::is_directory(status) : !fs::is_regular_file(status)) return false;
    std::error_code time_error;
    const auto written = fs::last_write_time(entry.path(), time_error);
    const bool too_old = !time_error && now - written > options.max_age;
    const bool writer_running = !*writer || (options.is_running && options.is_running(**writer));
    if (writer_running && !too_old) return false;
    std::error_code remove_error;
    if (kind.folders) {
        fs::remove_all(entry.path(), remove_error);  // links inside are removed, never followed
        return !remove_error;
    }
    return fs::remove(entry.path(), remove_error);
}

const StaleTempKind& atomic_temp_kind() {
    static const StaleTempKind kind{[](const std::string& name) -> std::optional<std::optional<std::uint64_t>> {
        const auto parsed = parse_atomic_temp_name(name);
        if (!parsed) return std::nullopt;
        return std::optional<std::uint64_t>(parsed->pid);
    }};
    return kind;
}

}  // namespace

std::size_t remove_stale_entries(const fs::path& folder, const StaleTempKind& kind, const StaleTempOptions& options) {
    std::size_t removed = 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        if (remove_if_stale(*it, kind, options, now)) ++removed;
    }
    return removed;
}

std::size_t remove_stale_atomic_temps(const fs::path& folder, const StaleTempOptions& options) {
    return remove_stale_entries(folder, atomic_temp_kind(), options);
}

std::size_t remove_stale_atomic_temps_below(const fs::path& folder, std::size_t levels,
                                            const StaleTempOptions& options) {
    std::size_t removed = 0;
    const auto now = fs::file_time_type::clock::now();
    std::vector<std::pair<fs::path, std::size_t>> pending{{folder, 0}};
    while (!pending.empty()) {
        auto [current, level] = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(current, error);
        if (error) continue;
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) break;
            // The listing's own entry type where the file system gives one: no look-up per entry.
            std::error_code type_error;
            if (it->is_directory(type_error) && !it->is_symlink(type_error)) {
                if (level < levels) pending.emplace_back(it->path(), level + 1);
                continue;
            }
            if (remove_if_stale(*it, atomic_temp_kind(), options, now)) ++removed;
        }
    }
    return removed;
}

std::string os_error_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}

std::string os_error_text_tr(const std::error_code& error) {
    struct Words {
        std::errc code;
        std::string_view text;
    };
    static constexpr Words words[] = {
        {std::errc::permission_denied, "erişim izni yok"},
        {std::errc::operation_not_permitted, "erişim izni yok"},
        {std::errc::read_only_file_system, "disk yalnızca okunabilir"},
        {std::errc::no_space_on_device, "diskte yer kalmadı"},
        {std::errc::no_such_file_or_directory, "dosya veya klasör bulunamadı"},
        {std::errc::not_a_directory, "yoldaki bir ad klasör değil"},
        {std::errc::is_a_directory, "dosyanın yerinde bir klasör var"},
        {std::errc::directory_not_empty, "klasör boş değil"},
        {std::errc::file_exists, "aynı adla bir dosya zaten var"},
        {std::errc::io_error, "disk okuma/yazma hatası"},
        {std::errc::too_many_files_open, "çok fazla dosya açık"},
        {std::errc::too_many_files_open_in_system, "çok fazla dosya açık"},
        {std::errc::filename_too_long, "dosya yolu çok uzun"},
        {std::errc::device_or_resource_busy, "dosya başka bir program tarafından kullanılıyor"},
        {std::errc::text_file_busy, "dosya başka bir program tarafından kullanılıyor"},
        {std::errc::too_many_symbolic_link_levels, "iç içe çok fazla bağlantı var"},
        {std::errc::invalid_argument, "geçersiz dosya"},
        {std::errc::file_too_large, "dosya çok büyük"},
        {std::errc::cross_device_link, "dosya başka bir diske taşınamıyor"},
    };
    std::string_view text = "sistem hatası";
    for (const Words& w : words) {
        if (error == w.code) {
            text = w.text;
            break;
        }
    }
    return fmt::format("{} (hata {})", text, error.value());
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

std::string errno_text(int error) { return os_error_text(std::error_code(error, std::system_category())); }

}  // namespace helvo
