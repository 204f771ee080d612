#include "services/hbys_accounts.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "common/atomic_file.h"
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

AccountsFile read_accounts_file() {
    const fs::path path = hbys_accounts_path();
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
std::expected<void, std::string> save_hbys_accounts(const std::vector<HbysAccount>& accounts, bool refused_file) {
    const fs::path path = hbys_accounts_path();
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

std::expected<void, std::string> write_password_index(const std::map<std::string, bool>& index) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, saved] : index) object[name] = saved;
    if (auto written = write_file_atomic(password_index_path(), write_pretty_json(object)); !written) {
        return std::unexpected(os_error_text(written.error()));
    }
    return {};
}

// One store read per account, one after the other; a password found counts, anything else does not.
std::map<std::string, bool> rebuild_password_index(keys::CredentialStore& store,
                                                   const std::vector<HbysAccount>& accounts) {
    std::map<std::string, bool> index;
    for (const HbysAccount& account : accounts) {
        auto secret = store.get_secret(hbys_service, account.username);
        if (secret && *secret) {
            keys::wipe(**secret);
            index[account.username] = true;
        }
    }
    if (auto written = write_password_index(index); !written) {
        log::warn(hbys_log_target, "[hbys] parola indeksi yazılamadı: {}", written.error());
    }
    return index;
}

void update_password_index(keys::CredentialStore& store, const std::string& username, bool saved) {
    auto index = load_password_index();
    if (!index) index = rebuild_password_index(store, load_hbys_accounts());
    if (saved) {
        (*index)[username] = true;
    } else {
        index->erase(username);
    }
    if (auto written = write_password_index(*index); !written) {
        log::warn(hbys_log_target, "[hbys] parola indeksi güncellenemedi: {}", written.error());
    }
}

std::string keychain_error(const keys::KeyringError& error) { return "Keychain hatası: " + error.display(); }

// The active account's name and password, when both entries exist.
std::expected<std::optional<std::pair<std::string, std::string>>, std::string> read_active(
    keys::CredentialStore& store) {
    auto active = store.get_secret(hbys_service, active_username_account);
    if (!active) return std::unexpected(keychain_error(active.error()));
    if (!*active) return std::nullopt;
    auto password = store.get_secret(hbys_service, **active);
    if (!password) return std::unexpected(keychain_error(password.error()));
    if (!*password) return std::nullopt;
    return std::pair{std::move(**active), std::move(**password)};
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

fs::path hbys_accounts_path() { return user_data::active_data_dir() / "hbys-accounts.json"; }
fs::path password_index_path() { return user_data::active_data_dir() / "hbys-password-index.json"; }

std::vector<HbysAccount> load_hbys_accounts() { return read_accounts_file().accounts; }

std::optional<std::map<std::string, bool>> load_password_index() {
    auto bytes = user_data::read_file_bytes(password_index_path());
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

nlohmann::ordered_json hbys_accounts_list(keys::CredentialStore& store) {
    const std::vector<HbysAccount> accounts = load_hbys_accounts();
    auto index = load_password_index();
    if (!index) index = rebuild_password_index(store, accounts);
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

std::expected<void, std::string> hbys_accounts_save(keys::CredentialStore& store, const HbysAccount& account,
                                                    const std::optional<std::string>& password) {
    if (unicode::trim_white_space(account.username).empty()) {
        return std::unexpected(std::string("Kullanıcı adı boş olamaz"));
    }
    AccountsFile file = read_accounts_file();
    bool replaced = false;
    for (HbysAccount& existing : file.accounts) {
        if (existing.username == account.username) {
            existing = account;
            replaced = true;
            break;
        }
    }
    if (!replaced) file.accounts.push_back(account);
    if (auto saved = save_hbys_accounts(file.accounts, file.refused); !saved) return saved;

    // Without a password the saved one, the active account and the index stay as they are.
    if (!password || password->empty()) return {};
    if (auto set = store.set_secret(hbys_service, account.username, *password); !set) {
        return std::unexpected(keychain_error(set.error()));
    }
    if (auto set = store.set_secret(hbys_service, active_username_account, account.username); !set) {
        return std::unexpected(keychain_error(set.error()));
    }
    update_password_index(store, account.username, true);
    return {};
}

std::expected<void, std::string> hbys_accounts_remove(keys::CredentialStore& store, const std::string& username) {
    AccountsFile file = read_accounts_file();
    const auto before = file.accounts.size();
    std::erase_if(file.accounts, [&](const HbysAccount& a) { return a.username == username; });
    if (file.accounts.size() != before) {
        if (auto saved = save_hbys_accounts(file.accounts, file.refused); !saved) return saved;
    }
    // Also for a name no account carries: a stray password of that name goes too.
    (void)store.delete_secret(hbys_service, username);
    update_password_index(store, username, false);
    if (auto active = store.get_secret(hbys_service, active_username_account);
        active && *active && **active == username) {
        (void)store.delete_secret(hbys_service, active_username_account);
    }
    return {};
}

std::expected<nlohmann::ordered_json, std::string> hbys_get_credentials_info(keys::CredentialStore& store) {
    auto active = read_active(store);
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
    keys::CredentialStore& store) {
    return read_active(store);
}

std::expected<void, std::string> hbys_delete_credentials(keys::CredentialStore& store) {
    auto active = store.get_secret(hbys_service, active_username_account);
    if (!active) return std::unexpected(keychain_error(active.error()));
    if (*active) {
        if (auto deleted = store.delete_secret(hbys_service, **active); !deleted) {
            return std::unexpected(keychain_error(deleted.error()));
        }
        update_password_index(store, **active, false);
    }
    if (auto deleted = store.delete_secret(hbys_service, active_username_account); !deleted) {
        return std::unexpected(keychain_error(deleted.error()));
    }
    return {};
}

}  // namespace helvo::services
