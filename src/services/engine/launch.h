#pragma once
// Finding and starting the automation engine: the resource folder that holds the engine's runtime and script,
// the engine's command line and environment.
//
// On Linux the resource folder holds `node` (a link to the system Node.js) and the stand-in engine as
// `engine.bundle.cjs`; the build lays it out as `resources/` beside helvo and helvo-bridge.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process.h"
#include "services/app_version.h"
#include "services/engine/bridge.h"

namespace helvo::services::engine {

#ifdef _WIN32
inline constexpr std::string_view engine_node_binary = "node.exe";
inline constexpr std::string_view desktop_agent_binary = "helvo-desktop-agent.exe";
#else
inline constexpr std::string_view engine_node_binary = "node";
inline constexpr std::string_view desktop_agent_binary = "helvo-desktop-agent";
#endif
inline constexpr std::string_view engine_script_name = "engine.bundle.cjs";

// The folders searched for the engine, in order: the host's resource folder's `resources`, then that folder;
// the executable's folder's `resources`, then that folder; the parent's `Resources`; the parent's
// `lib/<executable stem>/resources`. Absent inputs leave their candidates out.
std::vector<std::filesystem::path> engine_resource_candidates(
    const std::optional<std::filesystem::path>& host_resource_dir,
    const std::optional<std::filesystem::path>& executable);

// The first candidate holding the engine's runtime; logs every candidate when none does.
std::optional<std::filesystem::path> find_engine_resource_dir_among(
    const std::vector<std::filesystem::path>& candidates);
// The same for this program (the self-test passes no host).
std::optional<std::filesystem::path> find_engine_resource_dir(const SidecarHost* host);

// The desktop agent in the resource folder, when it exists.
std::optional<std::filesystem::path> desktop_agent_path(const std::filesystem::path& resource_dir);
// Drops the extended-length prefix (\\?\C:\...) when the rest names the same file; otherwise the text unchanged.
std::string strip_extended_length_prefix(const std::string& path_text);

// Logs a warning when the value holds a character outside ASCII.
void warn_non_ascii_path(std::string_view key, std::string_view value);

// A path as text for the command line and the environment (invalid sequences become U+FFFD).
std::string path_text(const std::filesystem::path& path);

// The variables added to the inherited environment of the engine started from `resource_dir`.
Environment engine_environment(const std::filesystem::path& resource_dir);

// Finds the resource folder, builds the command line and environment and starts the engine. Everything is
// reported through the log; a failed launch is not retried.
void launch_engine(const SidecarHost& host, const std::shared_ptr<SidecarManager>& manager);
// The same with the resource folder already chosen (tests and the search above).
void launch_engine_from(const SidecarHost& host, const std::shared_ptr<SidecarManager>& manager,
                        const std::filesystem::path& resource_dir);

}  // namespace helvo::services::engine
