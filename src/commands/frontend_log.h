#pragma once
// Intake of the page's log entries into helvo.log.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/diagnostics/log.h"

namespace helvo::commands {

inline constexpr std::size_t kFrontendLogMaxEntries = 200;
inline constexpr std::size_t kFrontendLogMaxScope = 48;
inline constexpr std::size_t kFrontendLogMaxMessage = 2000;

// One entry, {level, scope, message} as an object or as an array of three strings in that order. The text is the
// reader's detail for a malformed entry; nothing when the entry is well formed.
std::optional<std::string> check_frontend_log_entry(const nlohmann::json& entry);

struct FrontendLogLine {
    std::string level;    // "ERROR", "WARN" or "INFO"
    std::string target;   // "ui:" + the cleaned scope
    std::string message;  // at most 2000 code points
};

// The log line for a well-formed entry.
FrontendLogLine frontend_log_line(const nlohmann::json& entry);

using LogLineWriter = std::function<void(std::string_view level, std::string_view target, std::string_view message)>;

// The page log's waits, page by page: each window's entries of one target go through one log::HeldLines, so an
// entry that ends where a secret's value would start is written with the entries of its target after it, whatever
// their level and whatever other targets write between. The wait outlives its batch into the page's next one; a
// target with no entry in that batch, a page that loads anew (end_page), a change of user and the program's end
// (end_all) end it, and what is still held is then written as it stands.
// Threading: any thread; one lock covers a batch and the writes it makes.
class PageLogWaits {
public:
    explicit PageLogWaits(LogLineWriter write);
    // Ends every wait.
    ~PageLogWaits();
    PageLogWaits(const PageLogWaits&) = delete;
    PageLogWaits& operator=(const PageLogWaits&) = delete;

    // Writes the first 200 entries of a checked batch of the page `page` (its window's label), in order, their
    // messages scrubbed.
    void write_batch(std::string_view page, const nlohmann::json& entries);
    void end_page(std::string_view page);
    void end_all();

private:
    struct Place {
        std::string level;
        bool in_batch = false;
        std::optional<services::diagnostics::HeldLines> held;
    };
    using Places = std::map<std::string, Place, std::less<>>;

    LogLineWriter write_;
    std::mutex mutex_;
    std::map<std::string, Places, std::less<>> pages_;
};

// One batch on its own: its waits end with it.
void write_frontend_log_batch(const nlohmann::json& entries, const LogLineWriter& write);

// The process-wide waits, writing to helvo.log each line of a message as a file line of its own, all with the
// message's time, level and target.
PageLogWaits& page_log_waits();

// frontend_log_batch: straight to the log file's writer, past the level filter of the program's own records.
CommandOutcome cmd_frontend_log_batch(CommandContext& ctx);

}  // namespace helvo::commands
