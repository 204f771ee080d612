#pragma once
// Where the clinical data lives, and who is signed in.
//
// The data root, the user folders and the active data folder are resolved again at every call from the
// environment and the current user, so that a changed HELVO_DATA_DIR or a change of user redirects every reader
// and writer at once. Nothing here creates a folder: a user's folder comes into being when something first writes
// into it.
//
// The current user is one process-wide slot that only set_current_user changes; it is empty from start until the
// page's first call and is never saved.
// Threading: every function may be called from any thread. The slot's lock is held only to copy or replace the id,
// never across file access or another lock; set_current_user holds a lock of its own across its check (which lists
// the stored users) and the change, so that changes of user come one at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services::user_data {

// HELVO_DATA_DIR without Unicode white space at either end, when it is set, valid UTF-8 and not blank (a relative
// value stays relative to the working directory); else "helvo/data" in the roaming folder, with "." in place of
// the roaming folder when that cannot be found.
std::filesystem::path data_root();

// data_root()/users/<user_id>. The id is joined as it is: callers that take ids from outside check them first.
std::filesystem::path user_data_dir(std::string_view user_id);

// A copy of the signed-in user's id; nothing while nobody is signed in.
std::optional<std::string> current_user_id();

// The user served and how many changes of user came before, read together. Work begun for a user keeps the count
// of its time: what it brings back once the count moved on (the user left, even if they came back since) is
// nobody's.
struct Served {
    std::optional<std::string> user_id;
    std::uint64_t epoch = 0;
};
Served current_served();
// Whether no change of user came since `epoch` was read.
bool still_served(std::uint64_t epoch);

// The current user's folder, or the data root while nobody is signed in.
std::filesystem::path active_data_dir();

// The users this device keeps anything for, whose look-alikes are refused (check_user_id): the folders of users/
// in the data root, the users with key files in the credentials folder (keys::key_file_user_ids) and the user
// served now, whose folder may not exist yet. Names that cannot be a user id are left out.
std::vector<std::string> stored_user_ids();

// Makes `user_id` the current user (nothing: nobody), then calls `user_changed` (when given) outside the slot's
// lock: the program reloads the alarm rules from the new active data folder there and empties the alarms. An id
// that cannot be a user's, or that only looks like another stored user's (check_user_id against
// stored_user_ids), is refused with the check's text before anything changes, and the callback is not called.
std::expected<void, std::string> set_current_user(std::optional<std::string> user_id,
                                                  const std::function<void()>& user_changed);

}  // namespace helvo::services::user_data
