#pragma once
// The export-file channel: waits until a file the target application exports shows up in a folder and has stopped
// growing, and answers its path, size and extension. The folder is listed once every 250 ms (direct entries only,
// no file opened); the newest regular file whose extension is accepted and that was written at or after the
// not-before moment is the candidate, and it is reported once two passes in a row see it with the same non-zero
// size. Folders, symbolic links and junctions are never candidates.
//
// Threading: runs on the request loop, which it blocks; the drive stop flag (raised by the stdin reader or the
// hotkey) ends it at the start of the next pass.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "drive/channel_request.h"
#include "drive/outcomes.h"
#include "platform/files.h"

namespace helvo::agent {

inline constexpr std::chrono::milliseconds export_poll_interval{250};
inline constexpr uint64_t export_not_before_slack_ms = 2000;

// One direct entry of a folder listing, with what the listing itself tells.
using ExportEntry = platform::FolderEntry;

// The direct entries of `dir`; a folder that does not exist or cannot be read gives none, an error in the middle
// of the listing keeps what came before it.
std::vector<ExportEntry> list_export_dir(std::string_view dir);

// The entry's extension lower-cased: the part after the last dot, empty when the only dot leads the name, when
// there is none, or when the part is not valid text.
std::string export_extension(std::string_view name, bool valid = true);
// The accepted extensions without leading dots, lower-cased.
std::vector<std::string> normalise_extensions(const std::vector<std::string>& extensions);
// An empty list accepts every extension.
bool extension_accepted(std::string_view extension, const std::vector<std::string>& accepted);

struct ExportCandidate {
    std::string path;
    std::string extension;
    uint64_t size = 0;
    friend bool operator==(const ExportCandidate&, const ExportCandidate&) = default;
};

// The candidate of one listing: the regular, accepted, not-too-old entry written last; of equal times the first in
// listing order.
std::optional<ExportCandidate> choose_export_candidate(const std::vector<ExportEntry>& entries,
                                                       const std::vector<std::string>& accepted,
                                                       uint64_t not_before_ms);

// The clocks and the pause of one wait; tests replace them.
struct ExportWaitClock {
    std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };
    std::function<uint64_t()> wall_ms = [] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        return ms < 0 ? uint64_t{0} : static_cast<uint64_t>(ms);
    };
    std::function<void(SteadyClock::duration)> sleep = [](SteadyClock::duration d) { std::this_thread::sleep_for(d); };
};

// The whole wait: the found outcome, or the STOPPED or NO_DATA reply. `timeout_ms` absent waits 30 s.
nlohmann::json wait_export_file(const std::atomic<bool>& stopped, const Channel::ExportFile& channel,
                                std::optional<uint64_t> timeout_ms, const ExportWaitClock& clock = {});

}  // namespace helvo::agent
