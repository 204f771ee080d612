#include "services/updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app_context.h"
#include "common/json.h"
#include "common/typed_json.h"

namespace helvo::services::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view download_prefix = ".download-";

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::builder: return "Builder";
        case ErrorKind::network: return "Network";
        case ErrorKind::status: return "Status";
        case ErrorKind::manifest: return "Manifest";
        case ErrorKind::download: return "Download";
        case ErrorKind::signature: return "Signature";
        case ErrorKind::install: return "Install";
    }
    return "Other";
}

UpdaterError error(ErrorKind kind, std::string display, std::vector<std::string> causes = {}) {
    return UpdaterError{kind, std::move(display), std::move(causes)};
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// The manifest's member as an optional text: absent and null give nothing; another kind is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     std::string_view key) {
    auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        return std::unexpected(
            fmt::format("`{}`: {}", key, typed_json::invalid_type(typed_json::found_text(*it), "a string")));
    }
    return it->get<std::string>();
}

std::expected<std::string, std::string> required_text(const nlohmann::json& object, std::string_view key) {
    auto value = optional_text(object, key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(typed_json::missing_field(key));
    return std::move(**value);
}

UpdaterError manifest_error(std::string cause) {
    return error(ErrorKind::manifest, "the release manifest could not be read", {std::move(cause)});
}

// The owner-only temporary file the package is written to; removed unless kept.
class DownloadFile {
public:
    static std::expected<DownloadFile, std::string> create(const fs::path& dir) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return std::unexpected(ec.message());
        ::chmod(dir.c_str(), 0700);
        // The writer's id in the name lets a later start tell a download in progress from one left by a kill.
        std::string pattern = (dir / fmt::format("{}{}-XXXXXX", download_prefix, ::getpid())).string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // created 0600
        if (fd < 0) return std::unexpected(os_error(errno));
        return DownloadFile(fd, pattern);
    }
    DownloadFile(DownloadFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), kept_(other.kept_) {
        other.fd_ = -1;
        other.kept_ = true;
    }
    ~DownloadFile() {
        close();
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void keep() { kept_ = true; }

private:
    DownloadFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
    bool kept_ = false;
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

services::Headers with_accept(services::Headers headers, std::string_view accept) {
    headers.emplace_back("Accept", std::string(accept));
    return headers;
}

}  // namespace

std::string UpdaterError::debug() const {
    std::string out = fmt::format("{}({}", kind_name(kind), typed_json::debug_quoted(display));
    if (!causes.empty()) {
        out += ", causes: [";
        for (std::size_t i = 0; i < causes.size(); ++i) {
            if (i) out += ", ";
            out += typed_json::debug_quoted(causes[i]);
        }
        out += "]";
    }
    return out + ")";
}

std::expected<void, UpdaterError> add_header(UpdaterConfig& config, std::string name, std::string value) {
    if (auto bad = services::check_header(name, value)) {
        return std::unexpected(error(ErrorKind::builder, "invalid header", {bad->message}));
    }
    config.headers.emplace_back(std::move(name), std::move(value));
    return {};
}

bool allowed_url(std::string_view url) {
    const std::string text = lower(url);
    if (text.starts_with("https://")) return text.size() > 8;
    if (!text.starts_with("http://")) return false;
    std::string_view authority = std::string_view(text).substr(7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::string endpoint_url(const UpdaterConfig& config) {
    std::string url = config.endpoint;
    replace_all(url, "{{target}}", config.target);
    replace_all(url, "{{arch}}", config.arch);
    replace_all(url, "{{current_version}}", config.current_version);
    return url;
}

std::size_t remove_stale_downloads(const fs::path& staging_dir, const StaleTempOptions& options) {
    const StaleTempKind kind{[](const std::string& name) -> std::optional<std::optional<std::uint64_t>> {
        if (!name.starts_with(download_prefix)) return std::nullopt;
        // ".download-<pid>-XXXXXX"; the older ".download-XXXXXX" names no writer.
        const std::string_view rest = std::string_view(name).substr(download_prefix.size());
        if (const auto dash = rest.find('-');
            dash != std::string_view::npos && dash > 0 && dash <= 10 &&
            std::all_of(rest.begin(), rest.begin() + dash, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::optional<std::uint64_t>(std::stoull(std::string(rest.substr(0, dash))));
        }
        return std::optional<std::uint64_t>();
    }};
    return remove_stale_entries(staging_dir, kind, options);
}

std::string staged_package_name(std::string_view version) { return fmt::format("helvo-{}.pkg", version); }

std::expected<void, std::string> check_signed_release(const Signature& signature, std::string_view version) {
    if (auto file = trusted_comment_field(signature, "file"); file && *file != staged_package_name(version)) {
        return std::unexpected(fmt::format("the signature is for {}, not for {}", typed_json::debug_quoted(*file),
                                           staged_package_name(version)));
    }
    if (auto signed_version = trusted_comment_field(signature, "version");
        signed_version && *signed_version != version) {
        return std::unexpected(fmt::format("the signature is for version {}, not for {}",
                                           typed_json::debug_quoted(*signed_version), version));
    }
    return {};
}

std::expected<Updater, UpdaterError> build_updater(UpdaterConfig config) {
    if (!allowed_url(endpoint_url(config))) {
        return std::unexpected(error(ErrorKind::builder, "the update endpoint must be an https address",
                                     {fmt::format("endpoint: {}", config.endpoint)}));
    }
    auto key = read_public_key(config.public_key);
    if (!key) return std::unexpected(error(ErrorKind::builder, "the update public key is not usable", {key.error()}));
    if (!parse_semantic_version(config.current_version)) {
        return std::unexpected(
            error(ErrorKind::builder, "the running version is not a semantic version", {config.current_version}));
    }
    return Updater(std::move(config), *key);
}

std::expected<std::optional<Release>, UpdaterError> Updater::check() const {
    services::Request request;
    request.url = endpoint_url(config_);
    request.headers = with_accept(config_.headers, "application/json");
    request.timeout = config_.check_timeout;
    request.max_body_bytes = config_.max_manifest_bytes;
    auto response = services::send(request);
    if (!response && response.error().kind == services::ErrorKind::too_large) {
        return std::unexpected(manifest_error(response.error().message));
    }
    if (!response) {
        return std::unexpected(
            error(ErrorKind::network, "the update server could not be reached", {response.error().message}));
    }
    if (response->status == 204) return std::nullopt;
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(
            error(ErrorKind::status, fmt::format("the update server answered with status {}", response->status)));
    }
    auto manifest = json::parse(response->body);
    if (!manifest) return std::unexpected(manifest_error(manifest.error().describe()));
    if (!manifest->is_object()) {
        return std::unexpected(manifest_error(typed_json::invalid_type(typed_json::found_text(*manifest), "a map")));
    }
    Release release;
    auto version = required_text(*manifest, "version");
    if (!version) return std::unexpected(manifest_error(version.error()));
    const auto offered = parse_semantic_version(*version);
    if (!offered) {
        return std::unexpected(manifest_error(fmt::format("version `{}` is not a semantic version", *version)));
    }
    // The running version was checked when the updater was built.
    if (compare_semantic_versions(*offered, *parse_semantic_version(config_.current_version)) <= 0) {
        return std::nullopt;
    }
    release.version = std::move(*version);
    auto notes = optional_text(*manifest, "notes");
    if (!notes) return std::unexpected(manifest_error(notes.error()));
    release.notes = std::move(*notes);
    auto pub_date = optional_text(*manifest, "pub_date");
    if (!pub_date) return std::unexpected(manifest_error(pub_date.error()));
    release.pub_date = std::move(*pub_date);

    const std::string platform_key = config_.target + "-" + config_.arch;
    auto platforms = manifest->find("platforms");
    if (platforms == manifest->end() || !platforms->is_object()) {
        return std::unexpected(manifest_error(
            platforms == manifest->end() ? typed_json::missing_field("platforms")
                                         : typed_json::invalid_type(typed_json::found_text(*platforms), "a map")));
    }
    auto entry = platforms->find(platform_key);
    if (entry == platforms->end() || !entry->is_object()) {
        return std::unexpected(manifest_error(fmt::format("the release has no package for {}", platform_key)));
    }
    auto url = required_text(*entry, "url");
    if (!url) return std::unexpected(manifest_error(url.error()));
    auto signature = required_text(*entry, "signature");
    if (!signature) return std::unexpected(manifest_error(signature.error()));
    // A signature that cannot be read fails the download; one that names another release refuses the offer now.
    if (auto read = read_signature(*signature)) {
        if (auto bound = check_signed_release(*read, release.version); !bound) {
            return std::unexpected(
                error(ErrorKind::signature, "the offered release is not the one its signature names", {bound.error()}));
        }
    }
    release.url = std::move(*url);
    release.signature = std::move(*signature);
    return release;
}

std::expected<fs::path, UpdaterError> Updater::download_and_install(const Release& release,
                                                                    const ChunkCallback& on_chunk,
                                                                    const std::function<void()>& on_downloaded) const {
    const auto download_error = [](std::string cause) {
        return error(ErrorKind::download, "the update package could not be downloaded", {std::move(cause)});
    };
    const auto signature_error = [](std::string cause) {
        return error(ErrorKind::signature, "the update package's signature is not valid", {std::move(cause)});
    };
    const auto version = parse_semantic_version(release.version);
    if (!version)
        return std::unexpected(manifest_error(fmt::format("version `{}` is not a semantic version", release.version)));
    if (!allowed_url(release.url)) {
        return std::unexpected(download_error(fmt::format("the package address must be https: {}", release.url)));
    }
    auto signature = read_signature(release.signature);
    if (!signature) return std::unexpected(signature_error(signature.error()));
    // The comment is checked here and proven with the package below (the global signature covers it).
    if (auto bound = check_signed_release(*signature, release.version); !bound) {
        return std::unexpected(
            error(ErrorKind::signature, "the offered release is not the one its signature names", {bound.error()}));
    }

    auto file = DownloadFile::create(config_.staging_dir);
    if (!file) return std::unexpected(download_error(fmt::format("no temporary file: {}", file.error())));

    services::Request request;
    request.url = release.url;
    request.headers = with_accept(config_.headers, "application/octet-stream");
    request.timeout = config_.download_timeout;
    request.stall_timeout = config_.download_stall_timeout;
    request.max_body_bytes = config_.max_package_bytes;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> announced;
    bool write_failed = false;
    int write_errno = 0;
    auto response = services::send(request, [&](std::string_view chunk, std::optional<std::uint64_t> total) {
        if (!write_all(file->fd(), chunk)) {
            write_failed = true;
            write_errno = errno;
            return false;
        }
        received += chunk.size();
        announced = total;
        if (on_chunk) on_chunk(chunk.size(), total);
        return true;
    });
    if (write_failed)
        return std::unexpected(download_error(fmt::format("cannot write the package: {}", os_error(write_errno))));
    if (!response && response.error().kind == services::ErrorKind::stalled) {
        // Said in Turkish, as the page shows the text as it stands: a stall is a failure the user can act on.
        return std::unexpected(error(
            ErrorKind::download,
            fmt::format("Güncelleme indirilemedi: sunucudan {} boyunca veri gelmedi. Bağlantıyı denetleyip yeniden "
                        "deneyin.",
                        services::duration_text(config_.download_stall_timeout)),
            {response.error().message, announced ? fmt::format("{} of {} bytes received", received, *announced)
                                                 : fmt::format("{} bytes received", received)}));
    }
    if (!response) return std::unexpected(download_error(response.error().message));
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(download_error(fmt::format("the server answered with status {}", response->status)));
    }
    if (announced && *announced != received) {
        return std::unexpected(download_error(fmt::format("{} of {} bytes received", received, *announced)));
    }
    if (::fsync(file->fd()) != 0 || file->close() != 0) {
        return std::unexpected(download_error(fmt::format("cannot write the package: {}", os_error(errno))));
    }
    if (on_downloaded) on_downloaded();

    if (auto verified = verify_file(key_, *signature, file->path()); !verified) {
        return std::unexpected(signature_error(verified.error()));
    }

    if (config_.before_install) config_.before_install();
    const fs::path staged = config_.staging_dir / staged_package_name(release.version);
    if (::rename(file->path().c_str(), staged.c_str()) != 0) {
        return std::unexpected(error(ErrorKind::install, "the update package could not be installed",
                                     {fmt::format("cannot stage the package: {}", os_error(errno))}));
    }
    file->keep();
    return staged;
}

}  // namespace helvo::services::updater
