#pragma once
// Opening a file or folder with the desktop's default application.
//
// The path comes from the page, so it never passes through a shell: the launcher program gets it as one argument
// of its argument vector, as an absolute path (so it can never read as an option or a relative URL) or as the
// file URI the page gave. Texts with control characters are refused.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::platform {

struct LauncherCommand {
    std::string program;
    std::vector<std::string> args_before_target;  // e.g. {"open"} for a launcher with sub-commands
    bool search_path = false;                     // look the program up in PATH
};

// The desktop's launcher on this platform.
LauncherCommand default_launcher();

// What the launcher is given for the page's path, or the refusal text.
std::expected<std::string, std::string> launcher_target(std::string_view path);

// Starts the launcher and waits for it up to wait_limit. A launcher still busy then is left to finish on its own
// (it is reaped in the background) and the open counts as handed over. Errors: the system's text when the
// launcher cannot start; "Launcher {command line} failed with {status}" when it exits unsuccessfully.
// Threading: blocking; call it off the window's thread.
std::expected<void, std::string> open_with_launcher(const LauncherCommand& launcher, std::string_view path,
                                                    std::chrono::milliseconds wait_limit);

// open_with_launcher with the default launcher and a 10 s wait.
std::expected<void, std::string> open_with_default_application(std::string_view path);

}  // namespace helvo::platform
