#include "services/user_data/data_dir.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/path_id.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "platform/known_folders.h"
#include "services/keys/master_key.h"

namespace helvo::services::user_data {

namespace {

// The process-wide current user. Kept here rather than in AppState because every path computation reads it
// without having the state at hand (the alarm rules, the key lookups, the run reports).
struct CurrentUserSlot {
    // Held by a change of user from its check on, so that two look-alikes asked for at once, neither stored yet,
    // never each pass a check that did not see the other; taken before `mutex`, and across file access.
    std::mutex changing;
    std::mutex mutex;
    std::optional<std::string> user_id;
    std::uint64_t epoch = 0;  // changes of user so far
};

CurrentUserSlot& current_user_slot() {
    static CurrentUserSlot slot;
    return slot;
}

}  // namespace

std::filesystem::path data_root() {
    if (const char* value = std::getenv("HELVO_DATA_DIR")) {
        const std::string_view text(value);
        if (utf8::is_valid(text)) {
            if (auto trimmed = unicode::trim_white_space(text); !trimmed.empty()) {
                return std::filesystem::path(std::string(trimmed));
            }
        }
    }
    const auto roaming = platform::roaming_app_data_dir();
    return (roaming ? *roaming : std::filesystem::path(".")) / "helvo" / "data";
}

std::filesystem::path user_data_dir(std::string_view user_id) {
    return data_root() / "users" / std::filesystem::path(std::string(user_id));
}

std::optional<std::string> current_user_id() {
    auto& slot = current_user_slot();
    std::lock_guard lock(slot.mutex);
    return slot.user_id;
}

Served current_served() {
    auto& slot = current_user_slot();
    std::lock_guard lock(slot.mutex);
    return Served{slot.user_id, slot.epoch};
}

bool still_served(std::uint64_t epoch) {
    auto& slot = current_user_slot();
    std::lock_guard lock(slot.mutex);
    return slot.epoch == epoch;
}

std::filesystem::path active_data_dir() {
    auto user = current_user_id();
    return user ? user_data_dir(*user) : data_root();
}

std::vector<std::string> stored_user_ids() {
    std::vector<std::string> users = keys::key_file_user_ids();
    const auto add = [&users](std::string user) {
        if (is_user_id(user) && std::find(users.begin(), users.end(), user) == users.end()) {
            users.push_back(std::move(user));
        }
    };
    std::error_code ec;
    for (std::filesystem::directory_iterator it(data_root() / "users", ec), end; !ec && it != end; it.increment(ec)) {
        add(it->path().filename().string());
    }
    if (auto served = current_user_id()) add(std::move(*served));
    return users;
}

std::expected<void, std::string> set_current_user(std::optional<std::string> user_id,
                                                  const std::function<void()>& user_changed) {
    auto& slot = current_user_slot();
    {
        std::lock_guard change(slot.changing);
        // The id becomes a folder name under users/: an id with a separator or ".." would point every per-user
        // reader and writer outside the user's folder, and a look-alike of a stored user's at theirs.
        if (user_id) {
            if (auto checked = check_user_id(*user_id, stored_user_ids()); !checked) {
                return std::unexpected(std::move(checked.error()));
            }
        }
        std::lock_guard lock(slot.mutex);
        if (slot.user_id != user_id) ++slot.epoch;
        slot.user_id = std::move(user_id);
    }
    if (user_changed) user_changed();
    return {};
}

}  // namespace helvo::services::user_data
