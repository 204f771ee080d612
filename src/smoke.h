#pragma once
// The self-test (`helvo --smoke`): checks an installed copy without opening a window. When the desktop agent is
// in the resource folder it must answer its greeting; then the automation engine must start, announce itself
// and answer a ping. Every step is a "[smoke] ..." line on standard error and in helvo-smoke.log in the
// temporary folder; the exit code is 0 when everything passed, 1 otherwise.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/process.h"

namespace helvo {

// One shared handle to the optional log file; its mutex keeps every line whole when the test and the engine's
// standard-error reader write at once.
// Threading: smoke_log may be called from any thread.
struct SmokeLog {
    std::mutex mutex;
    int fd = -1;  // -1: lines go to standard error only
    ~SmokeLog();
};

// Opens (creates or truncates) the log file owner-only, never through a symbolic link and never a file that
// belongs to someone else; nothing when that fails.
std::shared_ptr<SmokeLog> open_smoke_log(const std::filesystem::path& path);

void smoke_log(SmokeLog& log, std::string_view line);

// The engine bridge's lookups: the resource folder (none when no candidate holds the node program) and the
// agent's path in it (none when the agent is not installed there).
struct SmokeLookups {
    std::function<std::optional<std::filesystem::path>()> find_resource_dir;
    std::function<std::optional<std::string>(const std::filesystem::path&)> agent_path;
};

struct SmokeSettings {
    std::filesystem::path log_path;
    std::function<std::optional<std::filesystem::path>()> find_resource_dir;
    std::function<std::optional<std::string>(const std::filesystem::path&)> agent_path;
    // The environment the engine inherits before the self-test adds its variables.
    Environment environment;
    std::chrono::milliseconds agent_limit{15'000};
    // Runs once the agent has started, before its greeting is written (tests order the agent's end against the
    // write with it).
    std::function<void(Process& agent)> on_agent_started;
    std::chrono::milliseconds engine_limit{30'000};
};

// Runs the whole test; answers 0 or 1.
int smoke_test(const SmokeSettings& settings);

// The entry's --smoke mode: the test with the installed copy's folders, this process's environment, the log in
// $TMPDIR (else /tmp) and the real time limits.
int run_smoke_mode(SmokeLookups lookups);

}  // namespace helvo
