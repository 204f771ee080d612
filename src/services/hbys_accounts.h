#pragma once
// Saved HBYS logins, each clinician's own. The records live in hbys-accounts.json of the signed-in user's data
// folder; their passwords only in the credential store (service helvo.hbys), under accounts that name the user:
// "user:<id>/<HBYS user name>" for a password, and "user:<id>" for the HBYS user name of that user's active
// account (the one whose password was saved last: the one the silent login and the consultation watchdog use).
// hbys-password-index.json beside the accounts file records which of the user's accounts have a saved password,
// so that listing needs no store call (each may wait for a permission window). Every operation works for the
// signed-in user alone: nothing of another clinician's is answered, used or removed, whatever names the user's own
// file holds. Without a signed-in user there is nothing to answer and nothing may be saved.
//
// Earlier versions kept one set for the whole device: a password under the HBYS user name alone and the active
// name under "_active_username". Whose each of them is, is read once, from what the earlier version left in the
// users' folders, before this version writes anything there, and kept in the data root
// (legacy_plan_file_name): a name belongs to the one user whose folder holds its record and says its password was
// saved there, when no other folder has a record or a saved mark of it; every other name is nobody's. The owner's
// first operation that reads the store moves the password under the owner's own entry (and the active name with
// it); anybody's first such operation deletes the passwords that are nobody's. An owner left without an active
// account (the earlier active name was a colleague's) whose one moved password is theirs gets it as active. A name in doubt is given to nobody:
// its user saves the password again. What a folder says later (any clinician can add a record of any name to their
// own folder) changes nothing.
//
// An accounts file that exists but cannot be read as a list is never overwritten: the first save that would
// replace it keeps a copy first ("hbys-accounts.json.bozuk-<seconds>"), and writes nothing when it cannot.
// Passwords never reach a file or a log.
//
// Threading: nothing is kept in memory; every function reads the files and the store afresh and may run on any
// thread. One process-wide lock is held while the earlier passwords are looked at and moved, store calls
// included, so that two threads never move one. Store calls block up to the keyring time-out each.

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
// The device-wide active name of earlier versions.
inline constexpr std::string_view legacy_active_username_account = "_active_username";
inline constexpr std::string_view no_user_text = "HBYS hesapları için önce Helvo'ya giriş yapın.";
// In the data root: whose the earlier passwords are, and which were moved or deleted.
inline constexpr std::string_view legacy_plan_file_name = "hbys-eski-parolalar.json";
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

// The store accounts of a user's own entries (see the top of this file).
std::string hbys_password_account(std::string_view user_id, std::string_view username);
std::string hbys_active_account(std::string_view user_id);

// The signed-in user whose logins an operation works on, and that user's data folder.
struct HbysOwner {
    std::string user_id;
    std::filesystem::path dir;
};
HbysOwner hbys_owner(std::string_view user_id);
// Nothing while nobody is signed in.
std::optional<HbysOwner> current_hbys_owner();

std::filesystem::path hbys_accounts_path(const std::filesystem::path& dir);
std::filesystem::path password_index_path(const std::filesystem::path& dir);
// The marker an earlier build left in a folder whose passwords it had moved: such a folder's claims are spent.
std::filesystem::path legacy_moved_marker_path(const std::filesystem::path& dir);

// The accounts of a data folder in file order, after the load step (a lone defaultDoctor becomes the only
// candidate doctor). A missing, unreadable or invalid file gives an empty list. Never fails, writes nothing.
std::vector<HbysAccount> load_hbys_accounts(const std::filesystem::path& dir);
// Those of the signed-in user; none while nobody is signed in.
std::vector<HbysAccount> load_hbys_accounts();

// Which accounts have a saved password; nothing when the index file is missing or not an object of booleans.
std::optional<std::map<std::string, bool>> load_password_index(const std::filesystem::path& dir);

// Moves the passwords of earlier versions that belong to `owner` under the owner's own entries and deletes those
// that are nobody's, once (see the top of this file). A store failure leaves the rest for the next call. Every
// operation below that reads the store calls it first; the others fix the plan before they write.
void adopt_legacy_hbys_secrets(keys::CredentialStore& store, const HbysOwner& owner);

// --- Operations, each for the signed-in user `owner` -------------------------------------------------------------

// [{username, birimAdi, candidateDoctors, hasSavedPassword, ownerUserId, organizasyonId}, ...]
nlohmann::ordered_json hbys_accounts_list(keys::CredentialStore& store, const HbysOwner& owner);
// Stores the account as the owner's (replacing the first with the same user name, else appended; its ownerUserId is
// the owner's, whatever the page named) and, when a non-empty password is given, the password and the active
// marker.
std::expected<void, std::string> hbys_accounts_save(keys::CredentialStore& store, const HbysOwner& owner,
                                                    const HbysAccount& account,
                                                    const std::optional<std::string>& password);
std::expected<void, std::string> hbys_accounts_remove(keys::CredentialStore& store, const HbysOwner& owner,
                                                      const std::string& username);
// {hasSaved, username}
std::expected<nlohmann::ordered_json, std::string> hbys_get_credentials_info(keys::CredentialStore& store,
                                                                             const HbysOwner& owner);
// The active user name and its password, or nothing when either entry is missing. The caller wipes the password.
std::expected<std::optional<std::pair<std::string, std::string>>, std::string> hbys_credentials_for_engine(
    keys::CredentialStore& store, const HbysOwner& owner);
std::expected<void, std::string> hbys_delete_credentials(keys::CredentialStore& store, const HbysOwner& owner);

}  // namespace helvo::services
