#include "services/output_roots.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "common/rfc3339.h"
#include "common/utf8.h"
#include "platform/known_folders.h"

namespace helvo {

namespace fs = std::filesystem;

namespace {

// The variable counts only when it is valid text and holds something besides white space.
std::optional<std::string> usable_output_root(const std::optional<std::string>& value) {
  if (!value || !utf8::is_valid(*value)) return std::nullopt;
  if (value->find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
  return value;
}

std::optional<std::string> env_output_root() {
  const char* value = std::getenv("HELVO_OUTPUT_ROOT");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

std::expected<fs::path, std::string> documents_dir_in(const std::optional<fs::path>& profile) {
  if (!profile || profile->empty()) return std::unexpected(std::string(home_not_found_text));
  if (auto belgeler = *profile / "Belgeler"; entry_exists(belgeler)) return belgeler;
  if (auto documents = *profile / "Documents"; entry_exists(documents)) return documents;
  return *profile;
}

std::expected<fs::path, std::string> documents_dir() { return documents_dir_in(platform::profile_dir()); }

std::expected<fs::path, std::string> primary_output_root_for(const std::optional<std::string>& env_output_root,
                                                             const std::optional<fs::path>& profile) {
  if (auto chosen = usable_output_root(env_output_root)) return fs::path(*chosen);
  auto documents = documents_dir_in(profile);
  if (!documents) return std::unexpected(documents.error());
  return *documents / "Helvo" / "Çıktılar";
}

std::vector<RunOutputRoot> output_roots_for(const std::optional<std::string>& env_output_root,
                                            const std::optional<fs::path>& profile) {
  auto primary = primary_output_root_for(env_output_root, profile);
  if (!primary) return {};
  std::vector<RunOutputRoot> roots{{*primary, false}};
  if (usable_output_root(env_output_root)) return roots;
  auto documents = documents_dir_in(profile);
  if (!documents) return roots;
  auto legacy = *documents / "Helvo" / "dev-outputs";
  if (legacy != *primary) roots.push_back({legacy, true});
  return roots;
}

std::expected<fs::path, std::string> primary_output_root() {
  return primary_output_root_for(env_output_root(), platform::profile_dir());
}

std::optional<std::string> modified_at_rfc3339(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_mtim.tv_sec < 0) return std::nullopt;
  UtcTime time{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
  return format_rfc3339(time, FractionDigits::auto_, UtcSuffix::plus_zero);
}

std::vector<RunOutputRoot> output_roots() { return output_roots_for(env_output_root(), platform::profile_dir()); }

}  // namespace helvo
