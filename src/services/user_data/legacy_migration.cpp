#include "services/user_data/legacy_migration.h"

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/path_id.h"
#include "services/keys/master_key.h"
#include "services/user_data/data_dir.h"
#include "services/user_data/storage.h"

namespace helvo::services::user_data {

namespace fs = std::filesystem;

namespace {

constexpr const char* legacy_folders[] = {"patients", "runs", ".index"};

fs::file_type type_no_follow(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) return fs::file_type::unknown;
    return status.type();
}

bool exists_no_follow(const fs::path& path) { return type_no_follow(path) != fs::file_type::not_found; }

// The reason a file was not copied, or nothing when it was (or was found there already).
std::optional<std::string> copy_one(const fs::path& source, const fs::path& target,
                                    std::span<const std::uint8_t> legacy_key, std::span<const std::uint8_t> user_key,
                                    MigrationReport& report) {
    // Data the user's folder has already is never replaced, and not counted.
    if (exists_no_follow(target)) return std::nullopt;
    auto bytes = read_file_bytes(source);
    if (!bytes) return fmt::format("read: {}", os_error_text(bytes.error()));
    if (bytes->empty()) {
        ++report.migrated_files;
        return std::nullopt;
    }
    keys::CryptoResult<std::vector<std::uint8_t>> sealed;
    if (static_cast<std::uint8_t>(bytes->front()) == keys::engine_blob_version) {
        auto plain = keys::decrypt_engine_blob(legacy_key, keys::bytes_of(*bytes));
        if (!plain) return fmt::format("decrypt: {}", plain.error().display());
        sealed = keys::encrypt_engine_blob(user_key, plain->view());
        if (!sealed) return fmt::format("re-encrypt: {}", sealed.error().display());
    } else {
        sealed = keys::encrypt_engine_blob(user_key, keys::bytes_of(*bytes));
        keys::wipe(*bytes);
        if (!sealed) return fmt::format("plaintext encrypt: {}", sealed.error().display());
    }
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fmt::format("mkdir {}: {}", path_display(target.parent_path()), os_error_text(ec));
    }
    // All or nothing, and never over anything already at the path.
    auto written = write_new_file_atomic(target, *sealed);
    if (!written) return fmt::format("write: {}", os_error_text(written.error()));
    if (*written) ++report.migrated_files;
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json MigrationReport::to_json() const {
    return nlohmann::ordered_json{{"migrated_files", migrated_files},
                                  {"skipped_existing", skipped_existing},
                                  {"legacy_data_present", legacy_data_present},
                                  {"errors", errors}};
}

fs::path legacy_marker_path(std::string_view user_id) { return user_data_dir(user_id) / legacy_marker_name; }

keys::CryptoResult<keys::SecretBytes> user_master_key(std::optional<std::string_view> user_id) {
    auto key = keys::load_master_key(user_id);
    if (key && key->size() != keys::key_size) {
        return std::unexpected(keys::CryptoError::invalid_data("master key not 32 bytes"));
    }
    return key;
}

void migrate_tree(const fs::path& source, const fs::path& destination, std::span<const std::uint8_t> legacy_key,
                  std::span<const std::uint8_t> user_key, MigrationReport& report) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) {
        report.errors.push_back(fmt::format("read_dir {}: {}", path_display(source), os_error_text(ec)));
        return;
    }
    fs::create_directories(destination, ec);
    // A link in place of a destination folder would carry the copy somewhere else.
    if (!ec && type_no_follow(destination) != fs::file_type::directory) {
        ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    if (ec) {
        report.errors.push_back(fmt::format("create_dir_all {}: {}", path_display(destination), os_error_text(ec)));
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        const fs::path target = destination / entry.filename();
        // Links are neither folders nor files here: one pointing at another folder, or at its own parent, would
        // pull data from outside into the user's folder.
        switch (type_no_follow(entry)) {
            case fs::file_type::directory: migrate_tree(entry, target, legacy_key, user_key, report); break;
            case fs::file_type::regular:
                if (auto reason = copy_one(entry, target, legacy_key, user_key, report)) {
                    report.errors.push_back(fmt::format("{}: {}", path_display(entry), *reason));
                }
                break;
            default: break;
        }
    }
}

void prune_empty_dirs(const fs::path& folder) {
    if (type_no_follow(folder) != fs::file_type::directory) return;
    std::error_code ec;
    {
        fs::directory_iterator it(folder, ec);
        if (ec) return;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            if (type_no_follow(it->path()) == fs::file_type::directory) prune_empty_dirs(it->path());
        }
    }
    fs::directory_iterator again(folder, ec);
    if (ec || again != fs::directory_iterator()) return;
    fs::remove(folder, ec);
}

std::expected<MigrationReport, std::string> migrate_legacy_data_for_user(std::string_view user_id) {
    if (auto checked = check_user_id(user_id, stored_user_ids()); !checked) return std::unexpected(checked.error());
    MigrationReport report;
    const fs::path root = data_root();
    bool present = false;
    for (const char* name : legacy_folders) present = present || exists_no_follow(root / name);
    if (!present) return report;
    report.legacy_data_present = true;

    const fs::path user_dir = user_data_dir(user_id);
    const fs::path marker = legacy_marker_path(user_id);
    if (exists_no_follow(marker)) {
        report.skipped_existing = true;
        return report;
    }
    auto legacy_key = user_master_key(std::nullopt);
    if (!legacy_key) {
        report.errors.push_back(fmt::format("legacy key: {}", legacy_key.error().display()));
        return report;
    }
    auto user_key = user_master_key(user_id);
    if (!user_key) {
        report.errors.push_back(fmt::format("user key: {}", user_key.error().display()));
        return report;
    }
    for (const char* name : legacy_folders) {
        if (type_no_follow(root / name) == fs::file_type::directory) {
            migrate_tree(root / name, user_dir / name, legacy_key->view(), user_key->view(), report);
        }
    }
    for (const char* name : legacy_folders) prune_empty_dirs(user_dir / name);

    std::error_code ec;
    fs::create_directories(user_dir, ec);
    // Written even after file errors: files that failed are not tried again.
    if (auto written = write_file_atomic(marker, legacy_marker_content); !written) {
        report.errors.push_back(fmt::format("marker yazılamadı: {}", os_error_text(written.error())));
    }
    return report;
}

}  // namespace helvo::services::user_data
