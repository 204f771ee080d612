#include "commands/args.h"

#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "common/path_id.h"
#include "common/typed_json.h"
#include "services/keys/crypto.h"

namespace helvo::commands {

namespace {

bool is_optional(ArgKind kind) {
    switch (kind) {
        case ArgKind::opt_text:
        case ArgKind::opt_path:
        case ArgKind::opt_u64:
        case ArgKind::opt_count:
        case ArgKind::opt_i64:
        case ArgKind::opt_json:
        case ArgKind::opt_text_list:
        case ArgKind::opt_record: return true;
        default: return false;
    }
}

template <class T>
std::optional<std::string> detail_of(const typed_json::Result<T>& read) {
    if (read) return std::nullopt;
    return read.error();
}

// A count: the platform's size type, named as such in the texts.
std::optional<std::string> check_count(const nlohmann::json& v) {
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    if (v.is_number_unsigned()) return std::nullopt;
    if (v.is_number_integer()) {
        if (v.get<std::int64_t>() >= 0) return std::nullopt;
        return typed_json::invalid_value(typed_json::found_text(v), "usize");
    }
    return typed_json::invalid_type(typed_json::found_text(v), "usize");
}

std::optional<std::string> check_record(const ArgSpec& spec, const nlohmann::json& v) {
    if (!v.is_object() && !v.is_array()) {
        return typed_json::invalid_type(typed_json::found_text(v), fmt::format("struct {}", spec.record));
    }
    if (spec.check) return spec.check(v);
    return std::nullopt;
}

std::optional<std::string> check_text_list(const nlohmann::json& v) {
    if (!v.is_array()) return typed_json::invalid_type(typed_json::found_text(v), "a sequence");
    for (const auto& item : v) {
        if (auto detail = detail_of(typed_json::read_string(item))) return detail;
    }
    return std::nullopt;
}

}  // namespace

std::string arg_error_text(std::string_view key, std::string_view cmd, std::string_view detail) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, cmd, detail);
}

std::optional<std::string> check_arg_value(const ArgSpec& spec, const nlohmann::json& v) {
    switch (spec.kind) {
        case ArgKind::text:
        case ArgKind::opt_text:
        case ArgKind::path:
        case ArgKind::opt_path: return detail_of(typed_json::read_string(v));
        case ArgKind::boolean: return detail_of(typed_json::read_bool(v));
        case ArgKind::u32: return detail_of(typed_json::read_u32(v));
        case ArgKind::i64:
        case ArgKind::opt_i64: return detail_of(typed_json::read_i64(v));
        case ArgKind::opt_u64: return detail_of(typed_json::read_u64(v));
        case ArgKind::opt_count: return check_count(v);
        case ArgKind::json:
        case ArgKind::opt_json: return std::nullopt;
        case ArgKind::text_list:
        case ArgKind::opt_text_list: return check_text_list(v);
        case ArgKind::record:
        case ArgKind::opt_record: return check_record(spec, v);
        case ArgKind::record_list:
            if (!v.is_array()) return typed_json::invalid_type(typed_json::found_text(v), "a sequence");
            for (const auto& item : v) {
                if (auto detail = check_record(spec, item)) return detail;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::expected<Args, std::string> read_args(std::string_view cmd, std::span<const ArgSpec> specs, InvokeCall& call) {
    std::vector<std::optional<nlohmann::json>> values;
    values.reserve(specs.size());
    for (const ArgSpec& spec : specs) {
        if (call.raw_body) {
            return std::unexpected(arg_error_text(
                spec.key, cmd,
                fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", cmd,
                            spec.key)));
        }
        nlohmann::json* found = nullptr;
        if (call.args.is_object()) {
            auto it = call.args.find(std::string(spec.key));
            if (it != call.args.end()) found = &*it;
        }
        if (is_optional(spec.kind)) {
            if (!found || found->is_null()) {
                values.emplace_back(std::nullopt);
                continue;
            }
        } else if (!found) {
            return std::unexpected(
                arg_error_text(spec.key, cmd, fmt::format("command {} missing required key {}", cmd, spec.key)));
        }
        if (auto detail = check_arg_value(spec, *found)) return std::unexpected(arg_error_text(spec.key, cmd, *detail));
        if (spec.kind == ArgKind::path || spec.kind == ArgKind::opt_path) {
            // Refused here, before any body can hand the path to the system, which would stop reading at the NUL.
            if (auto usable = check_path_argument(found->get_ref<const std::string&>()); !usable) {
                return std::unexpected(std::move(usable.error()));
            }
        }
        values.emplace_back(std::move(*found));
    }
    return Args(specs, std::move(values));
}

const std::optional<nlohmann::json>& Args::slot(std::string_view key) const {
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        if (specs_[i].key == key) return values_[i];
    }
    throw std::logic_error(fmt::format("argument {} is not declared for this command", key));
}

std::string Args::text(std::string_view key) const { return slot(key)->get<std::string>(); }

std::optional<std::string> Args::opt_text(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->get<std::string>();
}

bool Args::boolean(std::string_view key) const { return slot(key)->get<bool>(); }
std::uint32_t Args::u32(std::string_view key) const { return slot(key)->get<std::uint32_t>(); }
std::int64_t Args::i64(std::string_view key) const { return slot(key)->get<std::int64_t>(); }

std::optional<std::uint64_t> Args::opt_u64(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->get<std::uint64_t>();
}

std::optional<std::size_t> Args::opt_count(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->get<std::size_t>();
}

std::optional<std::int64_t> Args::opt_i64(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->get<std::int64_t>();
}

std::vector<std::string> Args::text_list(std::string_view key) const {
    return slot(key)->get<std::vector<std::string>>();
}

std::optional<std::vector<std::string>> Args::opt_text_list(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->get<std::vector<std::string>>();
}

const nlohmann::json& Args::value(std::string_view key) const { return *slot(key); }

std::optional<nlohmann::json> Args::opt_value(std::string_view key) const { return slot(key); }

nlohmann::json Args::take(std::string_view key) {
    auto& v = const_cast<std::optional<nlohmann::json>&>(slot(key));
    nlohmann::json out = v ? std::move(*v) : nlohmann::json();
    v.reset();
    return out;
}

namespace {

void wipe_texts_in(nlohmann::json& value) {
    if (value.is_string()) {
        services::keys::wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value) wipe_texts_in(item);
    }
}

}  // namespace

void Args::wipe_texts() {
    for (auto& value : values_) {
        if (value) wipe_texts_in(*value);
    }
}

}  // namespace helvo::commands
