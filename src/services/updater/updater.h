#pragma once
// The updater: asks the update server for the latest release, and downloads, verifies and stages a newer one.
//
//   UpdaterConfig config{...};                     // endpoint, public key, version, headers, staging folder
//   add_header(config, "X-Helvo-First-Check", "1");
//   auto updater = build_updater(std::move(config));   // finalise: endpoint and key checked here
//   auto offer = updater->check();                 // a newer release, nothing, or an error
//   updater->download_and_install(*release, on_chunk, on_downloaded);
//
// The server answers 204 for "no release", or a manifest {version, notes, pub_date, platforms}; the entry
// "<target>-<arch>" of `platforms` names the package's `url` and its minisign `signature` (base64 of the file).
// A release whose signature names another file or version than the offered one is refused (check_signed_release),
// at the check and again before the download.
// Only https is spoken, and plain http only to this computer (the tests' servers). The package goes into an
// owner-only temporary file in the staging folder, is verified whole, and only then staged as
// "helvo-<version>.pkg"; a package that fails any step is deleted. Nothing downloaded is ever run here: on this
// platform, staging is the installation.
//
// Threading: an Updater is immutable once built; check and download_and_install may run on any thread, and the
// callbacks run on the calling thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "services/diagnostics/diagnostics.h"
#include "services/http_client.h"
#include "services/updater/minisign.h"

namespace helvo::services::updater {

// Where the updater's notes go in the program's log.
inline constexpr std::string_view log_target = "helvo_lib::commands::updater";

enum class ErrorKind { builder, network, status, manifest, download, signature, install };

// Every error has a display text, a debug form and a chain of causes, outermost first.
struct UpdaterError {
    ErrorKind kind = ErrorKind::builder;
    std::string display;
    std::vector<std::string> causes;

    // The kind, the display text and the causes in one line: `Network("…", causes: ["…"])`.
    std::string debug() const;
};

struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;  // base64 of a minisign signature file
};

struct UpdaterConfig {
    std::string endpoint;    // with {{target}}, {{arch}} and {{current_version}}
    std::string public_key;  // base64 of a minisign public-key file
    std::string current_version;
    std::string target = std::string(diagnostics::build_os);
    std::string arch = std::string(diagnostics::build_arch);
    services::Headers headers;  // sent with every request
    std::filesystem::path staging_dir;
    std::chrono::milliseconds check_timeout{30'000};
    std::chrono::milliseconds download_timeout{30 * 60'000};
    // A download that receives nothing for this long fails at once, whatever the whole-download limit leaves.
    std::chrono::milliseconds download_stall_timeout{60'000};
    // The most a manifest and a package may hold; a longer answer fails the check or the download.
    std::uint64_t max_manifest_bytes = 4ull << 20;
    std::uint64_t max_package_bytes = 512ull << 20;
    // Runs after the package was verified and just before it is installed (the host's clean-up before exit).
    std::function<void()> before_install;
};

// Adds a header sent with every request; refused when the name or value could not travel as they are.
std::expected<void, UpdaterError> add_header(UpdaterConfig& config, std::string name, std::string value);

// Whether `url` may be fetched: https, or http to a loopback host (127.0.0.1, ::1, localhost).
bool allowed_url(std::string_view url);

// The endpoint with its placeholders filled in.
std::string endpoint_url(const UpdaterConfig& config);

class Updater;

// Finalises the configuration: the endpoint must be allowed, the public key readable, the version semantic.
std::expected<Updater, UpdaterError> build_updater(UpdaterConfig config);

class Updater {
public:
    using ChunkCallback = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;

    // A release newer than the running version, or nothing (204, or not newer).
    std::expected<std::optional<Release>, UpdaterError> check() const;

    // Downloads, verifies and stages the release; answers the staged file. `on_chunk` runs once per received
    // piece, `on_downloaded` once the whole package is in (before the signature check).
    std::expected<std::filesystem::path, UpdaterError> download_and_install(
        const Release& release, const ChunkCallback& on_chunk, const std::function<void()>& on_downloaded) const;

    const UpdaterConfig& config() const { return config_; }

private:
    friend std::expected<Updater, UpdaterError> build_updater(UpdaterConfig config);
    Updater(UpdaterConfig config, PublicKey key) : config_(std::move(config)), key_(key) {}

    UpdaterConfig config_;
    PublicKey key_;
};

// Removes the package downloads ("<staging>/.download-<pid>-XXXXXX") that a process left when it ended mid-way,
// by the rules of remove_stale_atomic_temps: those whose writer no longer runs, and any older than max_age (also
// the older form without a process id). Answers how many were removed.
std::size_t remove_stale_downloads(const std::filesystem::path& staging_dir, const StaleTempOptions& options = {});

// The staged package's name for a version.
std::string staged_package_name(std::string_view version);

// Whether a signature may stand for the release of `version`: where its trusted comment names the signed file
// ("file:helvo-<version>.pkg") or the version ("version:<version>"), it must name this one, so that an older
// signed package cannot be offered as a newer release. A comment that names neither binds nothing. The error
// says what the comment names.
std::expected<void, std::string> check_signed_release(const Signature& signature, std::string_view version);

}  // namespace helvo::services::updater
