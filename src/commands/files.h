#pragma once
// The page's file and shell commands: open a path with the desktop's default application, test a path, write a
// text file, and the relocation question.

#include <expected>
#include <string>
#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// The refusal of write_text_file, file_exists and open_path for a path inside the program's own folders.
inline constexpr std::string_view program_data_path_text =
    "Bu konum Helvo'nun kendi veri klasöründe; dosyalarına bu yoldan erişilemez. Başka bir klasör seçin.";

// Whether `path` lies inside the program's own folders, or is one of them: the roaming folder (configuration, keys,
// the log, resume points) and the data root (every clinician's folder), wherever the environment puts them. The
// path is read as the file system will take it: relative to the working folder, ".." and links resolved as far as
// they exist. The files the page writes, tests and opens are the ones its user chose (a save dialog's, an export's): the
// program's own are reached only through the commands that know whose each one is.
bool inside_program_data(const std::string& path);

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
