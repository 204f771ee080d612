#pragma once
// Saved HBYS logins. Each login is a record of hbys-accounts.json in the active data folder; its password lives
// only in the credential store (service helvo.hbys, the HBYS user name as account), and the entry
// `_active_username` names the account whose password was saved last: the one the silent login and the
// consultation watchdog use. hbys-password-index.json beside the accounts file records which accounts have a
// saved password, so that listing needs no store call (each may wait for a permission window).
//
// An accounts file that exists but cannot be read as a list is never overwritten: the first save that would
// replace it keeps a copy first ("hbys-accounts.json.bozuk-<seconds>"), and writes nothing when it cannot.
// Passwords never reach a file or a log.
//
// Threading: nothing is kept in memory and no lock is taken; every function reads the files and the store afresh
// and may run on any thread. Store calls block up to the keyring time-out each.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/keys/keyring.h"

namespace helvo::services {

inline constexpr std::string_view hbys_log_target = "helvo_lib::commands::hbys_accounts";
inline constexpr std::string_view hbys_service = "helvo.hbys";
inline constexpr std::string_view active_username_account = "_active_username";
inline constexpr std::uint32_t default_organizasyon_id = 2;

struct HbysAccount {
    std::string username;  // the record's key, compared byte for byte
    std::string birim_adi;
    std::vector<std::string> candidate_doctors;
    std::string default_doctor;  // older single-doctor field; emptied by the load step
    std::uint32_t organizasyon_id = default_organizasyon_id;
    std::optional<std::string> owner_user_id;
    bool operator==(const HbysAccount&) const = default;
};

// The record from a run-time value (the page's `account` argument) or from a node of a read document.
std::expected<HbysAccount, std::string> read_hbys_account(const nlohmann::json& value);
// The dispatcher's check of the `account` argument.
std::optional<std::string> check_hbys_account(const nlohmann::json& value);
// The record as written to the file: every key but an empty defaultDoctor, in declared order.
nlohmann::ordered_json hbys_account_json(const HbysAccount& account);

std::filesystem::path hbys_accounts_path();
std::filesystem::path password_index_path();

// The accounts of the active data folder in file order, after the load step (a lone defaultDoctor becomes the
// only candidate doctor). A missing, unreadable or invalid file gives an empty list. Never fails, writes nothing.
std::vector<HbysAccount> load_hbys_accounts();

// Which accounts have a saved password; nothing when the index file is missing or not an object of booleans.
std::optional<std::map<std::string, bool>> load_password_index();

// --- Operations ----------------------------------------------------------------------------------------------------

// [{username, birimAdi, candidateDoctors, hasSavedPassword, ownerUserId, organizasyonId}, ...]
nlohmann::ordered_json hbys_accounts_list(keys::CredentialStore& store);
// Stores the account (replacing the first with the same user name, else appended) and, when a non-empty password
// is given, the password and the active marker.
std::expected<void, std::string> hbys_accounts_save(keys::CredentialStore& store, const HbysAccount& account,
                                                    const std::optional<std::string>& password);
std::expected<void, std::string> hbys_accounts_remove(keys::CredentialStore& store, const std::string& username);
// {hasSaved, username}
std::expected<nlohmann::ordered_json, std::string> hbys_get_credentials_info(keys::CredentialStore& store);
// The active user name and its password, or nothing when either entry is missing. The caller wipes the password.
std::expected<std::optional<std::pair<std::string, std::string>>, std::string> hbys_credentials_for_engine(
    keys::CredentialStore& store);
std::expected<void, std::string> hbys_delete_credentials(keys::CredentialStore& store);

}  // namespace helvo::services
