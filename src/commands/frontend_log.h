#pragma once
// Intake of the page's log entries into helvo.log.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/context.h"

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

// Writes the first 200 entries of a checked batch, in order, their messages scrubbed; an entry that ends where a
// secret's value would start is written with the entries of its target after it (log::HeldLines), whatever their
// level and whatever other targets write between.
void write_frontend_log_batch(const nlohmann::json& entries, const LogLineWriter& write);

// frontend_log_batch: straight to the log file's writer, past the level filter of the program's own records.
CommandOutcome cmd_frontend_log_batch(CommandContext& ctx);

}  // namespace helvo::commands
