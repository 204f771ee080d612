#include "services/packages/packages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>
#include <zip.h>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/path_id.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "platform/known_folders.h"
#include "services/user_data/output_roots.h"
#include "services/packages/package_dirs.h"
#include "services/user_data/storage.h"

namespace helvo::services::packages {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now; the error of close() (a late write error) as errno, 0 when fine.
    int close_now() {
        int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::expected<void, int> write_all_bytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

// Creates or truncates a regular file for writing; never follows a link at the name.
std::expected<int, int> open_for_writing(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(errno);
    return fd;
}

// Copies one file's bytes (a link at the source is followed, one at the target is not). Only a regular file is
// copied (services::open_regular_file): anything else is refused before the target is made.
std::expected<void, std::string> copy_file_over(const fs::path& source, const fs::path& target) {
    auto source_fd = user_data::open_regular_file(source);
    if (!source_fd) {
        const std::error_code error = source_fd.error();
        if (error == std::errc::is_a_directory || error == std::errc::invalid_argument) {
            return std::unexpected(
                std::string("the source path is neither a regular file nor a symlink to a regular file"));
        }
        return std::unexpected(os_error_text(error));
    }
    Fd in(*source_fd);
    auto opened = open_for_writing(target);
    if (!opened) return std::unexpected(errno_text(opened.error()));
    Fd out(*opened);
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        if (got == 0) break;
        if (auto written = write_all_bytes(out.get(), buffer.data(), static_cast<std::size_t>(got)); !written) {
            return std::unexpected(errno_text(written.error()));
        }
    }
    if (int error = out.close_now(); error != 0) return std::unexpected(errno_text(error));
    return {};
}

// "<prefix><pid>-<uuid>": the writer's process id lets a later start tell a folder left by a killed install from
// one that another running process is still filling.
std::expected<fs::path, std::string> unique_beside(const fs::path& dir, std::string_view prefix) {
    auto id = new_uuid_v4();
    if (!id) return std::unexpected(id.error().message);
    return dir / fmt::format("{}{}-{}", prefix, ::getpid(), format_uuid(*id));
}

// ---- ZIP reading

std::string zip_code_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

const std::string too_big_text = "Paket çok büyük (en fazla 50000 dosya, 512 MiB)";

// Counts unpacked bytes across all entries, so that neither a lying header nor many entries get past the limit.
class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t limit) : left_(limit) {}
    bool take(std::uint64_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }

private:
    std::uint64_t left_;
};

enum class ReadFailure { io, too_big };

// Reads an open entry to its end (the checksum is tested at the end), handing each chunk to `sink`.
template <class Sink>
std::expected<void, std::pair<ReadFailure, std::string>> read_entry(zip_file_t* entry, ByteBudget& budget,
                                                                    Sink&& sink) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
        if (got < 0) return std::unexpected(std::pair{ReadFailure::io, std::string(zip_file_strerror(entry))});
        if (got == 0) return {};
        if (!budget.take(static_cast<std::uint64_t>(got))) {
            return std::unexpected(std::pair{ReadFailure::too_big, too_big_text});
        }
        if (auto sunk = sink(buffer.data(), static_cast<std::size_t>(got)); !sunk) {
            return std::unexpected(std::pair{ReadFailure::io, sunk.error()});
        }
    }
}

bool is_directory_entry(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

// An entry name may only place a file inside `base`: not absolute, no "..", and its folder inside `base`
// component by component. Both "/" and "\" separate folders. Gives the target path.
std::optional<fs::path> entry_target(const fs::path& base, std::string_view name) {
    if (name.starts_with('/') || name.starts_with('\\') || is_drive_designation(name)) return std::nullopt;
    if (name.find("..") != std::string_view::npos) return std::nullopt;
    std::string relative(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::path target = base / relative;
    fs::path folder = target.has_parent_path() ? target.parent_path() : target;
    if (!path_within(folder, base)) return std::nullopt;
    return target;
}

std::expected<void, std::string> check_archive_size(zip_t* archive, zip_int64_t entries, const HlvLimits& limits) {
    if (static_cast<std::uint64_t>(entries) > limits.max_entries) return std::unexpected(too_big_text);
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0) continue;
        if (!(info.valid & ZIP_STAT_SIZE)) continue;
        if (info.size > limits.max_total_bytes - std::min(declared, limits.max_total_bytes)) {
            return std::unexpected(too_big_text);
        }
        declared += info.size;
    }
    return {};
}

// The file an entry name lands on, as Windows resolves and compares it: "\\" and "/" alike, empty and "." steps
// dropped, dots and blanks at the end of a step dropped, letters in either case alike (Unicode upper case; a name
// that is not UTF-8 has its ASCII letters folded only).
std::string windows_name_key(std::string_view name) {
    std::string joined;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = name.size();
        std::string_view step = name.substr(begin, end - begin);
        if (step != "." && step != "..") {
            while (!step.empty() && (step.back() == '.' || step.back() == ' ')) step.remove_suffix(1);
        }
        if (!step.empty() && step != ".") {
            if (!joined.empty()) joined += '/';
            joined += step;
        }
        begin = end + 1;
    }
    if (utf8::is_valid(joined)) return unicode::to_upper(joined);
    for (char& c : joined) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return joined;
}

// Two file entries that would land on one file (on Windows) make the archive ambiguous: a check may read one and
// the extraction keep the other. Directory entries carry nothing and may repeat.
std::expected<void, std::string> check_distinct_entry_names(zip_t* archive, zip_int64_t entries) {
    std::unordered_map<std::string, std::string> seen;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw_name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (raw_name == nullptr) continue;  // the extraction reports it
        const std::string_view name(raw_name);
        if (is_directory_entry(name)) continue;
        auto [it, inserted] = seen.try_emplace(windows_name_key(name), name);
        if (!inserted) {
            return std::unexpected(
                fmt::format("Geçersiz paket: aynı adı taşıyan iki dosya var: {} ve {}", it->second, name));
        }
    }
    return {};
}

std::string io_failure(const std::pair<ReadFailure, std::string>& failure) {
    return failure.first == ReadFailure::too_big ? failure.second : "IO hatası: " + failure.second;
}

// Writes every file entry below `base`, in archive order.
std::expected<void, std::string> extract_entries(zip_t* archive, zip_int64_t entries, const fs::path& base,
                                                 ByteBudget& budget) {
    for (zip_int64_t i = 0; i < entries; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        ZipEntry entry(zip_fopen_index(archive, index, 0));
        const char* raw_name = zip_get_name(archive, index, 0);
        if (!entry || raw_name == nullptr)
            return std::unexpected("Geçersiz zip: " + std::string(zip_strerror(archive)));
        const std::string_view name(raw_name);
        if (is_directory_entry(name)) continue;
        auto target = entry_target(base, name);
        if (!target) return std::unexpected(fmt::format("Güvenlik: path traversal denemesi ({})", name));

        std::error_code ec;
        fs::create_directories(target->parent_path(), ec);
        if (ec) return std::unexpected("IO hatası: " + os_error_text(ec));
        // Every entry becomes a regular file, whatever the archive says it is: a link entry's text is its content.
        auto opened = open_for_writing(*target);
        if (!opened) return std::unexpected("IO hatası: " + errno_text(opened.error()));
        Fd out(*opened);
        auto read = read_entry(entry.get(), budget,
                               [&](const char* data, std::size_t size) -> std::expected<void, std::string> {
                                   if (auto written = write_all_bytes(out.get(), data, size); !written)
                                       return std::unexpected(errno_text(written.error()));
                                   return {};
                               });
        if (!read) return std::unexpected(io_failure(read.error()));
        if (int error = out.close_now(); error != 0) return std::unexpected("IO hatası: " + errno_text(error));
    }
    return {};
}

}  // namespace

// ---- store root and ids

std::optional<fs::path> automations_root() {
    auto profile = platform::profile_dir();
    if (!profile) return std::nullopt;
    return *profile / ".config/helvo/automations";
}

std::expected<void, std::string> check_path_component(std::string_view id) {
    const bool one_component =
        is_path_safe_id(id) && id.find("..") == std::string_view::npos && !is_drive_designation(id);
    if (!one_component) return std::unexpected("Güvensiz paket id: " + shown_id(id));
    return {};
}

std::expected<void, std::string> copy_dir_recursive(const fs::path& source, const fs::path& target,
                                                    std::span<const std::string_view> skipped_folders,
                                                    SourceLinks links) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(os_error_text(ec));
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        auto type = it->symlink_status(ec).type();
        if (ec) return std::unexpected(os_error_text(ec));
        if (type == fs::file_type::directory) {
            const fs::path name = from.filename();
            if (std::find(skipped_folders.begin(), skipped_folders.end(), name.native()) != skipped_folders.end()) {
                continue;
            }
            if (auto copied = copy_dir_recursive(from, to, skipped_folders, links); !copied) return copied;
        } else if (type == fs::file_type::symlink && links == SourceLinks::keep) {
            fs::copy_symlink(from, to, ec);
            if (ec) return std::unexpected(os_error_text(ec));
        } else if (auto copied = copy_file_over(from, to); !copied) {
            return copied;
        }
    }
    if (ec) return std::unexpected(os_error_text(ec));
    return {};
}

// ---- manifest

std::optional<std::string> manifest_id(const nlohmann::json& manifest) {
    if (!manifest.is_object()) return std::nullopt;
    auto id = manifest.find("id");
    if (id == manifest.end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

nlohmann::ordered_json manifest_summary(const nlohmann::json& manifest, const std::string& id) {
    auto text_or = [&](const char* key, nlohmann::ordered_json fallback) -> nlohmann::ordered_json {
        if (manifest.is_object()) {
            auto it = manifest.find(key);
            if (it != manifest.end() && it->is_string()) return it->get<std::string>();
        }
        return fallback;
    };
    nlohmann::ordered_json out;
    out["id"] = id;
    out["name"] = text_or("name", "(adı yok)");
    out["version"] = text_or("version", "0.0.0");
    out["description"] = text_or("description", "");
    out["icon"] = text_or("icon", nullptr);
    out["output"] = text_or("output", nullptr);
    if (manifest.is_object()) {
        if (auto schema = manifest.find("configSchema"); schema != manifest.end()) {
            out["configSchema"] = nlohmann::ordered_json::parse(schema->dump());
        }
    }
    return out;
}

std::expected<std::string, std::string> read_utf8_file(const fs::path& path) {
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes) return std::unexpected(os_error_text(bytes.error()));
    if (!utf8::is_valid(*bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return std::move(*bytes);
}

std::expected<nlohmann::json, std::string> read_manifest_file(const fs::path& manifest_path) {
    auto bytes = read_utf8_file(manifest_path);
    if (!bytes) return std::unexpected(bytes.error());
    auto parsed = json::parse(*bytes);
    if (!parsed) return std::unexpected(std::string("manifest.json geçersiz JSON."));
    return std::move(*parsed);
}

// ---- swap-in install

std::expected<fs::path, std::string> staging_dir_beside(const fs::path& package_dir) {
    return unique_beside(package_dir.parent_path(), ".helvo-new-");
}

std::expected<void, SwapError> swap_in_package(const fs::path& staged, const fs::path& package_dir) {
    std::error_code ec;
    std::optional<fs::path> aside;
    if (fs::symlink_status(package_dir, ec).type() != fs::file_type::not_found && !ec) {
        // Where the file system can exchange two names in one step, the package folder is never missing, so a
        // process killed here leaves a whole package in place and only a stale staging folder to sweep.
        if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, package_dir.c_str(), RENAME_EXCHANGE) == 0) {
            fs::remove_all(staged, ec);  // the old package now
            return {};
        }
        auto name = unique_beside(package_dir.parent_path(), ".helvo-old-");
        if (!name)
            return std::unexpected(SwapError{SwapError::Step::move_aside, std::make_error_code(std::errc::io_error)});
        fs::rename(package_dir, *name, ec);
        if (ec) return std::unexpected(SwapError{SwapError::Step::move_aside, ec});
        aside = *name;
    }
    fs::rename(staged, package_dir, ec);
    if (ec) {
        std::error_code restore;
        if (aside) fs::rename(*aside, package_dir, restore);
        return std::unexpected(SwapError{SwapError::Step::move_in, ec});
    }
    if (aside) fs::remove_all(*aside, ec);
    return {};
}

std::optional<PackageTempName> parse_package_temp_name(std::string_view name) {
    for (const std::string_view prefix : package_temp_prefixes) {
        if (!name.starts_with(prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        constexpr std::size_t uuid_length = 36;
        if (rest.size() < uuid_length || !parse_uuid(rest.substr(rest.size() - uuid_length))) return std::nullopt;
        rest.remove_suffix(uuid_length);
        if (rest.empty()) return PackageTempName{std::nullopt};  // named before the writer's id was added
        if (!rest.ends_with('-')) return std::nullopt;
        rest.remove_suffix(1);
        std::uint64_t pid = 0;
        if (rest.empty() || rest.size() > 19) return std::nullopt;
        for (const char c : rest) {
            if (c < '0' || c > '9') return std::nullopt;
            pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return PackageTempName{pid};
    }
    return std::nullopt;
}

std::size_t remove_stale_package_temps(const fs::path& folder, const StaleTempOptions& options) {
    const StaleTempKind kind{[](const std::string& name) -> std::optional<std::optional<std::uint64_t>> {
                                 const auto parsed = parse_package_temp_name(name);
                                 if (!parsed) return std::nullopt;
                                 return parsed->pid;
                             },
                             true};
    return remove_stale_entries(folder, kind, options);
}

FolderCleanup::~FolderCleanup() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// ---- folder install

std::expected<std::string, std::string> install_package_folder(const std::optional<fs::path>& root,
                                                               const std::string& source_dir) {
    if (!root) return std::unexpected(std::string(user_data::home_not_found_text));
    const fs::path source(source_dir);
    if (!path_exists(source / "manifest.json")) {
        return std::unexpected(std::string("Seçilen klasörde manifest.json bulunamadı."));
    }
    auto manifest = read_manifest_file(source / "manifest.json");
    if (!manifest) return std::unexpected(manifest.error());
    auto id = manifest_id(*manifest);
    if (!id) return std::unexpected(std::string("manifest.json içinde 'id' alanı bulunamadı."));
    if (!path_exists(source / "index.js")) return std::unexpected(std::string("Seçilen klasörde index.js bulunamadı."));
    auto package_dir = package_dir_in_root(*root, *id);
    if (!package_dir) return std::unexpected(package_dir.error());

    // The new package is put together beside the installed one: its files as they stand, then the source's over
    // them. Only the swap changes the store, so the package is the old one or the new one at every moment.
    std::error_code ec;
    fs::create_directories(package_dir->parent_path(), ec);
    if (ec) return std::unexpected(os_error_text(ec));
    auto staging = staging_dir_beside(*package_dir);
    if (!staging) return std::unexpected(staging.error());
    FolderCleanup staging_cleanup(*staging);
    const auto installed = fs::symlink_status(*package_dir, ec).type();
    if (ec && installed != fs::file_type::not_found) return std::unexpected(os_error_text(ec));
    if (installed != fs::file_type::not_found) {
        if (auto copied = copy_dir_recursive(*package_dir, *staging, {}, SourceLinks::keep); !copied) {
            return std::unexpected(copied.error());
        }
    } else if (fs::create_directory(*staging, ec); ec) {
        return std::unexpected(os_error_text(ec));
    }
    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(os_error_text(ec));
        auto type = it->symlink_status(ec).type();
        if (ec) return std::unexpected(os_error_text(ec));
        if (type != fs::file_type::regular) continue;  // subfolders and links are not part of a folder install
        const fs::path target = *staging / it->path().filename();
        // A folder or link of the old package under a name the source gives a file is replaced by that file.
        if (const auto there = fs::symlink_status(target, ec).type();
            there != fs::file_type::not_found && there != fs::file_type::regular) {
            if (fs::remove_all(target, ec); ec) return std::unexpected(os_error_text(ec));
        }
        if (auto copied = copy_file_over(it->path(), target); !copied) return std::unexpected(copied.error());
    }
    if (ec) return std::unexpected(os_error_text(ec));
    if (auto swapped = swap_in_package(*staging, *package_dir); !swapped) {
        return std::unexpected(os_error_text(swapped.error().error));
    }
    staging_cleanup.release();
    return *id;
}

// ---- package file install

std::expected<std::string, std::string> install_package_file(const std::optional<fs::path>& root,
                                                             const std::string& hlv_path, const fs::path& temp_dir,
                                                             const HlvLimits& limits) {
    if (!path_exists(hlv_path)) return std::unexpected(".hlv dosyası bulunamadı: " + hlv_path);
    if (!root) return std::unexpected(std::string(user_data::home_not_found_text));
    auto temp = unique_beside(temp_dir, "helvo-hlv-");
    if (!temp) return std::unexpected("IO hatası: " + temp.error());

    auto opened = user_data::open_regular_file(hlv_path);
    if (!opened) return std::unexpected("Paket okunamadı: " + os_error_text(opened.error()));
    Fd file(*opened);
    int zip_code = 0;
    ZipArchive archive(zip_fdopen(file.get(), ZIP_RDONLY, &zip_code));
    if (!archive) return std::unexpected("Geçersiz zip: " + zip_code_text(zip_code));
    file.release();  // the archive owns the descriptor now

    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries < 0) return std::unexpected("Geçersiz zip: " + std::string(zip_strerror(archive.get())));
    if (auto sized = check_archive_size(archive.get(), entries, limits); !sized) return std::unexpected(sized.error());
    if (auto distinct = check_distinct_entry_names(archive.get(), entries); !distinct) {
        return std::unexpected(distinct.error());
    }
    ByteBudget budget(limits.max_total_bytes);

    // The manifest: the entry named exactly "manifest.json" at the archive's root.
    std::optional<zip_uint64_t> manifest_index;
    for (zip_int64_t i = 0; i < entries && !manifest_index; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (name != nullptr && std::string_view(name) == "manifest.json") manifest_index = static_cast<zip_uint64_t>(i);
    }
    ZipEntry manifest_entry(manifest_index ? zip_fopen_index(archive.get(), *manifest_index, 0) : nullptr);
    if (!manifest_entry) return std::unexpected(std::string("manifest.json bulunamadı"));
    std::string manifest_text;
    // The manifest is read on a budget of its own: its bytes are counted again when it is unpacked.
    ByteBudget manifest_budget(limits.max_total_bytes);
    auto read = read_entry(manifest_entry.get(), manifest_budget,
                           [&](const char* data, std::size_t size) -> std::expected<void, std::string> {
                               manifest_text.append(data, size);
                               return {};
                           });
    manifest_entry.reset();
    if (!read) return std::unexpected(io_failure(read.error()));
    if (!utf8::is_valid(manifest_text))
        return std::unexpected(std::string("IO hatası: stream did not contain valid UTF-8"));
    auto manifest = json::parse(manifest_text);
    if (!manifest) return std::unexpected("manifest.json parse hatası: " + manifest.error().describe());
    auto id = manifest_id(*manifest);
    if (!id) return std::unexpected(std::string("manifest.json parse hatası: id eksik"));
    if (auto format = manifest->find("packageFormat"); format != manifest->end() && format->is_string()) {
        if (format->get_ref<const std::string&>() != hlv_package_format) {
            return std::unexpected("Desteklenmeyen packageFormat: " + format->get<std::string>());
        }
    }

    std::error_code ec;
    fs::create_directories(*temp, ec);
    FolderCleanup temp_cleanup(*temp);
    if (ec) return std::unexpected("IO hatası: " + os_error_text(ec));
    if (auto extracted = extract_entries(archive.get(), entries, *temp, budget); !extracted) {
        return std::unexpected(extracted.error());
    }
    archive.reset();

    auto package_dir = package_dir_in_root(*root, *id);
    if (!package_dir) return std::unexpected(package_dir.error());

    // The new content is made complete beside the installed package before anything of the old one is touched.
    fs::create_directories(package_dir->parent_path(), ec);
    if (ec) return std::unexpected("Kopyalama başarısız: " + os_error_text(ec));
    auto staging = staging_dir_beside(*package_dir);
    if (!staging) return std::unexpected("Kopyalama başarısız: " + staging.error());
    FolderCleanup staging_cleanup(*staging);
    fs::rename(*temp, *staging, ec);
    if (ec) {
        // Another volume: copy instead.
        if (auto copied = copy_dir_recursive(*temp, *staging); !copied) {
            return std::unexpected("Kopyalama başarısız: " + copied.error());
        }
    }
    if (auto swapped = swap_in_package(*staging, *package_dir); !swapped) {
        const std::string prefix =
            swapped.error().step == SwapError::Step::move_aside ? "Eski paket silinemedi: " : "Kopyalama başarısız: ";
        return std::unexpected(prefix + os_error_text(swapped.error().error));
    }
    staging_cleanup.release();
    return *id;
}

// ---- delete and checkpoints

std::expected<void, std::string> delete_package(const std::optional<fs::path>& root, const std::string& automation_id) {
    if (!root) return std::unexpected(std::string(user_data::home_not_found_text));
    auto package_dir = package_dir_in_root(*root, automation_id);
    if (!package_dir) return std::unexpected(package_dir.error());
    std::error_code ec;
    if (fs::symlink_status(*package_dir, ec).type() == fs::file_type::not_found || ec) {
        return std::unexpected("Otomasyon bulunamadı: " + shown_id(automation_id));
    }
    fs::remove_all(*package_dir, ec);
    if (ec) return std::unexpected("Silme başarısız: " + os_error_text(ec));
    return {};
}

namespace {

std::vector<fs::path> shown_checkpoints(const fs::path& state_dir, const CheckpointFilter& shown) {
    std::vector<fs::path> files = list_checkpoints(state_dir);
    if (shown) std::erase_if(files, [&](const fs::path& file) { return !shown(file); });
    return files;
}

}  // namespace

nlohmann::ordered_json resume_state_of_files(const std::vector<fs::path>& files) {
    struct Entry {
        std::string key;
        std::optional<std::string> updated_at;
    };
    std::vector<Entry> entries;
    std::optional<std::string> latest;
    for (const fs::path& file : files) {
        Entry entry{file_stem_text(file), user_data::modified_at_rfc3339(file)};
        if (entry.updated_at && (!latest || *entry.updated_at > *latest)) latest = entry.updated_at;
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    auto checkpoints = nlohmann::ordered_json::array();
    for (const Entry& entry : entries) {
        nlohmann::ordered_json item;
        item["key"] = entry.key;
        item["updatedAt"] = entry.updated_at ? nlohmann::ordered_json(*entry.updated_at) : nullptr;
        checkpoints.push_back(std::move(item));
    }
    nlohmann::ordered_json out;
    out["hasCheckpoint"] = !entries.empty();
    out["updatedAt"] = latest ? nlohmann::ordered_json(*latest) : nullptr;
    out["checkpoints"] = std::move(checkpoints);
    return out;
}

nlohmann::ordered_json resume_state_of(const fs::path& state_dir, const CheckpointFilter& shown) {
    return resume_state_of_files(shown_checkpoints(state_dir, shown));
}

std::expected<std::uint64_t, std::string> clear_checkpoint_files(const std::vector<fs::path>& files,
                                                                 const std::optional<std::vector<std::string>>& keys) {
    if (keys) {
        for (const std::string& key : *keys) {
            if (!checkpoint_key(key + ".json")) return std::unexpected("Yarım koşu kaydı değil: " + key);
        }
    }
    std::uint64_t deleted = 0;
    for (const fs::path& file : files) {
        if (keys && std::find(keys->begin(), keys->end(), file_stem_text(file)) == keys->end()) continue;
        std::error_code ec;
        fs::remove(file, ec);
        if (ec) return std::unexpected("Yarım koşu kaydı silinemedi: " + os_error_text(ec));
        ++deleted;
    }
    return deleted;
}

std::expected<std::uint64_t, std::string> clear_checkpoints(const fs::path& state_dir,
                                                            const std::optional<std::vector<std::string>>& keys,
                                                            const CheckpointFilter& shown) {
    return clear_checkpoint_files(shown_checkpoints(state_dir, shown), keys);
}

}  // namespace helvo::services::packages
