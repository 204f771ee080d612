#pragma once
// Where the clinical data lives: the data root, and the active data folder (the signed-in user's folder, or the
// root while nobody is signed in). Both are resolved again at every call, so a changed environment takes effect
// at once.

#include <filesystem>

namespace helvo::services {

// HELVO_DATA_DIR (trimmed) when it is set and not blank; else "data" in the roaming helvo folder, with "." in place
// of the roaming folder when that cannot be found.
std::filesystem::path data_root();

// The folder the current user's records are read from. No user can be signed in yet, so this is the data root.
std::filesystem::path active_data_dir();

}  // namespace helvo::services
