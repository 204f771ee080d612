#pragma once
// Where automation runs write their outputs. The engine gets the primary root as HELVO_OUTPUT_ROOT; the page
// lists the runs below every root. Nothing here creates folders, and every call reads the environment and the
// folders again (nothing is cached).

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace helvo {

inline constexpr const char* home_not_found_text = "Home dizini bulunamadı.";

struct RunOutputRoot {
  std::filesystem::path path;
  bool legacy = false;  // the older developer root `dev-outputs`
};

// The user's documents folder below `profile`: `Belgeler` when that entry exists, else `Documents`, else the
// profile folder itself. Fails with "Home dizini bulunamadı." without a profile folder.
std::expected<std::filesystem::path, std::string> documents_dir_in(const std::optional<std::filesystem::path>& profile);
// The same for the current user's profile folder.
std::expected<std::filesystem::path, std::string> documents_dir();

// HELVO_OUTPUT_ROOT exactly as set when it is valid text and not blank after trimming; otherwise
// <documents>/Helvo/Çıktılar.
std::expected<std::filesystem::path, std::string> primary_output_root();
// The primary root, then (unless HELVO_OUTPUT_ROOT chose it) <documents>/Helvo/dev-outputs flagged legacy when it
// differs. Empty when no root can be determined.
std::vector<RunOutputRoot> output_roots();

// The same with the profile folder and the variable's value given (tests, and the functions above).
std::expected<std::filesystem::path, std::string> primary_output_root_for(
    const std::optional<std::string>& env_output_root, const std::optional<std::filesystem::path>& profile);
std::vector<RunOutputRoot> output_roots_for(const std::optional<std::string>& env_output_root,
                                            const std::optional<std::filesystem::path>& profile);

// The last modification time of `path` (links followed) as RFC 3339 with "+00:00" and only the fraction digits
// the time needs; nothing when it cannot be read or lies before 1970.
std::optional<std::string> modified_at_rfc3339(const std::filesystem::path& path);

}  // namespace helvo
