#include "services/config.h"

#include <cerrno>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/rfc3339.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "platform/known_folders.h"
#include "services/diagnostics/log.h"
#include "services/user_data/storage.h"

namespace helvo::services {

namespace fs = std::filesystem;
namespace log = diagnostics;
using typed_json::assign;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

namespace {

constexpr std::string_view config_log_target = "helvo_lib::services::config";

// --- Reading -------------------------------------------------------------------------------------------------------

Result<nlohmann::json> any_value(const Reader& r, const Node& n) { return r.any(n); }
Result<std::string> string_value(const Reader& r, const Node& n) { return r.string(n); }

const Field<GeneralConfig> general_fields[] = {
    {"language", [](const Reader& r, const Node& n, GeneralConfig& c) { return assign(r.string(n), c.language); }},
    {"startMinimized",
     [](const Reader& r, const Node& n, GeneralConfig& c) { return assign(r.boolean(n), c.start_minimized); }},
    {"closeToTray",
     [](const Reader& r, const Node& n, GeneralConfig& c) { return assign(r.boolean(n), c.close_to_tray); }},
};

const Field<HbysConfig> hbys_fields[] = {
    {"url", [](const Reader& r, const Node& n, HbysConfig& c) { return assign(r.string(n), c.url); }},
};

const Field<AlarmConfig> alarm_fields[] = {
    {"notifications",
     [](const Reader& r, const Node& n, AlarmConfig& c) {
         return assign(r.sequence<nlohmann::json>(n, any_value), c.notifications);
     },
     false},
    {"scheduled_notifications",
     [](const Reader& r, const Node& n, AlarmConfig& c) {
         return assign(r.sequence<nlohmann::json>(n, any_value), c.scheduled_notifications);
     },
     false},
    {"alarm_duration_seconds",
     [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.u32(n), c.alarm_duration_seconds); }},
    {"snooze_duration_minutes",
     [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.u32(n), c.snooze_duration_minutes); }},
    {"reminder_minutes",
     [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.u32(n), c.reminder_minutes); }},
    {"alarm_sound", [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.string(n), c.alarm_sound); }},
    {"alarm_volume", [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.u32(n), c.alarm_volume); }},
    {"email_on_arrival",
     [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.boolean(n), c.email_on_arrival); }},
    {"polling_interval_seconds",
     [](const Reader& r, const Node& n, AlarmConfig& c) { return assign(r.u32(n), c.polling_interval_seconds); }},
};

const Field<EmailConfig> email_fields[] = {
    {"smtp_host", [](const Reader& r, const Node& n, EmailConfig& c) { return assign(r.string(n), c.smtp_host); }},
    {"smtp_port", [](const Reader& r, const Node& n, EmailConfig& c) { return assign(r.u16(n), c.smtp_port); }},
    {"username", [](const Reader& r, const Node& n, EmailConfig& c) { return assign(r.string(n), c.username); }},
    {"password", [](const Reader& r, const Node& n, EmailConfig& c) { return assign(r.string(n), c.password); }},
    {"recipient", [](const Reader& r, const Node& n, EmailConfig& c) { return assign(r.string(n), c.recipient); }},
};

const Field<CloudConfig> cloud_fields[] = {
    {"apiUrl", [](const Reader& r, const Node& n, CloudConfig& c) { return assign(r.string(n), c.api_url); }},
    {"refreshIntervalSec",
     [](const Reader& r, const Node& n, CloudConfig& c) { return assign(r.u64(n), c.refresh_interval_sec); }, false},
    {"knownEmails",
     [](const Reader& r, const Node& n, CloudConfig& c) {
         return assign(r.sequence<std::string>(n, string_value), c.known_emails);
     },
     false},
};

// Optional fields start from these values; required ones are always overwritten.
AlarmConfig alarm_start() { return AlarmConfig{}; }
CloudConfig cloud_start() { return CloudConfig{.api_url = {}, .refresh_interval_sec = 86400, .known_emails = {}}; }

const Field<HelvoConfig> config_fields[] = {
    {"general",
     [](const Reader& r, const Node& n, HelvoConfig& c) {
         return assign(typed_json::read_record<GeneralConfig>(r, n, "GeneralConfig", general_fields, {}), c.general);
     }},
    {"hbys",
     [](const Reader& r, const Node& n, HelvoConfig& c) {
         return assign(typed_json::read_record<HbysConfig>(r, n, "HbysConfig", hbys_fields, {}), c.hbys);
     }},
    {"alarm",
     [](const Reader& r, const Node& n, HelvoConfig& c) {
         return assign(typed_json::read_record<AlarmConfig>(r, n, "AlarmConfig", alarm_fields, alarm_start()), c.alarm);
     }},
    {"email",
     [](const Reader& r, const Node& n, HelvoConfig& c) {
         return assign(typed_json::read_record<EmailConfig>(r, n, "EmailConfig", email_fields, {}), c.email);
     }},
    {"cloud",
     [](const Reader& r, const Node& n, HelvoConfig& c) {
         return assign(typed_json::read_record<CloudConfig>(r, n, "CloudConfig", cloud_fields, cloud_start()), c.cloud);
     },
     false},
    {"automations", [](const Reader& r, const Node& n, HelvoConfig& c) { return assign(r.map(n), c.automations); },
     false},
};

Result<HelvoConfig> read_config_node(const Reader& reader, const Node& node) {
    HelvoConfig start;
    start.cloud = default_cloud_config();
    return typed_json::read_record<HelvoConfig>(reader, node, "HelvoConfig", config_fields, std::move(start));
}

// --- Writing -------------------------------------------------------------------------------------------------------

// The size of what append_pretty writes, counted without writing it; counting stops soon after `cap` is passed, so a
// large value deep in a request costs no more than its limit.
struct WrittenSize {
    std::size_t cap;
    std::size_t size = 0;
    std::string literal;  // one string literal at a time

    WrittenSize& operator+=(std::string_view text) {
        size += text.size();
        return *this;
    }
    void append(std::size_t count, char) { size += count; }
};

bool full(const std::string&) { return false; }
bool full(const WrittenSize& out) { return out.size > out.cap; }

void append_literal(std::string& out, const std::string& text) { json::append_string_literal(out, text, true); }
void append_literal(WrittenSize& out, const std::string& text) {
    out.literal.clear();
    json::append_string_literal(out.literal, text, true);
    out.size += out.literal.size();
}

template <class Out, class Json>
void append_pretty(Out& out, const Json& value, std::size_t indent) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null: out += "null"; return;
        case Type::boolean: out += value.template get<bool>() ? "true" : "false"; return;
        case Type::number_integer: out += std::to_string(value.template get<std::int64_t>()); return;
        case Type::number_unsigned: out += std::to_string(value.template get<std::uint64_t>()); return;
        case Type::number_float: out += json::format_double(value.template get<double>()); return;
        case Type::string: append_literal(out, value.template get_ref<const std::string&>()); return;
        case Type::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const auto& element : value) {
                if (full(out)) return;
                if (!first) out += ",\n";
                first = false;
                out.append(indent + 2, ' ');
                append_pretty(out, element, indent + 2);
            }
            out += "\n";
            out.append(indent, ' ');
            out += "]";
            return;
        }
        case Type::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (full(out)) return;
                if (!first) out += ",\n";
                first = false;
                out.append(indent + 2, ' ');
                append_literal(out, key);
                out += ": ";
                append_pretty(out, member, indent + 2);
            }
            out += "\n";
            out.append(indent, ' ');
            out += "}";
            return;
        }
        default: out += "null"; return;
    }
}

// The same value in the other object flavour; objects keep the member order of the source.
template <class To, class From>
To convert(const From& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::array: {
            To array = To::array();
            for (const auto& element : value) array.push_back(convert<To>(element));
            return array;
        }
        case Type::object: {
            To object = To::object();
            for (const auto& [key, member] : value.items()) object[key] = convert<To>(member);
            return object;
        }
        case Type::boolean: return To(value.template get<bool>());
        case Type::number_integer: return To(value.template get<std::int64_t>());
        case Type::number_unsigned: return To(value.template get<std::uint64_t>());
        case Type::number_float: return To(value.template get<double>());
        case Type::string: return To(value.template get_ref<const std::string&>());
        default: return To();
    }
}

nlohmann::ordered_json json_array(const std::vector<nlohmann::json>& items) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& item : items) array.push_back(convert<nlohmann::ordered_json>(item));
    return array;
}

// The record in model order. Free JSON inside keeps the ascending key order of its own type.
nlohmann::ordered_json ordered_form(const HelvoConfig& c) {
    using O = nlohmann::ordered_json;
    O general = O::object();
    general["language"] = c.general.language;
    general["startMinimized"] = c.general.start_minimized;
    general["closeToTray"] = c.general.close_to_tray;
    O hbys = O::object();
    hbys["url"] = c.hbys.url;
    O alarm = O::object();
    alarm["notifications"] = json_array(c.alarm.notifications);
    alarm["scheduled_notifications"] = json_array(c.alarm.scheduled_notifications);
    alarm["alarm_duration_seconds"] = c.alarm.alarm_duration_seconds;
    alarm["snooze_duration_minutes"] = c.alarm.snooze_duration_minutes;
    alarm["reminder_minutes"] = c.alarm.reminder_minutes;
    alarm["alarm_sound"] = c.alarm.alarm_sound;
    alarm["alarm_volume"] = c.alarm.alarm_volume;
    alarm["email_on_arrival"] = c.alarm.email_on_arrival;
    alarm["polling_interval_seconds"] = c.alarm.polling_interval_seconds;
    O email = O::object();
    email["smtp_host"] = c.email.smtp_host;
    email["smtp_port"] = c.email.smtp_port;
    email["username"] = c.email.username;
    email["password"] = c.email.password;
    email["recipient"] = c.email.recipient;
    O cloud = O::object();
    cloud["apiUrl"] = c.cloud.api_url;
    cloud["refreshIntervalSec"] = c.cloud.refresh_interval_sec;
    cloud["knownEmails"] = c.cloud.known_emails;
    O top = O::object();
    top["general"] = std::move(general);
    top["hbys"] = std::move(hbys);
    top["alarm"] = std::move(alarm);
    top["email"] = std::move(email);
    top["cloud"] = std::move(cloud);
    top["automations"] = convert<O>(c.automations);
    return top;
}

}  // namespace

HelvoConfig default_config() { return HelvoConfig{}; }

CloudConfig default_cloud_config() { return CloudConfig{}; }

fs::path config_file_path() { return platform::helvo_roaming_dir() / "config.json"; }

std::expected<HelvoConfig, std::string> read_config_text(std::string_view text) {
    auto node = typed_json::parse_document(text, config_max_depth);
    if (!node) return std::unexpected(node.error());
    return read_config_node(Reader(text), *node);
}

std::expected<HelvoConfig, std::string> read_config_value(const nlohmann::json& value) {
    // The file reader refuses deeper nesting; a value that could not be read back from its own file is refused
    // here too, so both inputs accept the same documents.
    if (json::nests_deeper_than(value, config_max_depth)) {
        return std::unexpected(std::string(json::recursion_limit_message));
    }
    return read_config_node(Reader(), typed_json::node_from_json(value));
}

std::string write_pretty_json(const nlohmann::json& value) {
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

std::string write_pretty_json(const nlohmann::ordered_json& value) {
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

std::string write_config_text(const HelvoConfig& config) { return write_pretty_json(ordered_form(config)); }

namespace {

// The whole content of a plain file; nothing for a file that is missing or cannot be read, and for a folder, a pipe
// or a device at the name (opened without waiting, so a pipe cannot stall the read).
std::optional<std::string> read_plain_file(const fs::path& path) {
    auto bytes = user_data::read_file_bytes(path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

LoadedConfig load_config_file(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status)) return {default_config(), false};
    // A folder (or anything else that is no plain file) at the name is a file that cannot be read.
    auto text = read_plain_file(path);
    if (!text || !utf8::is_valid(*text)) return {default_config(), true};
    auto config = read_config_text(*text);
    if (!config) return {default_config(), true};
    return {std::move(*config), false};
}

HelvoConfig load_config() { return load_config_file(config_file_path()).config; }

std::expected<void, std::string> save_config_to(const fs::path& path, const HelvoConfig& config) {
    if (auto written = write_file_atomic(path, write_config_text(config)); !written) {
        return std::unexpected(os_error_text(written.error()));
    }
    return {};
}

std::expected<void, std::string> save_config(const HelvoConfig& config) {
    return save_config_to(config_file_path(), config);
}

std::expected<nlohmann::json, std::string> serialize_cloud_config(const CloudConfig& cloud) {
    return nlohmann::json{
        {"apiUrl", cloud.api_url},
        {"refreshIntervalSec", cloud.refresh_interval_sec},
        {"knownEmails", cloud.known_emails},
    };
}

std::expected<nlohmann::json, std::string> config_to_value(const HelvoConfig& config) {
    // Built from the ordered form, so the two never disagree on keys; a generic value sorts its members.
    return convert<nlohmann::json>(ordered_form(config));
}

namespace {

std::expected<void, std::string> too_long(std::string_view what, std::size_t limit, std::string_view unit) {
    return std::unexpected(fmt::format("{} çok uzun: en fazla {} {} olabilir.", what, limit, unit));
}

std::expected<void, std::string> check_text(std::string_view what, const std::string& text,
                                            std::size_t limit = config_max_text_chars) {
    if (utf8::count_code_points(text) <= limit) return {};
    return too_long(what, limit, "karakter");
}

// Whether `value` takes more than `limit` bytes in config.json, written `indent` blanks in (its lines are indented that
// much more: a value nested deep takes many times its compact size).
bool written_over(const nlohmann::json& value, std::size_t indent, std::size_t limit) {
    WrittenSize out{.cap = limit};
    append_pretty(out, value, indent);
    return full(out);
}

// A list of free JSON entries: how many, and how large each as written (the lists stand three levels in: the
// entries' own lines start six blanks in).
std::expected<void, std::string> check_entries(std::string_view what, const std::vector<nlohmann::json>& entries) {
    if (entries.size() > config_max_list_entries) return too_long(what, config_max_list_entries, "kayıt");
    for (const auto& entry : entries) {
        if (written_over(entry, 6, config_max_entry_bytes)) {
            return std::unexpected(
                fmt::format("{} kaydı çok büyük: en fazla {} KB olabilir.", what, config_max_entry_bytes / 1024));
        }
    }
    return {};
}

}  // namespace

std::expected<void, std::string> check_config_limits(const HelvoConfig& c, std::string_view key) {
    std::expected<void, std::string> fits;
    const auto check = [&](std::expected<void, std::string> next) {
        if (fits) fits = std::move(next);
    };
    if (key == "general") {
        check(check_text("Dil", c.general.language));
    } else if (key == "hbys") {
        check(check_text("HBYS adresi", c.hbys.url, config_max_address_chars));
    } else if (key == "alarm") {
        check(check_entries("Bildirim listesi", c.alarm.notifications));
        check(check_entries("Zamanlanmış bildirim listesi", c.alarm.scheduled_notifications));
        check(check_text("Alarm sesi", c.alarm.alarm_sound));
    } else if (key == "email") {
        check(check_text("SMTP sunucusu", c.email.smtp_host));
        check(check_text("E-posta kullanıcı adı", c.email.username));
        check(check_text("E-posta parolası", c.email.password));
        check(check_text("Alıcı adresi", c.email.recipient));
    } else if (key == "cloud") {
        check(check_text("Bulut adresi", c.cloud.api_url, config_max_address_chars));
        if (c.cloud.known_emails.size() > config_max_list_entries) {
            check(too_long("Bilinen e-posta listesi", config_max_list_entries, "adres"));
        }
        for (const auto& email : c.cloud.known_emails) check(check_text("Bilinen e-posta adresi", email));
    } else if (key == "automations") {
        if (written_over(c.automations, 2, config_max_free_json_bytes)) {
            check(std::unexpected(fmt::format("Otomasyon ayarları çok büyük: en fazla {} MB olabilir.",
                                              config_max_free_json_bytes >> 20)));
        }
    }
    // The whole file, whatever section grew it.
    if (fits && write_config_text(c).size() > config_max_file_bytes) {
        check(std::unexpected(
            fmt::format("Ayarlar dosyası çok büyük: en fazla {} MB olabilir.", config_max_file_bytes >> 20)));
    }
    return fits;
}

std::optional<nlohmann::json> clone_optional_value(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    return *value;
}

ConfigStore::ConfigStore(LoadedConfig loaded, fs::path file, std::function<std::int64_t()> now_seconds)
    : config_(std::move(loaded.config)),
      file_(std::move(file)),
      now_seconds_(std::move(now_seconds)),
      refused_file_pending_(loaded.refused_file) {}

std::int64_t ConfigStore::default_now_seconds() { return utc_now().unix_seconds; }

std::optional<nlohmann::json> ConfigStore::get_section(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto value = config_to_value(config_);
    if (!value) return std::nullopt;
    const auto it = value->find(key);
    if (it == value->end()) return std::nullopt;
    return *it;
}

std::expected<void, std::string> ConfigStore::set_section(std::string_view key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    auto whole = config_to_value(config_);
    if (!whole) return std::unexpected(whole.error());
    (*whole)[std::string(key)] = std::move(value);
    auto next = read_config_value(*whole);
    if (!next) return std::unexpected(next.error());
    if (auto fits = check_config_limits(*next, key); !fits) return fits;
    // The record changes only once its file holds it: a save that fails leaves the old record in force, so what
    // the program goes on with is what the next start reads.
    if (auto saved = save_locked(*next); !saved) return saved;
    config_ = std::move(*next);
    return {};
}

HelvoConfig ConfigStore::snapshot() {
    std::lock_guard lock(mutex_);
    return config_;
}

std::expected<void, std::string> ConfigStore::modify_and_save(const std::function<void(HelvoConfig&)>& change) {
    std::lock_guard lock(mutex_);
    change(config_);
    return save_locked(config_);
}

std::expected<void, std::string> ConfigStore::save_locked(const HelvoConfig& record) {
    if (refused_file_pending_) {
        // The program runs on the defaults because the file was refused; the user's file is kept aside before the
        // first save replaces it, and if that is impossible it is not replaced at all.
        std::error_code error;
        const auto status = fs::symlink_status(file_, error);
        // A folder at the name holds nothing to keep, and no save replaces it: the write below fails and says why.
        if (fs::exists(status) && !fs::is_directory(status)) {
            const fs::path kept = fs::path(file_).concat(fmt::format(".bozuk-{}", now_seconds_()));
            fs::copy_file(file_, kept, fs::copy_options::none, error);
            if (error) {
                return std::unexpected(fmt::format("Okunamayan config.json yedeklenemedi: {}", os_error_text(error)));
            }
            log::warn(config_log_target, "[config] okunamayan config.json, üzerine yazılmadan önce {} olarak saklandı",
                      kept.filename().string());
        }
        refused_file_pending_ = false;
    }
    return save_config_to(file_, record);
}

std::shared_ptr<ConfigStore> open_config_store() {
    const fs::path file = config_file_path();
    return std::make_shared<ConfigStore>(load_config_file(file), file);
}

}  // namespace helvo::services
