#pragma once
// Diagnostics for problem reports: the bundle (version, platform, the tail of the log history, the page's state)
// and its submission to the cloud account service.
//
// Threading: everything here is safe from any thread. The bundle reads the log files without the log writer's lock;
// a rotation during the read can at worst shorten or shift the tail.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/rfc3339.h"

namespace helvo::services::diagnostics {

// The operating-system family and processor the program was built for: the bundle's `os`/`arch` and the update
// check's target.
#ifdef _WIN32
inline constexpr std::string_view build_os = "windows";
#else
inline constexpr std::string_view build_os = "linux";
#endif
#if defined(__aarch64__)
inline constexpr std::string_view build_arch = "aarch64";
#else
inline constexpr std::string_view build_arch = "x86_64";
#endif

inline constexpr std::size_t bundle_default_lines = 500;
inline constexpr std::size_t bundle_max_lines = 2000;

// The last `count` lines of the log history of `log_file` (its rotated predecessors ".3", ".2", ".1", then the file
// itself), oldest first. A line ends at LF; the LF and one CR right before it are dropped; a last line without LF
// counts. A file is read up to its first line that is not valid UTF-8 (or a read error); missing files are skipped.
// Only `count` lines are held at any time.
std::vector<std::string> read_log_tail(const std::filesystem::path& log_file, std::size_t count);

// Whether a member called `name` holds a secret: a key word of the scrubber stands in it (holds_key_word: "jetonum",
// "BELİRTEÇ", "apiKey"), or it contains "token", "password", "passwd", "pwd", "parola", "şifre" (or "sifre"),
// "secret", "credential", "session" or "key", in any letter case (Turkish capitals "Ş", "İ" and "I" included), or
// one of its parts (runs of letters, camel case split) is "pass" or "pw".
bool is_secret_member_name(std::string_view name);

// Removes, at any depth of objects and arrays, every object member whose name says it holds a secret.
void drop_secret_members(nlohmann::json& value);

// The bundle, members in their fixed order: appVersion, os, arch, helvoLogTail (scrubbed again, the lines as one
// text: an earlier version wrote some of them), sidecarLogTail, generatedAt and,
// only when given, clientState (without its secret members, see drop_secret_members). `lines` is capped at 2000
// (500 when absent). Never fails.
nlohmann::ordered_json build_diagnostic_bundle_from(const std::filesystem::path& log_file,
                                                    std::optional<std::size_t> lines,
                                                    std::optional<nlohmann::json> client_state, UtcTime now);

// The same for the program's own log file and the current time.
nlohmann::ordered_json build_diagnostic_bundle(std::optional<std::size_t> lines,
                                               std::optional<nlohmann::json> client_state);

// ---- Submission

// The page's report: an object, or an array of the five values in this order.
struct SubmitDiagnosticArgs {
    std::string description;
    bool include_logs = false;
    std::string severity;
    std::optional<std::string> access_token;  // absent, null or empty: no Authorization header
    std::optional<nlohmann::json> client_state;
};

// The argument reader's detail text on failure ("missing field `severity`", ...).
std::expected<SubmitDiagnosticArgs, std::string> read_submit_diagnostic_args(const nlohmann::json& value);

inline constexpr std::string_view diagnostics_accept = "application/vnd.helvo.v1+json";
// A silent service would otherwise hold the report (and the page's dialog) for ever.
inline constexpr std::chrono::milliseconds submit_timeout{60'000};

struct SubmitOptions {
    std::chrono::milliseconds timeout = submit_timeout;
    std::filesystem::path log_file;  // empty: the program's own log file
    std::string proxy;               // the route to the service (see services::Request); empty: directly
    std::string ca_file;             // the only certificates trusted on that route; empty: the system's
};

// `base_url` with every trailing "/" removed, then "/me/diagnostics".
std::string diagnostics_url(std::string_view base_url);

// The request body: description and severity scrubbed, and the bundle (500 lines, the scrubbed copy of the client
// state) or null; keys in ascending order at every level.
nlohmann::json diagnostic_request_body(const SubmitDiagnosticArgs& args, const std::filesystem::path& log_file,
                                       UtcTime now);

// The report id as the log shows it: whole up to max_logged_id_bytes, else cut there with "… (N bayt)" appended.
inline constexpr std::size_t max_logged_id_bytes = 128;
std::string id_for_log(std::string_view id);

// Sends the report to `base_url` and answers the service's report id, or the error text for the page
// ("Network error: …", "Invalid response: …", "Response missing id", "[status] message"). Logs the id at INFO,
// cut as id_for_log does. An answer past the HTTP client's limit fails as "Invalid response: …".
std::expected<std::string, std::string> submit_diagnostic(const SubmitDiagnosticArgs& args, std::string_view base_url,
                                                          const SubmitOptions& options = {});

}  // namespace helvo::services::diagnostics
