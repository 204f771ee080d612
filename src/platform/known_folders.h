#pragma once
// The per-user folders the program keeps its files in.
//
// On Windows these are known folders (Roaming AppData, the profile, TEMP). On Linux they stand in as:
//   roaming application data  $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config
//   profile                   $HOME
//   temporary files           $TMPDIR, else /tmp
//   downloads                 the XDG download folder ($XDG_DOWNLOAD_DIR, else XDG_DOWNLOAD_DIR in user-dirs.dirs of
//                             the configuration folder), else $HOME/Downloads
// The environment is read at every call, so tests can point the program at a private folder.

#include <filesystem>
#include <optional>

namespace helvo::platform {

// Nothing when neither XDG_CONFIG_HOME nor HOME gives an absolute path (the known-folder lookup failed).
std::optional<std::filesystem::path> roaming_app_data_dir();

// Nothing when HOME is unset, empty or relative.
std::optional<std::filesystem::path> profile_dir();

std::filesystem::path temp_dir();

// The user's Downloads folder, where a save dialog opens by default. Nothing without an absolute HOME and no
// absolute XDG setting. Not created by this call.
std::optional<std::filesystem::path> downloads_dir();

// The folder a save dialog opens in: the Downloads folder when it is there, else the home folder (a dialog handed a
// folder that does not exist opens in the program's working folder instead). Nothing when neither is a folder.
std::optional<std::filesystem::path> save_dialog_dir();

// The program's own folder in the roaming folder: "helvo" there, else the relative ".config/helvo" (resolved
// against the working directory). Holds config.json, the installation secret and the "logs" folder. The product
// names the folder both "helvo" and "Helvo"; Windows does not tell them apart, and here both are "helvo".
// Not created by this call.
std::filesystem::path helvo_roaming_dir();

}  // namespace helvo::platform
