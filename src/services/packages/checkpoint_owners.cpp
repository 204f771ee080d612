#include "services/packages/checkpoint_owners.h"

#include <cstdint>
#include <map>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/utf8.h"
#include "services/packages/package_dirs.h"
#include "services/user_data/storage.h"

namespace helvo::services::packages {

namespace fs = std::filesystem;

namespace {

// A file's modification time in the file clock's own ticks; nothing when it cannot be read.
std::optional<std::int64_t> modified_ticks(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

struct Owned {
    CheckpointUser user;
    std::int64_t modified = 0;
};

// The record as read: the last run's user and start, and the checkpoints attributed before it.
struct Record {
    CheckpointUser run_user;
    std::optional<std::int64_t> run_started;  // the record file's modification time
    std::map<std::string, Owned> checkpoints;
};

fs::path record_path(const fs::path& state_dir) { return state_dir / std::string(checkpoint_owners_file_name); }

std::optional<CheckpointUser> user_member(const nlohmann::json& value, const char* key) {
    auto found = value.find(key);
    if (found == value.end()) return std::nullopt;
    if (found->is_null()) return CheckpointUser();
    if (found->is_string()) return CheckpointUser(found->get<std::string>());
    return std::nullopt;
}

// Nothing when there is no record or it does not read: then every checkpoint is nobody's.
std::optional<Record> read_record(const fs::path& state_dir) {
    const fs::path path = record_path(state_dir);
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes) return std::nullopt;
    auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return std::nullopt;
    auto run_user = user_member(*value, "runUserId");
    auto listed = value->find("checkpoints");
    if (!run_user || listed == value->end() || !listed->is_object()) return std::nullopt;
    Record record{std::move(*run_user), modified_ticks(path), {}};
    if (!record.run_started) return std::nullopt;
    for (const auto& [name, item] : listed->items()) {
        if (!item.is_object()) return std::nullopt;
        auto user = user_member(item, "userId");
        auto modified = item.find("modified");
        if (!user || modified == item.end() || !modified->is_number_integer()) return std::nullopt;
        record.checkpoints.emplace(name, Owned{std::move(*user), modified->get<std::int64_t>()});
    }
    return record;
}

std::optional<CheckpointUser> owner_in(const std::optional<Record>& record, const fs::path& file) {
    if (!record) return std::nullopt;
    const auto modified = modified_ticks(file);
    if (!modified) return std::nullopt;
    // Written after the last run began: that run's. The file clock never runs back between two writes, and a
    // run's first checkpoint comes steps after its start.
    if (*modified > *record->run_started) return record->run_user;
    auto earlier = record->checkpoints.find(utf8::decode_lossy(file.filename().native()));
    if (earlier != record->checkpoints.end() && earlier->second.modified == *modified) return earlier->second.user;
    return std::nullopt;
}

nlohmann::json user_json(const CheckpointUser& user) { return user ? nlohmann::json(*user) : nlohmann::json(); }

}  // namespace

fs::path set_aside_folder(const fs::path& state_dir, std::string_view user) {
    return state_dir / std::string(set_aside_folder_name) / std::string(user);
}

namespace {

std::string name_of(const fs::path& file) { return utf8::decode_lossy(file.filename().native()); }

// Moves `file` to `to`, replacing what is there; the system's error text on failure.
std::expected<void, std::string> move_file(const fs::path& file, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::rename(file, to, ec);
    if (ec) return std::unexpected(os_error_text_tr(ec));
    return {};
}

}  // namespace

std::expected<void, std::string> note_checkpoint_run(const fs::path& state_dir, const CheckpointUser& user) {
    const std::optional<Record> before = read_record(state_dir);
    std::optional<std::string> failure;
    // Whose the checkpoints are that stay in the folder, by file name.
    std::map<std::string, CheckpointUser> staying;
    // Every other user's checkpoints go to that user's folder: the run neither sees nor replaces them.
    for (const fs::path& file : list_checkpoints(state_dir)) {
        auto owner = owner_in(before, file);
        if (owner && *owner && *owner != user) {
            auto moved = move_file(file, set_aside_folder(state_dir, **owner) / file.filename());
            if (moved) continue;
            failure = failure.value_or(moved.error());
        }
        if (owner) staying[name_of(file)] = *owner;
    }
    if (failure) return std::unexpected(*failure);  // nothing changed that the record would have to say
    // The user's own come back. One of the same name the user's runs wrote since is the newer, and stays.
    if (user) {
        const fs::path aside = set_aside_folder(state_dir, *user);
        for (const fs::path& file : list_checkpoints(aside)) {
            const std::string name = name_of(file);
            std::error_code ignored;
            if (auto found = staying.find(name); found != staying.end() && found->second == user) {
                fs::remove(file, ignored);
                continue;
            }
            if (auto moved = move_file(file, state_dir / file.filename()); !moved) {
                failure = failure.value_or(moved.error());
                continue;
            }
            staying[name] = user;
        }
        std::error_code ignored;
        fs::remove(aside, ignored);  // only when empty
        fs::remove(aside.parent_path(), ignored);
    }
    nlohmann::json checkpoints = nlohmann::json::object();
    for (const fs::path& file : list_checkpoints(state_dir)) {
        auto owner = staying.find(name_of(file));
        auto modified = modified_ticks(file);
        if (owner == staying.end() || !modified) continue;
        checkpoints[owner->first] = {{"userId", user_json(owner->second)}, {"modified", *modified}};
    }
    const nlohmann::json record = {{"runUserId", user_json(user)}, {"checkpoints", std::move(checkpoints)}};
    std::error_code ec;
    fs::create_directories(state_dir, ec);
    auto written = ec ? std::expected<void, std::error_code>(std::unexpected(ec))
                      : write_file_atomic(record_path(state_dir), record.dump());
    if (!written) {
        // An old record left in place would give this run's checkpoints to the previous run's user.
        std::error_code ignored;
        fs::remove(record_path(state_dir), ignored);
        return std::unexpected(os_error_text_tr(written.error()));
    }
    // The user's checkpoints that did not come back stay set aside, still theirs; the run is not to be sent.
    if (failure) return std::unexpected(*failure);
    return {};
}

std::vector<fs::path> checkpoints_of(const fs::path& state_dir, const CheckpointUser& user) {
    std::vector<fs::path> own;
    if (!user) return own;
    const std::optional<Record> record = read_record(state_dir);
    std::set<std::string> names;
    for (const fs::path& file : list_checkpoints(state_dir)) {
        auto owner = owner_in(record, file);
        if (!owner || *owner != user) continue;
        names.insert(name_of(file));
        own.push_back(file);
    }
    for (const fs::path& file : list_checkpoints(set_aside_folder(state_dir, *user))) {
        if (!names.contains(name_of(file))) own.push_back(file);
    }
    return own;
}

std::optional<CheckpointUser> checkpoint_owner(const fs::path& state_dir, const fs::path& file) {
    return owner_in(read_record(state_dir), file);
}

bool checkpoint_is_of(const fs::path& state_dir, const fs::path& file, const CheckpointUser& user) {
    if (!user) return false;
    auto owner = checkpoint_owner(state_dir, file);
    return owner && *owner == user;
}

}  // namespace helvo::services::packages
