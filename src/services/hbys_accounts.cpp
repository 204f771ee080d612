#include "services/hbys_accounts.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/path_id.h"
#include "common/text_fold.h"
#include "common/json.h"
#include "common/typed_json.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "services/config.h"
#include "services/keys/crypto.h"
#include "services/user_data/data_dir.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::services {

namespace fs = std::filesystem;
namespace log = diagnostics;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

namespace {

Result<std::vector<std::string>> read_text_list(const Reader& reader, const Node& node) {
    return reader.sequence<std::string>(node, [](const Reader& r, const Node& item) { return r.string(item); });
}

const Field<HbysAccount> kAccountFields[] = {
    {"username",
     [](const Reader& r, const Node& n, HbysAccount& a) { return typed_json::assign(r.string(n), a.username); }},
    {"birimAdi",
     [](const Reader& r, const Node& n, HbysAccount& a) { return typed_json::assign(r.string(n), a.birim_adi); }},
    {"candidateDoctors",
     [](const Reader& r, const Node& n, HbysAccount& a) {
         return typed_json::assign(read_text_list(r, n), a.candidate_doctors);
     },
     false},
    {"defaultDoctor",
     [](const Reader& r, const Node& n, HbysAccount& a) { return typed_json::assign(r.string(n), a.default_doctor); },
     false},
    {"organizasyonId",
     [](const Reader& r, const Node& n, HbysAccount& a) { return typed_json::assign(r.u32(n), a.organizasyon_id); },
     false},
    // The one field where null is a value: no owner.
    {"ownerUserId",
     [](const Reader& r, const Node& n, HbysAccount& a) -> Result<void> {
         if (n.is_null()) {
             a.owner_user_id.reset();
             return {};
         }
         auto text = r.string(n);
         if (!text) return std::unexpected(std::move(text.error()));
         a.owner_user_id = std::move(*text);
         return {};
     },
     false},
};

Result<HbysAccount> read_account_node(const Reader& reader, const Node& node) {
    return typed_json::read_record<HbysAccount>(reader, node, "HbysAccount", kAccountFields, HbysAccount{});
}

// The accounts file as read: the list, and whether a file was there that did not read as one.
struct AccountsFile {
    std::vector<HbysAccount> accounts;
    bool refused = false;
};

// A record saved by an older version names one doctor in defaultDoctor; it becomes the only candidate.
void apply_load_step(HbysAccount& account) {
    if (account.candidate_doctors.empty() && !unicode::trim_white_space(account.default_doctor).empty()) {
        account.candidate_doctors.push_back(account.default_doctor);
    }
    account.default_doctor.clear();
}

AccountsFile read_accounts_file(const fs::path& dir) {
    const fs::path path = hbys_accounts_path(dir);
    std::error_code ec;
    (void)fs::status(path, ec);
    if (ec) return {};  // missing or out of reach
    AccountsFile refused{{}, true};
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes || !utf8::is_valid(*bytes)) return refused;
    auto node = json::parse_tree(*bytes);
    if (!node) return refused;
    const Reader reader(*bytes);
    auto list = reader.sequence<HbysAccount>(*node, read_account_node);
    if (!list) return refused;
    for (HbysAccount& account : *list) apply_load_step(account);
    return {std::move(*list), false};
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the whole list all-or-nothing. A file that was there but did not read as a list holds accounts this
// program could not see: it is copied aside first, and left alone when that fails.
std::expected<void, std::string> save_hbys_accounts(const fs::path& dir, const std::vector<HbysAccount>& accounts,
                                                    bool refused_file) {
    const fs::path path = hbys_accounts_path(dir);
    if (refused_file && user_data::exists_at(path)) {
        const fs::path kept = fs::path(path).concat(fmt::format(".bozuk-{}", now_seconds()));
        std::error_code error;
        fs::copy_file(path, kept, fs::copy_options::overwrite_existing, error);
        if (error) return std::unexpected("Okunamayan hbys-accounts.json yedeklenemedi: " + os_error_text(error));
        log::warn(hbys_log_target, "[hbys] okunamayan hbys-accounts.json yedeklendi: {}", kept.string());
    }
    auto list = nlohmann::ordered_json::array();
    for (const HbysAccount& account : accounts) list.push_back(hbys_account_json(account));
    if (auto written = write_file_atomic(path, write_pretty_json(list)); !written) {
        return std::unexpected(os_error_text(written.error()));
    }
    return {};
}

std::expected<void, std::string> write_password_index(const fs::path& dir, const std::map<std::string, bool>& index) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, saved] : index) object[name] = saved;
    if (auto written = write_file_atomic(password_index_path(dir), write_pretty_json(object)); !written) {
        return std::unexpected(os_error_text(written.error()));
    }
    return {};
}

// One store read per account, one after the other, of the owner's own entries; a password found counts, anything
// else does not.
std::map<std::string, bool> rebuild_password_index(keys::CredentialStore& store, const HbysOwner& owner,
                                                   const std::vector<HbysAccount>& accounts) {
    std::map<std::string, bool> index;
    for (const HbysAccount& account : accounts) {
        auto secret = store.get_secret(hbys_service, hbys_password_account(owner.user_id, account.username));
        if (secret && *secret) {
            keys::wipe(**secret);
            index[account.username] = true;
        }
    }
    if (auto written = write_password_index(owner.dir, index); !written) {
        log::warn(hbys_log_target, "[hbys] parola indeksi yazılamadı: {}", written.error());
    }
    return index;
}

void update_password_index(keys::CredentialStore& store, const HbysOwner& owner, const std::string& username,
                           bool saved) {
    auto index = load_password_index(owner.dir);
    if (!index) index = rebuild_password_index(store, owner, load_hbys_accounts(owner.dir));
    if (saved) {
        (*index)[username] = true;
    } else {
        index->erase(username);
    }
    if (auto written = write_password_index(owner.dir, *index); !written) {
        log::warn(hbys_log_target, "[hbys] parola indeksi güncellenemedi: {}", written.error());
    }
}

std::string keychain_error(const keys::KeyringError& error) { return "Keychain hatası: " + error.display(); }

// The owner's active account's name and password, when both entries exist.
std::expected<std::optional<std::pair<std::string, std::string>>, std::string> read_active(keys::CredentialStore& store,
                                                                                           const HbysOwner& owner) {
    adopt_legacy_hbys_secrets(store, owner);
    auto active = store.get_secret(hbys_service, hbys_active_account(owner.user_id));
    if (!active) return std::unexpected(keychain_error(active.error()));
    if (!*active) return std::nullopt;
    auto password = store.get_secret(hbys_service, hbys_password_account(owner.user_id, **active));
    if (!password) return std::unexpected(keychain_error(password.error()));
    if (!*password) return std::nullopt;
    return std::pair{std::move(**active), std::move(**password)};
}

// ---- passwords of earlier versions
//
// Whose each earlier password is, is read once from what the earlier version left in the folders, before this
// version writes anything there, and kept as a plan in the data root: what a folder says afterwards was written by
// whoever was signed in and proves nothing. A name goes to the one user whose folder holds its record (the user's
// own or one naming no owner) and whose index says its password was saved there, when no other folder (the data
// root's own included) has a record or a saved mark of that name, and that folder was not already through a move
// of an earlier build (its marker). Every other name is nobody's. The plan then only ever loses names: the owner's
// first operation that reads the store moves the password under the owner's entries (or deletes it when the owner
// has saved one of their own since), anybody's first such operation deletes the passwords that are nobody's, and
// the earlier active name goes to the user its password went to, or is deleted.

std::mutex& legacy_mutex() {
    static std::mutex mutex;
    return mutex;
}

struct LegacyName {
    std::optional<std::string> owner;  // none: nobody's
    bool done = false;                 // moved or deleted
};

struct LegacyPlan {
    std::map<std::string, LegacyName> names;
    bool active_done = false;  // the earlier active name was moved or deleted
    // Users whose index no longer says "saved" of an earlier password that did not become theirs.
    std::set<std::string> indexes_checked;
    // Users who were given their one moved password as the active account, or found they had none to be given.
    std::set<std::string> actives_settled;

    bool settled_for(const std::string& user) const {
        return active_done && indexes_checked.contains(user) && actives_settled.contains(user) &&
               std::all_of(names.begin(), names.end(), [](const auto& n) { return n.second.done; });
    }
};

fs::path legacy_plan_path() { return user_data::data_root() / std::string(legacy_plan_file_name); }

// Whether an entry of this name is spelled like one of this version's own ("user:" entries), letter case aside as
// the Windows store reads names. An earlier version stored any HBYS user name as it was, so such a bare entry may
// have been written under another user's new name: it is nobody's, and goes before any password moves.
bool new_form_name(std::string_view name) {
    constexpr std::string_view prefix = "user:";
    return name.size() >= prefix.size() && equals_ascii_case(name.substr(0, prefix.size()), prefix);
}

// A name an earlier version could have stored (its device-wide active name aside).
bool legacy_name(std::string_view name) { return !name.empty() && name != legacy_active_username_account; }

// What one folder holds: its user (none for the data root itself), records, index and the marker of an earlier
// build's move.
struct FolderEvidence {
    std::optional<std::string> user;
    std::vector<HbysAccount> accounts;
    std::map<std::string, bool> index;
    bool moved_before = false;
};

FolderEvidence evidence_of(const fs::path& dir, std::optional<std::string> user) {
    FolderEvidence out{std::move(user), load_hbys_accounts(dir), {}, false};
    if (auto index = load_password_index(dir)) out.index = std::move(*index);
    out.moved_before = out.user && user_data::exists_at(legacy_moved_marker_path(dir));
    return out;
}

LegacyPlan plan_from_folders() {
    std::vector<FolderEvidence> folders;
    folders.push_back(evidence_of(user_data::data_root(), std::nullopt));
    if (auto listed = user_data::list_folder(user_data::data_root() / "users")) {
        for (const fs::directory_entry& entry : *listed) {
            std::error_code ec;
            if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
            std::string user = entry.path().filename().string();
            if (!is_path_safe_id(user)) continue;
            folders.push_back(evidence_of(entry.path(), std::move(user)));
        }
    }
    std::set<std::string> names;
    for (const FolderEvidence& f : folders) {
        for (const HbysAccount& a : f.accounts) {
            if (legacy_name(a.username)) names.insert(a.username);
        }
        for (const auto& [name, saved] : f.index) {
            if (saved && legacy_name(name)) names.insert(name);
        }
    }
    LegacyPlan plan;
    for (const std::string& name : names) {
        std::size_t mentions = 0;
        std::vector<std::string> claimants;
        for (const FolderEvidence& f : folders) {
            const auto saved = f.index.find(name);
            const bool marked = saved != f.index.end() && saved->second;
            const bool any_record = std::any_of(f.accounts.begin(), f.accounts.end(),
                                                [&](const HbysAccount& a) { return a.username == name; });
            const bool own_record = f.user && std::any_of(f.accounts.begin(), f.accounts.end(), [&](const auto& a) {
                                        return a.username == name && (!a.owner_user_id || *a.owner_user_id == *f.user);
                                    });
            if (marked || any_record) ++mentions;
            if (marked && own_record && !f.moved_before) claimants.push_back(*f.user);
        }
        LegacyName entry;
        if (claimants.size() == 1 && mentions == 1 && !new_form_name(name)) entry.owner = claimants.front();
        plan.names.emplace(name, std::move(entry));
    }
    return plan;
}

nlohmann::ordered_json plan_json(const LegacyPlan& plan) {
    nlohmann::ordered_json names = nlohmann::ordered_json::object();
    for (const auto& [name, entry] : plan.names) {
        names[name] = {{"owner", entry.owner ? nlohmann::ordered_json(*entry.owner) : nullptr}, {"done", entry.done}};
    }
    nlohmann::ordered_json out;
    out["names"] = std::move(names);
    out["activeDone"] = plan.active_done;
    out["indexesChecked"] = plan.indexes_checked;
    out["activesSettled"] = plan.actives_settled;
    return out;
}

std::optional<LegacyPlan> read_plan(std::string_view text) {
    auto value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    auto names = value->find("names");
    auto active = value->find("activeDone");
    if (names == value->end() || !names->is_object() || active == value->end() || !active->is_boolean()) {
        return std::nullopt;
    }
    LegacyPlan plan;
    plan.active_done = active->get<bool>();
    for (const auto& [key, users] :
         {std::pair{"indexesChecked", &plan.indexes_checked}, std::pair{"activesSettled", &plan.actives_settled}}) {
        auto listed = value->find(key);
        if (listed == value->end()) continue;
        if (!listed->is_array()) return std::nullopt;
        for (const auto& user : *listed) {
            if (!user.is_string()) return std::nullopt;
            users->insert(user.get<std::string>());
        }
    }
    for (const auto& [name, item] : names->items()) {
        if (!item.is_object()) return std::nullopt;
        auto owner = item.find("owner");
        auto done = item.find("done");
        if (owner == item.end() || !(owner->is_null() || owner->is_string()) || done == item.end() ||
            !done->is_boolean()) {
            return std::nullopt;
        }
        LegacyName entry;
        if (owner->is_string() && !new_form_name(name)) entry.owner = owner->get<std::string>();
        entry.done = done->get<bool>();
        plan.names.emplace(name, std::move(entry));
    }
    return plan;
}

bool write_plan(const LegacyPlan& plan) {
    if (auto written = write_file_atomic(legacy_plan_path(), write_pretty_json(plan_json(plan))); !written) {
        log::warn(hbys_log_target, "[hbys] eski parola planı yazılamadı: {}", os_error_text(written.error()));
        return false;
    }
    return true;
}

// The plan, made from the folders when there is none yet. Nothing when it cannot be relied on: its file does not
// read (nothing moves, nothing is deleted), or it could not be written (made again next time). legacy_mutex held.
std::optional<LegacyPlan> legacy_plan() {
    const fs::path path = legacy_plan_path();
    if (user_data::exists_at(path)) {
        auto bytes = user_data::read_file_bytes(path);
        std::optional<LegacyPlan> plan = bytes ? read_plan(*bytes) : std::nullopt;
        if (!plan) log::warn(hbys_log_target, "[hbys] eski parola planı okunamadı: eski parolalar taşınmıyor");
        return plan;
    }
    LegacyPlan plan = plan_from_folders();
    if (!write_plan(plan)) return std::nullopt;
    return plan;
}

// Deletes an earlier entry; one that is not there counts as deleted.
bool delete_bare(keys::CredentialStore& store, std::string_view account) {
    auto deleted = store.delete_secret(hbys_service, account);
    return deleted || deleted.error().kind == keys::KeyringError::Kind::NotFound;
}

enum class Moved { moved, own_kept, missing, failed };

// The earlier password of `name` under the owner's entry, unless the owner has saved one since (then the earlier
// one is deleted).
Moved move_to_owner(keys::CredentialStore& store, const HbysOwner& owner, const std::string& name) {
    const std::string own = hbys_password_account(owner.user_id, name);
    auto mine = store.get_secret(hbys_service, own);
    if (!mine) return Moved::failed;
    if (*mine) {
        keys::wipe(**mine);
        return delete_bare(store, name) ? Moved::own_kept : Moved::failed;
    }
    auto old = store.get_secret(hbys_service, name);
    if (!old) return Moved::failed;
    if (!*old) return Moved::missing;
    auto set = store.set_secret(hbys_service, own, **old);
    keys::wipe(**old);
    if (!set) return Moved::failed;
    // Should the delete fail, the next pass finds the user's own entry and deletes the earlier one then.
    return delete_bare(store, name) ? Moved::moved : Moved::failed;
}

// The earlier active name: the user's own when its password went to them, else deleted, and the password of a
// name no folder spoke of with it; left while it names a password another user has still to take. Answers
// whether the store answered. legacy_mutex held.
bool settle_legacy_active(keys::CredentialStore& store, const HbysOwner& owner, LegacyPlan& plan) {
    auto active = store.get_secret(hbys_service, legacy_active_username_account);
    if (!active) return false;
    if (!*active) {
        plan.active_done = true;
        return true;
    }
    const std::string name = std::move(**active);
    const auto entry = plan.names.find(name);
    if (entry != plan.names.end() && entry->second.owner && *entry->second.owner != owner.user_id) return true;
    if (entry != plan.names.end() && entry->second.owner) {
        auto password = store.get_secret(hbys_service, hbys_password_account(owner.user_id, name));
        if (!password) return false;
        if (*password) {
            keys::wipe(**password);
            auto mine = store.get_secret(hbys_service, hbys_active_account(owner.user_id));
            if (!mine) return false;
            if (!*mine && !store.set_secret(hbys_service, hbys_active_account(owner.user_id), name)) return false;
        }
    } else if (legacy_name(name) && !delete_bare(store, name)) {
        return false;
    }
    if (!delete_bare(store, legacy_active_username_account)) return false;
    plan.active_done = true;
    return true;
}

// A user who holds a password for exactly one of the earlier names that became theirs gets it as the active account
// when they have none (the earlier active name may have been a colleague's, which settle_legacy_active leaves to
// that colleague): automatic login and the silent re-login then have a login to use. What counts is what the store
// holds under the user's entries, not what the earlier index said was saved: a name marked saved whose password
// the earlier store no longer had gave them nothing to log in with. Once per user, after the user's passwords have
// moved. Answers whether the store answered. legacy_mutex held.
bool settle_moved_active(keys::CredentialStore& store, const HbysOwner& owner, LegacyPlan& plan) {
    std::vector<std::string> theirs;
    for (const auto& [name, entry] : plan.names) {
        if (entry.owner != owner.user_id) continue;
        if (!entry.done) return true;  // a move still to come: asked again then
        theirs.push_back(name);
    }
    std::vector<std::string> held;
    for (const std::string& name : theirs) {
        auto password = store.get_secret(hbys_service, hbys_password_account(owner.user_id, name));
        if (!password) return false;
        if (!*password) continue;
        keys::wipe(**password);
        held.push_back(name);
    }
    if (held.size() == 1) {
        auto active = store.get_secret(hbys_service, hbys_active_account(owner.user_id));
        if (!active) return false;
        if (!*active && !store.set_secret(hbys_service, hbys_active_account(owner.user_id), held.front())) {
            return false;
        }
    }
    plan.actives_settled.insert(owner.user_id);
    return true;
}

// The earlier version marked a password as saved in a folder also when it was another's (its listing read the one
// store of the device): once the earlier passwords are the owner's or gone, the user's index says "saved" only of a
// password the user holds. Answers whether the store answered. legacy_mutex held.
bool check_index(keys::CredentialStore& store, const HbysOwner& owner, LegacyPlan& plan) {
    auto index = load_password_index(owner.dir);
    bool changed = false;
    if (index) {
        for (auto& [name, saved] : *index) {
            const auto entry = plan.names.find(name);
            if (!saved || entry == plan.names.end() || entry->second.owner == owner.user_id) continue;
            auto mine = store.get_secret(hbys_service, hbys_password_account(owner.user_id, name));
            if (!mine) return false;
            if (*mine) {
                keys::wipe(**mine);
                continue;
            }
            saved = false;
            changed = true;
        }
    }
    if (changed) {
        if (auto written = write_password_index(owner.dir, *index); !written) {
            log::warn(hbys_log_target, "[hbys] parola indeksi güncellenemedi: {}", written.error());
        }
    }
    plan.indexes_checked.insert(owner.user_id);
    return true;
}

void set_index_entry(keys::CredentialStore& store, const HbysOwner& owner, const std::string& name, bool saved) {
    auto index = load_password_index(owner.dir);
    if (!index) index = rebuild_password_index(store, owner, load_hbys_accounts(owner.dir));
    (*index)[name] = saved;
    if (auto written = write_password_index(owner.dir, *index); !written) {
        log::warn(hbys_log_target, "[hbys] parola indeksi güncellenemedi: {}", written.error());
    }
}

}  // namespace

std::expected<HbysAccount, std::string> read_hbys_account(const nlohmann::json& value) {
    return read_account_node(Reader(), typed_json::node_from_json(value));
}

std::optional<std::string> check_hbys_account(const nlohmann::json& value) {
    auto read = read_hbys_account(value);
    if (read) return std::nullopt;
    return read.error();
}

nlohmann::ordered_json hbys_account_json(const HbysAccount& account) {
    nlohmann::ordered_json out;
    out["username"] = account.username;
    out["birimAdi"] = account.birim_adi;
    out["candidateDoctors"] = account.candidate_doctors;
    if (!account.default_doctor.empty()) out["defaultDoctor"] = account.default_doctor;
    out["organizasyonId"] = account.organizasyon_id;
    out["ownerUserId"] = account.owner_user_id ? nlohmann::ordered_json(*account.owner_user_id) : nullptr;
    return out;
}

std::string hbys_password_account(std::string_view user_id, std::string_view username) {
    return fmt::format("user:{}/{}", user_id, username);
}

std::string hbys_active_account(std::string_view user_id) { return fmt::format("user:{}", user_id); }

HbysOwner hbys_owner(std::string_view user_id) {
    return HbysOwner{std::string(user_id), user_data::user_data_dir(user_id)};
}

std::optional<HbysOwner> current_hbys_owner() {
    auto user = user_data::current_user_id();
    if (!user) return std::nullopt;
    return hbys_owner(*user);
}

fs::path hbys_accounts_path(const fs::path& dir) { return dir / "hbys-accounts.json"; }
fs::path password_index_path(const fs::path& dir) { return dir / "hbys-password-index.json"; }
fs::path legacy_moved_marker_path(const fs::path& dir) { return dir / ".hbys-keychain-migrated"; }

std::vector<HbysAccount> load_hbys_accounts(const fs::path& dir) { return read_accounts_file(dir).accounts; }

std::vector<HbysAccount> load_hbys_accounts() {
    auto owner = current_hbys_owner();
    return owner ? load_hbys_accounts(owner->dir) : std::vector<HbysAccount>{};
}

std::optional<std::map<std::string, bool>> load_password_index(const fs::path& dir) {
    auto bytes = user_data::read_file_bytes(password_index_path(dir));
    if (!bytes) return std::nullopt;
    auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return std::nullopt;
    std::map<std::string, bool> index;
    for (const auto& [name, saved] : value->items()) {
        if (!saved.is_boolean()) return std::nullopt;
        index[name] = saved.get<bool>();
    }
    return index;
}

namespace {

// Fixes whose the earlier passwords are before an operation writes anything to a folder.
void ensure_legacy_plan() {
    std::lock_guard lock(legacy_mutex());
    (void)legacy_plan();
}

}  // namespace

void adopt_legacy_hbys_secrets(keys::CredentialStore& store, const HbysOwner& owner) {
    std::lock_guard lock(legacy_mutex());
    auto plan = legacy_plan();
    if (!plan || plan->settled_for(owner.user_id)) return;
    bool answered = true;
    bool changed = false;
    std::size_t moved = 0;
    std::size_t deleted = 0;
    // Nobody's first, so that no earlier entry spelled like this user's own is taken for it.
    std::vector<std::pair<const std::string, LegacyName>*> order;
    for (auto& item : plan->names) {
        if (!item.second.owner) order.push_back(&item);
    }
    for (auto& item : plan->names) {
        if (item.second.owner) order.push_back(&item);
    }
    for (auto* item : order) {
        const std::string& name = item->first;
        LegacyName& entry = item->second;
        if (entry.done || (entry.owner && *entry.owner != owner.user_id)) continue;
        if (!entry.owner) {
            // Nobody's: nobody is to find it later either.
            if (!delete_bare(store, name)) {
                answered = false;
                break;
            }
            ++deleted;
        } else {
            const Moved outcome = move_to_owner(store, owner, name);
            if (outcome == Moved::failed) {
                answered = false;
                break;
            }
            if (outcome == Moved::moved) ++moved;
            // The index said saved, yet the earlier store holds nothing of it.
            if (outcome == Moved::missing) set_index_entry(store, owner, name, false);
        }
        entry.done = true;
        changed = true;
    }
    if (answered && !plan->active_done) {
        const bool before = plan->active_done;
        answered = settle_legacy_active(store, owner, *plan);
        changed = changed || plan->active_done != before;
    }
    if (answered && !plan->indexes_checked.contains(owner.user_id)) {
        answered = check_index(store, owner, *plan);
        changed = changed || answered;
    }
    if (answered && !plan->actives_settled.contains(owner.user_id)) {
        const bool before = plan->actives_settled.contains(owner.user_id);
        answered = settle_moved_active(store, owner, *plan);
        changed = changed || plan->actives_settled.contains(owner.user_id) != before;
    }
    if (changed) (void)write_plan(*plan);
    if (moved > 0) log::info(hbys_log_target, "[hbys] eski biçimde saklanmış {} parola kullanıcıya taşındı", moved);
    if (deleted > 0) {
        log::info(hbys_log_target, "[hbys] sahibi belirsiz {} eski biçimde parola silindi (yeniden kaydedilmeli)",
                  deleted);
    }
}

namespace {

// Removing a record: the earlier password of that name that was to become the user's goes as well, should the
// move not have happened.
void discard_legacy_hbys_secret(keys::CredentialStore& store, const HbysOwner& owner, const std::string& username) {
    std::lock_guard lock(legacy_mutex());
    auto plan = legacy_plan();
    if (!plan) return;
    auto entry = plan->names.find(username);
    if (entry == plan->names.end() || entry->second.done || entry->second.owner != owner.user_id) return;
    if (!delete_bare(store, username)) return;
    entry->second.done = true;
    if (!plan->active_done) {
        if (auto active = store.get_secret(hbys_service, legacy_active_username_account);
            active && *active && **active == username && delete_bare(store, legacy_active_username_account)) {
            plan->active_done = true;
        }
    }
    (void)write_plan(*plan);
}

}  // namespace

nlohmann::ordered_json hbys_accounts_list(keys::CredentialStore& store, const HbysOwner& owner) {
    ensure_legacy_plan();
    const std::vector<HbysAccount> accounts = load_hbys_accounts(owner.dir);
    auto index = load_password_index(owner.dir);
    if (!index) index = rebuild_password_index(store, owner, accounts);
    auto out = nlohmann::ordered_json::array();
    for (const HbysAccount& account : accounts) {
        auto found = index->find(account.username);
        nlohmann::ordered_json view;
        view["username"] = account.username;
        view["birimAdi"] = account.birim_adi;
        view["candidateDoctors"] = account.candidate_doctors;
        view["hasSavedPassword"] = found != index->end() && found->second;
        view["ownerUserId"] = account.owner_user_id ? nlohmann::ordered_json(*account.owner_user_id) : nullptr;
        // The account form saves what it lists: without the organisation an edit would reset it to the default.
        view["organizasyonId"] = account.organizasyon_id;
        out.push_back(std::move(view));
    }
    return out;
}

std::expected<void, std::string> hbys_accounts_save(keys::CredentialStore& store, const HbysOwner& owner,
                                                    const HbysAccount& account,
                                                    const std::optional<std::string>& password) {
    if (unicode::trim_white_space(account.username).empty()) {
        return std::unexpected(std::string("Kullanıcı adı boş olamaz"));
    }
    ensure_legacy_plan();
    // A record in a user's file is that user's, whatever owner the page named.
    HbysAccount stored = account;
    stored.owner_user_id = owner.user_id;
    AccountsFile file = read_accounts_file(owner.dir);
    bool replaced = false;
    for (HbysAccount& existing : file.accounts) {
        if (existing.username == stored.username) {
            existing = stored;
            replaced = true;
            break;
        }
    }
    if (!replaced) file.accounts.push_back(stored);
    if (auto saved = save_hbys_accounts(owner.dir, file.accounts, file.refused); !saved) return saved;

    // Without a password the saved one, the active account and the index stay as they are.
    if (!password || password->empty()) return {};
    // Earlier passwords are moved before one is written, so that an old one never comes back over the new one.
    adopt_legacy_hbys_secrets(store, owner);
    if (auto set = store.set_secret(hbys_service, hbys_password_account(owner.user_id, account.username), *password);
        !set) {
        return std::unexpected(keychain_error(set.error()));
    }
    if (auto set = store.set_secret(hbys_service, hbys_active_account(owner.user_id), account.username); !set) {
        return std::unexpected(keychain_error(set.error()));
    }
    update_password_index(store, owner, account.username, true);
    return {};
}

std::expected<void, std::string> hbys_accounts_remove(keys::CredentialStore& store, const HbysOwner& owner,
                                                      const std::string& username) {
    ensure_legacy_plan();
    AccountsFile file = read_accounts_file(owner.dir);
    const auto before = file.accounts.size();
    std::erase_if(file.accounts, [&](const HbysAccount& a) { return a.username == username; });
    if (file.accounts.size() != before) {
        if (auto saved = save_hbys_accounts(owner.dir, file.accounts, file.refused); !saved) return saved;
    }
    // The user's own password goes, also for a name no account carries, and so does an earlier one that was to
    // become theirs; another user's entry of the same name is never touched.
    adopt_legacy_hbys_secrets(store, owner);
    discard_legacy_hbys_secret(store, owner, username);
    (void)store.delete_secret(hbys_service, hbys_password_account(owner.user_id, username));
    update_password_index(store, owner, username, false);
    if (auto active = store.get_secret(hbys_service, hbys_active_account(owner.user_id));
        active && *active && **active == username) {
        (void)store.delete_secret(hbys_service, hbys_active_account(owner.user_id));
    }
    return {};
}

std::expected<nlohmann::ordered_json, std::string> hbys_get_credentials_info(keys::CredentialStore& store,
                                                                             const HbysOwner& owner) {
    auto active = read_active(store, owner);
    if (!active) return std::unexpected(active.error());
    nlohmann::ordered_json out;
    out["hasSaved"] = active->has_value();
    if (*active) {
        out["username"] = (*active)->first;
        keys::wipe((*active)->second);
    } else {
        out["username"] = nullptr;
    }
    return out;
}

std::expected<std::optional<std::pair<std::string, std::string>>, std::string> hbys_credentials_for_engine(
    keys::CredentialStore& store, const HbysOwner& owner) {
    return read_active(store, owner);
}

std::expected<void, std::string> hbys_delete_credentials(keys::CredentialStore& store, const HbysOwner& owner) {
    adopt_legacy_hbys_secrets(store, owner);
    const std::string active_account = hbys_active_account(owner.user_id);
    auto active = store.get_secret(hbys_service, active_account);
    if (!active) return std::unexpected(keychain_error(active.error()));
    if (*active) {
        if (auto deleted = store.delete_secret(hbys_service, hbys_password_account(owner.user_id, **active));
            !deleted) {
            return std::unexpected(keychain_error(deleted.error()));
        }
        update_password_index(store, owner, **active, false);
    }
    if (auto deleted = store.delete_secret(hbys_service, active_account); !deleted) {
        return std::unexpected(keychain_error(deleted.error()));
    }
    return {};
}

}  // namespace helvo::services
