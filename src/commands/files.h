#pragma once
// The page's file and shell commands: open a path with the desktop's default application, test a path, write a
// text file, and the relocation question.

#include <expected>
#include <string>
#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// Replaces the file with exactly these bytes, all or nothing: a temporary file beside it, then a rename. Missing
// folders are not created. The error is the system's text with its number, "... (os error N)".
std::expected<void, std::string> write_text_file(const std::string& path, std::string_view content);

// True when the path names an existing file or folder (links followed); every failure counts as absent.
bool file_exists(const std::string& path);

CommandOutcome cmd_open_path(CommandContext& ctx);
CommandOutcome cmd_file_exists(CommandContext& ctx);
CommandOutcome cmd_write_text_file(CommandContext& ctx);
CommandOutcome cmd_check_app_translocation(CommandContext& ctx);

}  // namespace helvo::commands
