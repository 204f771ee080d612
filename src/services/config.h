#pragma once
// The program's settings: the HelvoConfig record, its file config.json in the roaming helvo folder, and the one
// live copy that every service reads and changes while the program runs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services {

// Built-in addresses. They keep the lengths of the product's real ones and use reserved names; users set real
// ones in the configuration. The cloud address is also the page's production address and part of the content
// security policy: keep this the only copy.
inline constexpr std::string_view default_cloud_api_url = "https://helvo.invalid";
inline constexpr std::string_view default_hbys_url = "http://hbys/";
inline constexpr std::string_view default_smtp_host = "smtp.mail.test";

// Arrays and objects in config.json may nest this deep, the top-level object counting as the first level.
inline constexpr std::size_t config_max_depth = 127;

// The most a value of the configuration may hold when a section is replaced (the file is rewritten, with a flush to
// disk, at every change, and the record is copied whole for every reader): addresses, other texts in characters,
// lists in entries, free JSON in the bytes it takes in the file (indented as written there, so nesting cannot
// multiply it), and the whole file. A file that already holds more still loads.
inline constexpr std::size_t config_max_address_chars = 2048;
inline constexpr std::size_t config_max_text_chars = 256;
inline constexpr std::size_t config_max_list_entries = 100;
inline constexpr std::size_t config_max_entry_bytes = 16 * 1024;
inline constexpr std::size_t config_max_free_json_bytes = 1024 * 1024;
inline constexpr std::size_t config_max_file_bytes = 4 * 1024 * 1024;

struct GeneralConfig {
    std::string language = "tr";
    bool start_minimized = false;
    bool close_to_tray = true;
    bool operator==(const GeneralConfig&) const = default;
};

struct HbysConfig {
    std::string url{default_hbys_url};
    bool operator==(const HbysConfig&) const = default;
};

struct AlarmConfig {
    std::vector<nlohmann::json> notifications;
    std::vector<nlohmann::json> scheduled_notifications;
    std::uint32_t alarm_duration_seconds = 120;
    std::uint32_t snooze_duration_minutes = 10;
    std::uint32_t reminder_minutes = 30;
    std::string alarm_sound = "classic";
    std::uint32_t alarm_volume = 80;
    bool email_on_arrival = false;
    std::uint32_t polling_interval_seconds = 60;
    bool operator==(const AlarmConfig&) const = default;
};

struct EmailConfig {
    std::string smtp_host{default_smtp_host};
    std::uint16_t smtp_port = 587;
    std::string username;
    std::string password;
    std::string recipient;
    bool operator==(const EmailConfig&) const = default;
};

struct CloudConfig {
    std::string api_url{default_cloud_api_url};
    std::uint64_t refresh_interval_sec = 86400;
    std::vector<std::string> known_emails;
    bool operator==(const CloudConfig&) const = default;
};

struct HelvoConfig {
    GeneralConfig general;
    HbysConfig hbys;
    AlarmConfig alarm;
    EmailConfig email;
    CloudConfig cloud;
    nlohmann::json automations = nlohmann::json::object();  // free JSON, members in ascending key order
    bool operator==(const HelvoConfig&) const = default;
};

HelvoConfig default_config();
CloudConfig default_cloud_config();

// The roaming helvo folder's config.json (".config/helvo/config.json" when the roaming folder is unknown),
// computed afresh at every call.
std::filesystem::path config_file_path();

// Reads a record from the text of config.json (strict JSON, repeated names refused, at most 127 levels; errors end
// in " at line L column C") or from a run-time value (the same rules, errors without position).
std::expected<HelvoConfig, std::string> read_config_text(std::string_view text);
std::expected<HelvoConfig, std::string> read_config_value(const nlohmann::json& value);

// The exact file form: two-space indentation, sections and fields in model order, members of free JSON in
// ascending key order, only " \ and control characters escaped, no line feed after the last brace.
std::string write_config_text(const HelvoConfig& config);

// Any JSON value in the same pretty form (objects in the order the value holds them).
std::string write_pretty_json(const nlohmann::json& value);
std::string write_pretty_json(const nlohmann::ordered_json& value);

// The outcome of reading config.json at start-up.
struct LoadedConfig {
    HelvoConfig config;
    // A file was there but refused (unreadable, not UTF-8, not strict JSON, or not a valid record): the record is
    // the built-in default, and the file is kept aside before the first save overwrites it.
    bool refused_file = false;
};

// Never fails: the record from the file, or the built-in default (missing, unreadable or invalid file).
LoadedConfig load_config_file(const std::filesystem::path& path);
HelvoConfig load_config();

// Creates the parent folder and writes the whole record in the file form, all or nothing. The error text is the
// system's message followed by " (os error N)".
std::expected<void, std::string> save_config(const HelvoConfig& config);
std::expected<void, std::string> save_config_to(const std::filesystem::path& path, const HelvoConfig& config);

// The record's JSON form: the six sections as members, fields under their keys (members in key order).
std::expected<nlohmann::json, std::string> config_to_value(const HelvoConfig& config);
std::expected<nlohmann::json, std::string> serialize_cloud_config(const CloudConfig& cloud);

std::optional<nlohmann::json> clone_optional_value(const nlohmann::json* value);

// Nothing, or the Turkish text of the first value of section `key` of `config` that holds more than its limit
// ("HBYS adresi çok uzun: en fazla 2048 karakter olabilir."), or of the whole file when it would pass its limit
// ("Ayarlar dosyası çok büyük: en fazla 4 MB olabilir."). Other sections' values are not looked at one by one.
std::expected<void, std::string> check_config_limits(const HelvoConfig& config, std::string_view key);

// The live configuration: one record behind one exclusive lock, saved to its file after every accepted change.
// Threading: every member may be called from any thread; each holds the lock from its first step to its last
// (set_section across the read, the swap and the file write), so saves are serialised with each other and with
// every read.
class ConfigStore {
public:
    // `now_seconds` names the kept-aside copy of a refused file ("config.json.bozuk-<seconds>").
    ConfigStore(LoadedConfig loaded, std::filesystem::path file,
                std::function<std::int64_t()> now_seconds = default_now_seconds);

    // A deep copy of one top-level section by exact name, or nothing for a name that is no section.
    std::optional<nlohmann::json> get_section(std::string_view key);

    // Replaces one top-level section (never merges), reads the whole record back by the file's rules, saves it
    // and then puts it in force. A value that does not fit changes nothing and answers the reader's text (or the
    // text of the limit it passes, check_config_limits); a failed save answers its text and leaves the old record in
    // force. A key that names no section changes nothing but still saves.
    std::expected<void, std::string> set_section(std::string_view key, nlohmann::json value);

    // A complete deep copy of the live record.
    HelvoConfig snapshot();

    // Changes the live record and saves it under one hold of the lock (the start-up migration of secrets).
    std::expected<void, std::string> modify_and_save(const std::function<void(HelvoConfig&)>& change);

    const std::filesystem::path& file() const { return file_; }

    static std::int64_t default_now_seconds();

private:
    // Writes `record` to the file (keeping a refused file aside first); the lock is held.
    std::expected<void, std::string> save_locked(const HelvoConfig& record);

    std::mutex mutex_;
    HelvoConfig config_;
    const std::filesystem::path file_;
    const std::function<std::int64_t()> now_seconds_;
    bool refused_file_pending_;  // a refused file still lies at file_ and has not been kept aside yet
};

// The start-up load (config_file_path, load_config_file) as a live store.
std::shared_ptr<ConfigStore> open_config_store();

// The names the other services use.
inline std::optional<nlohmann::json> config_get_section(ConfigStore& store, std::string_view key) {
    return store.get_section(key);
}
inline std::expected<void, std::string> config_set_section(ConfigStore& store, std::string_view key,
                                                           nlohmann::json value) {
    return store.set_section(key, std::move(value));
}
inline HelvoConfig config_snapshot(ConfigStore& store) { return store.snapshot(); }

}  // namespace helvo::services
