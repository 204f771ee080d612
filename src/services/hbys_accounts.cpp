#include "services/hbys_accounts.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/path_id.h"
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

// Whether a folder's records and password index say that the password of `name` was saved there by `user`: a
// record of that name that is the user's (or names no owner) and an index entry that is true.
bool folder_claims(const fs::path& dir, std::string_view user, const std::string& name) {
    auto index = load_password_index(dir);
    if (!index) return false;
    auto saved = index->find(name);
    if (saved == index->end() || !saved->second) return false;
    const auto accounts = load_hbys_accounts(dir);
    return std::any_of(accounts.begin(), accounts.end(), [&](const HbysAccount& a) {
        return a.username == name && (!a.owner_user_id || *a.owner_user_id == user);
    });
}

// The names some other user's folder claims as well.
std::vector<std::string> claimed_elsewhere(const HbysOwner& owner, const std::vector<std::string>& names) {
    std::vector<std::string> contested;
    auto folders = user_data::list_folder(user_data::data_root() / "users");
    if (!folders) return contested;
    for (const fs::directory_entry& entry : *folders) {
        std::error_code ec;
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const std::string other = entry.path().filename().string();
        if (other == owner.user_id || !is_path_safe_id(other)) continue;
        for (const std::string& name : names) {
            if (std::find(contested.begin(), contested.end(), name) == contested.end() &&
                folder_claims(entry.path(), other, name)) {
                contested.push_back(name);
            }
        }
    }
    return contested;
}

// A name an earlier version could have stored that is no entry of this version's own.
bool legacy_name(std::string_view name) {
    return !name.empty() && name != legacy_active_username_account && !name.starts_with("user:");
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

void adopt_legacy_hbys_secrets(keys::CredentialStore& store, const HbysOwner& owner) {
    const fs::path marker = legacy_moved_marker_path(owner.dir);
    if (user_data::exists_at(marker)) return;
    const auto mark_done = [&] {
        if (auto written = write_file_atomic(marker, "1"); !written) {
            log::warn(hbys_log_target, "[hbys] eski parola taşıma işareti yazılamadı: {}",
                      os_error_text(written.error()));
        }
    };
    // A folder without an index records no password saved there: nothing of the earlier store is this user's
    // (yet: the index a later save writes is looked at then).
    auto index = load_password_index(owner.dir);
    if (!index) return;

    std::vector<std::string> names;
    for (const auto& [name, saved] : *index) {
        if (saved && legacy_name(name) && folder_claims(owner.dir, owner.user_id, name)) names.push_back(name);
    }
    const std::vector<std::string> contested = claimed_elsewhere(owner, names);
    if (!contested.empty()) {
        log::warn(hbys_log_target, "[hbys] eski biçimde saklanmış {} parola başka kullanıcının da hesabında: taşınmadı",
                  contested.size());
    }
    std::erase_if(names, [&](const std::string& n) {
        return std::find(contested.begin(), contested.end(), n) != contested.end();
    });

    bool index_changed = false;
    std::size_t moved = 0;
    std::vector<std::string> owned;  // names the user now holds a password of
    for (const std::string& name : names) {
        const std::string own = hbys_password_account(owner.user_id, name);
        auto mine = store.get_secret(hbys_service, own);
        if (!mine) return;  // the store is out of reach: next time
        if (*mine) {
            keys::wipe(**mine);
            owned.push_back(name);
            continue;
        }
        auto old = store.get_secret(hbys_service, name);
        if (!old) return;
        if (!*old) {
            (*index)[name] = false;
            index_changed = true;
            continue;
        }
        auto set = store.set_secret(hbys_service, own, **old);
        keys::wipe(**old);
        if (!set) return;
        (void)store.delete_secret(hbys_service, name);
        owned.push_back(name);
        ++moved;
    }

    auto old_active = store.get_secret(hbys_service, legacy_active_username_account);
    if (!old_active) return;
    if (*old_active && std::find(owned.begin(), owned.end(), **old_active) != owned.end()) {
        auto mine = store.get_secret(hbys_service, hbys_active_account(owner.user_id));
        if (!mine) return;
        if (!*mine) {
            if (auto set = store.set_secret(hbys_service, hbys_active_account(owner.user_id), **old_active); !set)
                return;
        }
        (void)store.delete_secret(hbys_service, legacy_active_username_account);
    }
    if (index_changed) {
        if (auto written = write_password_index(owner.dir, *index); !written) {
            log::warn(hbys_log_target, "[hbys] parola indeksi güncellenemedi: {}", written.error());
        }
    }
    if (moved > 0) log::info(hbys_log_target, "[hbys] eski biçimde saklanmış {} parola kullanıcıya taşındı", moved);
    mark_done();
}

nlohmann::ordered_json hbys_accounts_list(keys::CredentialStore& store, const HbysOwner& owner) {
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
    AccountsFile file = read_accounts_file(owner.dir);
    bool replaced = false;
    for (HbysAccount& existing : file.accounts) {
        if (existing.username == account.username) {
            existing = account;
            replaced = true;
            break;
        }
    }
    if (!replaced) file.accounts.push_back(account);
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
    AccountsFile file = read_accounts_file(owner.dir);
    const auto before = file.accounts.size();
    std::erase_if(file.accounts, [&](const HbysAccount& a) { return a.username == username; });
    if (file.accounts.size() != before) {
        if (auto saved = save_hbys_accounts(owner.dir, file.accounts, file.refused); !saved) return saved;
    }
    // The user's own password goes, also for a name no account carries; another user's entry of the same name
    // is never touched.
    adopt_legacy_hbys_secrets(store, owner);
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
