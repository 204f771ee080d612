#pragma once
// The signed-in user's clinical records: patients, visits, the patient index, runs, patient lists and
// verification results, all written by the automation engine into the active data folder and only read here
// (apart from deleting whole run folders).
//
//   patients/<patientId>/meta.json              the patient's record (any JSON value)
//   patients/<patientId>/visits/<runId>.json    one visit, made by that run (automationId, ts read here)
//   .index/patients.json                        object: patient id -> {ad, lastVisit, lastVisitTs}
//   runs/<runId>/run.json                       {meta: {automationId, category, startedAt, finishedAt,
//                                                hastaSayisi}, patientIds: [...]}
//   runs/<runId>/meta.json, patient-ids.json    older forms of run.json's two members
//   runs/<runId>/verification.json              the run's verification result (any JSON value)
//
// Every stored file is plain UTF-8 JSON or an EngineBlob of that JSON under the current user's master key (the
// device key while nobody is signed in); the first byte tells which (0x01: a blob, which JSON text never starts
// with). A file that cannot be read, opened, decoded or parsed reads as absent; nothing here is ever logged.
//
// A UserStore is one command's view: the current user and the folder are taken once when it is made, so a change
// of user during the command cannot mix two users' folders, and the user's key is looked up at most once, on the
// first sealed file, and wiped when the store goes. Nothing is cached between commands: every call lists the
// folders and reads the files again.
// Threading: a UserStore belongs to one thread; the free functions may run on any thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/keys/crypto.h"

namespace helvo::services::user_data {

// Every file whose path comes from the page, a package or a data folder is opened here: links are followed, the
// open never waits, and only a regular file is handed back (a folder fails with EISDIR; a named pipe, socket or
// device with EINVAL), as a blocking descriptor the caller closes.
std::expected<int, std::error_code> open_regular_file(const std::filesystem::path& path);

// The whole file (opened by open_regular_file), or the system's error.
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// Whether anything (file, folder, dangling link) is at the path; a path that cannot be looked at counts as nothing.
bool exists_at(const std::filesystem::path& path);

// The entries of a folder, in the order the system lists them; an entry that cannot be read ends the listing. The
// listing's own failure is the system's error text.
std::expected<std::vector<std::filesystem::directory_entry>, std::string> list_folder(
    const std::filesystem::path& folder);

// A path or file name as text: sequences that are not valid UTF-8 become U+FFFD.
std::string path_display(const std::filesystem::path& path);

// The master key of one user (the device key for no user), looked up on first use and kept until the holder goes,
// then wiped. A failed lookup is remembered too, so one command never asks the credential store twice.
class KeyHolder {
public:
    explicit KeyHolder(std::optional<std::string> user_id) : user_id_(std::move(user_id)) {}
    // A key given by the caller (benchmarks and tests that have no credential store).
    KeyHolder(std::optional<std::string> user_id, keys::SecretBytes key)
        : user_id_(std::move(user_id)), key_(std::move(key)) {}

    const keys::CryptoResult<keys::SecretBytes>& key();
    const std::optional<std::string>& user_id() const { return user_id_; }

private:
    std::optional<std::string> user_id_;
    std::optional<keys::CryptoResult<keys::SecretBytes>> key_;
};

class UserStore {
public:
    // The current user and the active data folder, as they are now.
    UserStore();
    // A given folder and key holder.
    UserStore(std::filesystem::path dir, KeyHolder key) : dir_(std::move(dir)), key_(std::move(key)) {}

    const std::filesystem::path& dir() const { return dir_; }
    KeyHolder& key() { return key_; }

    std::filesystem::path patient_dir(std::string_view patient_id) const;
    std::filesystem::path visits_dir(std::string_view patient_id) const;
    std::filesystem::path runs_dir() const;
    std::filesystem::path run_dir(std::string_view run_id) const;
    std::filesystem::path run_json_path(std::string_view run_id) const;
    std::filesystem::path patients_index_path() const;

    // Opens an EngineBlob with the user's key.
    keys::CryptoResult<keys::SecretBytes> decrypt_engine_blob_current_user(std::span<const std::uint8_t> bytes);

    // The stored text of a file: its bytes, opened when sealed, as valid UTF-8; nothing when any step fails.
    std::optional<std::string> read_stored_text(const std::filesystem::path& path);
    // That text parsed as exactly one JSON value.
    std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);

private:
    std::filesystem::path dir_;
    KeyHolder key_;
};

// Reading commands. Patient and run ids must be usable as one folder name ("Geçersiz kimlik: {id}" otherwise).

// [{id, ad, last_visit, last_visit_ts, visit_count}], newest last visit first, patients without one last; ties in
// ascending id order. An index that cannot be read, or is no object, gives [].
nlohmann::ordered_json patient_list(UserStore& store);
// [{run_id, automation_id, ts, path}] of the patient's *.json visits, newest ts first. A missing folder gives [];
// one that cannot be listed gives the system's error text.
std::expected<nlohmann::ordered_json, std::string> patient_list_visits(UserStore& store, std::string_view patient_id);
// [{run_id, automation_id, category, started_at, finished_at, patient_count, readable, path}] of the run folders
// (links and plain files left out), newest start first, runs without a start last.
std::expected<nlohmann::ordered_json, std::string> run_list(UserStore& store);

// run.json's meta member when run.json reads (null when it has none or is no object); only when it does not, the
// whole of the run's meta.json; null when neither reads.
nlohmann::json read_run_meta(UserStore& store, std::string_view run_id);
std::expected<nlohmann::json, std::string> run_read_meta(UserStore& store, std::string_view run_id);
// The texts of run.json's patientIds array; without such an array, the older patient-ids.json when it is an array
// of texts only; else [].
std::expected<nlohmann::json, std::string> run_read_patient_ids(UserStore& store, std::string_view run_id);
// One stored file each, null when it does not read.
std::expected<nlohmann::json, std::string> patient_read_meta(UserStore& store, std::string_view patient_id);
std::expected<nlohmann::json, std::string> patient_read_visit(UserStore& store, std::string_view patient_id,
                                                              std::string_view run_id);
std::expected<nlohmann::json, std::string> verification_read(UserStore& store, std::string_view run_id);
// The patient index as stored, {} when it does not read.
nlohmann::json index_read(UserStore& store);

inline constexpr std::string_view invalid_run_path_text = "Geçersiz run yolu";

// Removes one run folder with everything in it. An id that is not one folder name ("", "..", "a/b") is refused
// with "Geçersiz run yolu"; a run that is not there is a success; a run folder that is a link is removed as a
// link, and links inside it are never followed. A failure part-way leaves removed what was removed and answers
// the system's error text.
std::expected<void, std::string> run_delete(UserStore& store, std::string_view run_id);

// The active data folder as text; nothing is created.
std::string storage_data_dir_path();
// Creates the active data folder when missing and hands it to the desktop's file browser. Blocks up to the
// launcher's wait: run it off the window's thread. Answers the folder as text, or the system's error text.
std::expected<std::string, std::string> storage_open_data_dir();

}  // namespace helvo::services::user_data
