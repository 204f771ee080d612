#include "services/user_data/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/path_id.h"
#include "common/utf8.h"
#include "platform/desktop_launcher.h"
#include "services/keys/master_key.h"
#include "services/user_data/data_dir.h"

namespace helvo::services::user_data {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

std::expected<int, std::error_code> open_regular_file(const fs::path& path) {
    // Never waits in open(): without O_NONBLOCK a named pipe blocks until a writer comes, and with it the caller
    // would hang for good. What was opened is checked, not the name, so a link swapped in between cannot slip by.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;  // a pipe, socket or device: no file to read
    } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        return std::unexpected(std::error_code(error, std::generic_category()));
    }
    return fd;
}

std::expected<std::string, std::error_code> read_file_bytes(const fs::path& path) {
    auto opened = open_regular_file(path);
    if (!opened) return std::unexpected(opened.error());
    const int fd = *opened;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        keys::wipe(bytes);
        return std::unexpected(std::error_code(error, std::generic_category()));
    }
    ::close(fd);
    // Clinical data: the read buffer does not keep a copy.
    keys::wipe(buffer, sizeof buffer);
    return bytes;
}

bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::expected<std::vector<fs::directory_entry>, std::string> list_folder(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    return entries;
}

std::string path_display(const fs::path& path) { return utf8::decode_lossy(path.native()); }

const keys::CryptoResult<keys::SecretBytes>& KeyHolder::key() {
    if (!key_) {
        key_ = user_id_ ? keys::load_master_key(std::string_view(*user_id_)) : keys::load_master_key(std::nullopt);
    }
    return *key_;
}

UserStore::UserStore() : UserStore(fs::path(), KeyHolder(current_user_id())) {
    dir_ = key_.user_id() ? user_data_dir(*key_.user_id()) : data_root();
}

fs::path UserStore::patient_dir(std::string_view patient_id) const {
    return dir_ / "patients" / fs::path(std::string(patient_id));
}
fs::path UserStore::visits_dir(std::string_view patient_id) const { return patient_dir(patient_id) / "visits"; }
fs::path UserStore::runs_dir() const { return dir_ / "runs"; }
fs::path UserStore::run_dir(std::string_view run_id) const { return runs_dir() / fs::path(std::string(run_id)); }
fs::path UserStore::run_json_path(std::string_view run_id) const { return run_dir(run_id) / "run.json"; }
fs::path UserStore::patients_index_path() const { return dir_ / ".index" / "patients.json"; }

keys::CryptoResult<keys::SecretBytes> UserStore::decrypt_engine_blob_current_user(std::span<const std::uint8_t> bytes) {
    const auto& key = key_.key();
    if (!key) return std::unexpected(key.error());
    return keys::decrypt_engine_blob(key->view(), bytes);
}

std::optional<std::string> UserStore::read_stored_text(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    if (static_cast<std::uint8_t>((*bytes)[0]) == keys::engine_blob_version) {
        auto plain = decrypt_engine_blob_current_user(keys::bytes_of(*bytes));
        keys::wipe(*bytes);
        if (!plain) return std::nullopt;
        const auto view = plain->view();
        bytes->assign(reinterpret_cast<const char*>(view.data()), view.size());
    }
    if (!utf8::is_valid(*bytes)) {
        keys::wipe(*bytes);
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<json> UserStore::read_json_file(const fs::path& path) {
    auto text = read_stored_text(path);
    if (!text) return std::nullopt;
    auto value = helvo::json::parse(*text);
    keys::wipe(*text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

namespace {

std::expected<void, std::string> check_ids(std::initializer_list<std::string_view> ids) {
    for (std::string_view id : ids) {
        if (auto checked = check_path_id(id); !checked) return checked;
    }
    return {};
}

json text_or_null(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? *found : json();
}

std::string text_or_empty(const json& object, const char* key) {
    auto value = text_or_null(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Greatest first, byte by byte; entries without a key after all others; ties keep their order.
template <class T>
void sort_newest_first(std::vector<T>& items, std::optional<std::string> T::*key) {
    std::stable_sort(items.begin(), items.end(), [key](const T& a, const T& b) {
        const auto& x = a.*key;
        const auto& y = b.*key;
        if (!x || !y) return x.has_value() && !y.has_value();
        return *x > *y;
    });
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

std::optional<std::string> as_optional_text(const json& value) {
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

bool has_json_extension(const fs::path& name) { return name.extension() == ".json"; }

std::uint64_t count_visits(const fs::path& visits) {
    std::error_code ec;
    fs::directory_iterator it(visits, ec);
    if (ec) return 0;
    std::uint64_t count = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (has_json_extension(it->path().filename())) ++count;
    }
    return count;
}

bool metadata_readable(const fs::path& path) {
    std::error_code ec;
    (void)fs::status(path, ec);
    return !ec;
}

std::uint64_t patient_count_of(const json& meta) {
    auto found = meta.find("hastaSayisi");
    if (found == meta.end()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
    return 0;
}

struct PatientSummary {
    std::string id;
    std::optional<std::string> ad;
    std::optional<std::string> last_visit;
    std::optional<std::string> last_visit_ts;
    std::uint64_t visit_count = 0;
};

struct VisitSummary {
    std::string run_id;
    std::string automation_id;
    std::optional<std::string> ts;  // always set: the empty text sorts lowest
    std::string path;
};

struct RunSummary {
    std::string run_id;
    std::string automation_id;
    std::optional<std::string> category;
    std::optional<std::string> started_at;
    std::optional<std::string> finished_at;
    std::uint64_t patient_count = 0;
    bool readable = false;
    std::string path;
};

}  // namespace

ordered_json patient_list(UserStore& store) {
    auto result = ordered_json::array();
    auto text = store.read_stored_text(store.patients_index_path());
    if (!text) return result;
    auto index = helvo::json::parse(*text);
    keys::wipe(*text);
    if (!index || !index->is_object()) return result;

    std::vector<PatientSummary> patients;
    patients.reserve(index->size());
    // json keeps its members in ascending byte order of their names, the last of a repeated name winning.
    for (const auto& [id, entry] : index->items()) {
        PatientSummary patient;
        patient.id = id;
        patient.ad = as_optional_text(text_or_null(entry, "ad"));
        patient.last_visit = as_optional_text(text_or_null(entry, "lastVisit"));
        patient.last_visit_ts = as_optional_text(text_or_null(entry, "lastVisitTs"));
        // An index key that is no folder name has no visits folder of its own to count.
        if (is_path_safe_id(id)) patient.visit_count = count_visits(store.visits_dir(id));
        patients.push_back(std::move(patient));
    }
    sort_newest_first(patients, &PatientSummary::last_visit_ts);
    for (auto& p : patients) {
        result.push_back(ordered_json{{"id", std::move(p.id)},
                                      {"ad", optional_text(p.ad)},
                                      {"last_visit", optional_text(p.last_visit)},
                                      {"last_visit_ts", optional_text(p.last_visit_ts)},
                                      {"visit_count", p.visit_count}});
    }
    return result;
}

std::expected<ordered_json, std::string> patient_list_visits(UserStore& store, std::string_view patient_id) {
    if (auto ok = check_ids({patient_id}); !ok) return std::unexpected(ok.error());
    const fs::path folder = store.visits_dir(patient_id);
    if (!metadata_readable(folder)) return ordered_json::array();
    auto entries = list_folder(folder);
    if (!entries) return std::unexpected(entries.error());

    std::vector<VisitSummary> visits;
    for (const auto& entry : *entries) {
        const fs::path name = entry.path().filename();
        if (!has_json_extension(name)) continue;
        VisitSummary visit;
        visit.run_id = path_display(name.stem());
        auto value = store.read_json_file(entry.path());
        visit.automation_id = value ? text_or_empty(*value, "automationId") : std::string();
        visit.ts = value ? text_or_empty(*value, "ts") : std::string();
        visit.path = path_display(entry.path());
        visits.push_back(std::move(visit));
    }
    sort_newest_first(visits, &VisitSummary::ts);
    auto result = ordered_json::array();
    for (auto& v : visits) {
        result.push_back(ordered_json{{"run_id", std::move(v.run_id)},
                                      {"automation_id", std::move(v.automation_id)},
                                      {"ts", std::move(*v.ts)},
                                      {"path", std::move(v.path)}});
    }
    return result;
}

json read_run_meta(UserStore& store, std::string_view run_id) {
    if (auto run = store.read_json_file(store.run_json_path(run_id))) {
        if (!run->is_object()) return nullptr;
        auto meta = run->find("meta");
        return meta == run->end() ? json() : std::move(*meta);
    }
    return store.read_json_file(store.run_dir(run_id) / "meta.json").value_or(json());
}

std::expected<ordered_json, std::string> run_list(UserStore& store) {
    const fs::path folder = store.runs_dir();
    if (!metadata_readable(folder)) return ordered_json::array();
    auto entries = list_folder(folder);
    if (!entries) return std::unexpected(entries.error());

    std::vector<RunSummary> runs;
    for (const auto& entry : *entries) {
        std::error_code ec;
        // A link is never a run folder, whatever it points to.
        if (!entry.is_directory(ec) || ec || entry.is_symlink(ec) || ec) continue;
        RunSummary run;
        const std::string name = entry.path().filename().native();
        run.run_id = path_display(name);
        const json meta = read_run_meta(store, name);
        if (meta.is_object()) {
            run.automation_id = text_or_empty(meta, "automationId");
            run.category = as_optional_text(text_or_null(meta, "category"));
            run.started_at = as_optional_text(text_or_null(meta, "startedAt"));
            run.finished_at = as_optional_text(text_or_null(meta, "finishedAt"));
            run.patient_count = patient_count_of(meta);
        }
        run.readable = !meta.is_null();
        run.path = path_display(entry.path());
        runs.push_back(std::move(run));
    }
    sort_newest_first(runs, &RunSummary::started_at);
    auto result = ordered_json::array();
    for (auto& r : runs) {
        result.push_back(ordered_json{{"run_id", std::move(r.run_id)},
                                      {"automation_id", std::move(r.automation_id)},
                                      {"category", optional_text(r.category)},
                                      {"started_at", optional_text(r.started_at)},
                                      {"finished_at", optional_text(r.finished_at)},
                                      {"patient_count", r.patient_count},
                                      {"readable", r.readable},
                                      {"path", std::move(r.path)}});
    }
    return result;
}

std::expected<json, std::string> run_read_meta(UserStore& store, std::string_view run_id) {
    if (auto ok = check_ids({run_id}); !ok) return std::unexpected(ok.error());
    return read_run_meta(store, run_id);
}

std::expected<json, std::string> run_read_patient_ids(UserStore& store, std::string_view run_id) {
    if (auto ok = check_ids({run_id}); !ok) return std::unexpected(ok.error());
    if (auto run = store.read_json_file(store.run_json_path(run_id)); run && run->is_object()) {
        auto ids = run->find("patientIds");
        if (ids != run->end() && ids->is_array()) {
            auto texts = json::array();
            for (auto& item : *ids) {
                if (item.is_string()) texts.push_back(std::move(item));
            }
            return texts;
        }
    }
    auto older = store.read_json_file(store.run_dir(run_id) / "patient-ids.json");
    if (!older || !older->is_array()) return json::array();
    for (const auto& item : *older) {
        if (!item.is_string()) return json::array();
    }
    return std::move(*older);
}

std::expected<json, std::string> patient_read_meta(UserStore& store, std::string_view patient_id) {
    if (auto ok = check_ids({patient_id}); !ok) return std::unexpected(ok.error());
    return store.read_json_file(store.patient_dir(patient_id) / "meta.json").value_or(json());
}

std::expected<json, std::string> patient_read_visit(UserStore& store, std::string_view patient_id,
                                                    std::string_view run_id) {
    if (auto ok = check_ids({patient_id, run_id}); !ok) return std::unexpected(ok.error());
    return store.read_json_file(store.visits_dir(patient_id) / (std::string(run_id) + ".json")).value_or(json());
}

std::expected<json, std::string> verification_read(UserStore& store, std::string_view run_id) {
    if (auto ok = check_ids({run_id}); !ok) return std::unexpected(ok.error());
    return store.read_json_file(store.run_dir(run_id) / "verification.json").value_or(json());
}

json index_read(UserStore& store) { return store.read_json_file(store.patients_index_path()).value_or(json::object()); }

std::expected<void, std::string> run_delete(UserStore& store, std::string_view run_id) {
    // Only an id that is one folder name names one run folder: "" and ".." would name the whole runs folder or
    // the user's folder, and a separator would reach outside it.
    if (!is_path_safe_id(run_id)) return std::unexpected(std::string(invalid_run_path_text));
    const fs::path target = store.run_dir(run_id);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return std::unexpected(os_error_text(ec));
    // remove_all never follows links: a link is removed itself, and links inside the folder are removed as links.
    fs::remove_all(target, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    return {};
}

std::string storage_data_dir_path() { return path_display(active_data_dir()); }

std::expected<std::string, std::string> storage_open_data_dir() {
    const fs::path folder = active_data_dir();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(os_error_text(ec));
    const std::string text = path_display(folder);
    if (auto opened = platform::open_with_default_application(folder.native()); !opened) {
        return std::unexpected(opened.error());
    }
    return text;
}

}  // namespace helvo::services::user_data
